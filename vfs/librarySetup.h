#pragma once
// The file-system library's set-up as the player runs it, for every program built on the library
// (the player and the authoring tool): done once, on the main thread, before anything is opened.

#include <cstdint>

namespace vfs {

// Buffer size of the channels the set-up installs, in bytes (reads and writes alike).
inline constexpr std::uint32_t kLibraryChannelBufferBytes = 32768;

// Starts the library's modules, then makes every stream constructed from here on read and write
// through a BufferedChannel of kLibraryChannelBufferBytes (the configuration and ZIP headers are
// read 1 to 4 bytes at a time). A stream that asks for a direct channel keeps one.
void startLibrary();
// Stops the started modules, in reverse order. The channel settings stay.
void stopLibrary();

} // namespace vfs

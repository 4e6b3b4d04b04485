#pragma once
// The subcommands of mdtool. Each gets the arguments after its name, already counted against its
// table row, and returns the process's exit code: 0 on success, 1 on failure (after a message on
// standard error).

#include <span>

namespace tools {

using Arguments = std::span<char* const>;

// mdtool ls ARCHIVE: one line per entry with method, sizes, CRC-32 and name.
int listEntries(Arguments arguments);
// mdtool cat ARCHIVE ENTRY: the entry's bytes, inflated, on standard output.
int catEntry(Arguments arguments);
// mdtool add ARCHIVE FILE [NAME]: appends a file, deflated; creates the archive when missing.
int addEntry(Arguments arguments);
// mdtool probe FILE...: for each file, what the audio engine sees (module or stream, format,
// channels, rate, length), then the whole file decoded and the speed as a multiple of real time.
int probeFiles(Arguments arguments);

} // namespace tools

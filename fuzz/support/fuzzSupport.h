#pragma once
// What the fuzz targets share: a private temporary folder per process, the application's channel
// set-up, an off-screen device, and the end of a run whose set-up failed.

#include <cstdint>
#include <string>
#include <vector>

namespace host::gfx {
class Device;
}

namespace fuzzsupport {

// Set-up failed: nothing can be fuzzed here. Aborts after saying why on standard error.
[[noreturn]] void giveUp(const char* target, const char* why);

// A fault found: says what on standard error (seen when an input is run again, as run with
// -close_fd_mask=2 the fuzzer hides it) and aborts, so that the fuzzer keeps the input.
[[noreturn]] void fault(const char* target, const char* what);

// A new folder under the system's temporary folder ($TMPDIR, else /tmp), private to this
// process and removed when it exits normally. Targets write nowhere else.
[[nodiscard]] std::string makePrivateFolder(const char* target);

// Writes `bytes` to `path`, replacing the file; false on any failure.
[[nodiscard]] bool writeFile(const std::string& path, const std::uint8_t* bytes, std::size_t size);
[[nodiscard]] inline bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeFile(path, bytes.data(), bytes.size());
}

// The application's set-up: buffered channels of 32768 bytes.
void setUpChannels();

// A 16 × 16 pixel off-screen device, as the player makes one without a window; null when there
// is none. It lives as long as the process.
[[nodiscard]] host::gfx::Device* createOffscreenDevice();

} // namespace fuzzsupport

#pragma once
// Temporary folders and files of a test, a benchmark or a fuzz target: fresh names under the
// system's temporary folder, made with the standard library so that every system has them.

#include <string>

namespace testsupport {

// The system's folder for temporary files ($TMPDIR, else /tmp on POSIX systems); empty when
// there is none.
[[nodiscard]] std::string temporaryFolder();

// Makes a new folder "<parent>/<prefix>-<random>" readable and writable by its owner only, and
// returns its path; empty on failure (a missing or read-only parent). An empty `parent` is
// temporaryFolder(). Removing it is the caller's.
[[nodiscard]] std::string makeTemporaryDirectory(const std::string& prefix, const std::string& parent = "");

// Makes a new empty file "<temporaryFolder>/<prefix>-<random>" that did not exist before, and
// returns its path; empty on failure. Removing it is the caller's.
[[nodiscard]] std::string makeTemporaryFile(const std::string& prefix);

} // namespace testsupport

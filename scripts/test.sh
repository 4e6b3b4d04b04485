#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh [BUILD_DIR] [extra CMake arguments...]
# Without a display (a server, a container) the window tests run on a private Xvfb started here
# and stopped at the end; without a session bus, the media-control tests on a private bus, the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true

"$root/scripts/install-deps.sh"
# Sanitizer reports from inside third-party libraries (SDL's X11 start-up, Mesa's software
# rasteriser) are suppressed; see the files for what and why. Our own frames are never listed.
# The leak checker is told not to track the thread-local blocks of libraries loaded at run time:
# this compiler's runtime guesses such a block's bounds from the bytes just before it, which for a
# block 16 bytes into a page of its own heap are an allocator header, and the checker then crashes
# as the program exits ("Tracer caught signal 11"), after the test passed. Our own thread-local data
# is static and still scanned; a pointer held only in a loaded library's block would show as a leak.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:intercept_tls_get_addr=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

source "$root/scripts/private-display.sh"
source "$root/scripts/private-bus.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

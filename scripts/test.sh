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
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

source "$root/scripts/private-display.sh"
source "$root/scripts/private-bus.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
runTests() { ctest --test-dir "$build" --output-on-failure "$@"; }
runTests -j"$(nproc)" && exit 0

# LeakSanitizer's own stop-the-world tracer now and then crashes when a test program exits ("Tracer
# caught signal 11"), after every check of the test has passed: a fault of the sanitizer runtime
# under load, not a leak. When that is why every failed test failed, those tests run once more;
# any other failure stands.
failed=$(cut -d: -f2- "$build/Testing/Temporary/LastTestsFailed.log")
[[ -n $failed ]] || exit 1
for name in $failed; do
    output=$(awk -v name="$name" -v end="\"$name\" end time:" '
        $2 == "Testing:" && $3 == name { inside = 1 } inside { print } inside && index($0, end) == 1 { exit }
    ' "$build/Testing/Temporary/LastTest.log")
    grep -qF "[  PASSED  ]" <<<"$output" && grep -qF "Tracer caught signal" <<<"$output" &&
        grep -qF "LeakSanitizer has encountered a fatal error" <<<"$output" || exit 1
done
echo "test.sh: the leak checker crashed as these tests exited, after they passed; running them again:" $failed >&2
runTests --rerun-failed

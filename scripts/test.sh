#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   scripts/test.sh [BUILD_DIR] [extra CMake arguments...]
# Without a display (a server, a container) the window tests run on a private Xvfb started here
# and stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
shift || true

"$root/scripts/install-deps.sh"
# Sanitizer reports from inside third-party libraries (SDL's X11 start-up, Mesa's software
# rasteriser) are suppressed; see the files for what and why. Our own frames are never listed.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$root/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

if [[ -z "${DISPLAY:-}" ]]; then
    # A display of its own: the window tests move the pointer and press keys, and another X client
    # on the same server would get in their way. Xvfb picks a free display number itself and
    # writes it to the descriptor -displayfd names. -noreset: an X server resets when its last
    # client leaves (between two tests' players) and drops whoever connects during the reset.
    numberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$numberFile" >/dev/null 2>&1 &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true; rm -f "$numberFile"' EXIT
    for _ in $(seq 100); do
        [[ -s "$numberFile" ]] && break
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    number=$(head -n 1 "$numberFile")
    if [[ -z "$number" ]]; then
        echo "test.sh: Xvfb did not start; the window tests will be skipped" >&2
    else
        export DISPLAY=:$number
        for _ in $(seq 50); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

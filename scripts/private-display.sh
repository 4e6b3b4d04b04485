# Sourced by the test scripts: without a display (a server, a container), starts a private Xvfb,
# exports DISPLAY for it and stops it when the sourcing script exits.
#
# A display of its own: the window tests move the pointer and press keys, and another X client
# on the same server would get in their way. Xvfb picks a free display number itself and writes
# it to the descriptor -displayfd names. -noreset: an X server resets when its last client leaves
# (between two tests' players) and drops whoever connects during the reset.
if [[ -z "${DISPLAY:-}" ]]; then
    displayNumberFile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$displayNumberFile" >/dev/null 2>&1 &
    privateXvfb=$!
    trap 'kill $privateXvfb 2>/dev/null || true; rm -f "$displayNumberFile"' EXIT
    for _ in $(seq 100); do
        [[ -s "$displayNumberFile" ]] && break
        kill -0 "$privateXvfb" 2>/dev/null || break
        sleep 0.1
    done
    displayNumber=$(head -n 1 "$displayNumberFile")
    if [[ -z "$displayNumber" ]]; then
        echo "$(basename "$0"): Xvfb did not start; the window tests will be skipped" >&2
    else
        export DISPLAY=:$displayNumber
        for _ in $(seq 50); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
    fi
fi

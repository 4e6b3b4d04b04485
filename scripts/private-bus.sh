# Sourced by the test scripts: without a session bus (DBUS_SESSION_BUS_ADDRESS unset), starts a
# private one, exports its address and stops it when the sourcing script exits. The tests of the
# desktop's media controls talk to the player over it; a desktop session's own bus is never used
# by a test run that starts here.
#
# Its exit trap runs the trap set before it (private-display.sh's) too.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
    privateBusInfo=
    if command -v dbus-daemon >/dev/null; then
        privateBusInfo=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null || true)
    fi
    privateBusAddress=$(sed -n 1p <<<"$privateBusInfo")
    privateBusPid=$(sed -n 2p <<<"$privateBusInfo")
    if [[ -z "$privateBusAddress" || ! "$privateBusPid" =~ ^[0-9]+$ ]]; then
        echo "$(basename "$0"): no session bus could be started; the media-control tests will be skipped" >&2
    else
        export DBUS_SESSION_BUS_ADDRESS=$privateBusAddress
        eval "previousExitTrap=($(trap -p EXIT))"
        trap "kill $privateBusPid 2>/dev/null || true; ${previousExitTrap[2]:-}" EXIT
    fi
fi

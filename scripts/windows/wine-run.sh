#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, the way the tests need it: quietly, in a
# Wine prefix of its own, with a silent sound device.
# CMake runs every test program through this (CMAKE_CROSSCOMPILING_EMULATOR).
#   scripts/windows/wine-run.sh PROGRAM.exe [arguments...]
# Environment: MD_WINE_STATE (Wine's prefix and home; default: the musicdisk-windows cache folder),
# DISPLAY (windows and OpenGL need an X server: scripts/windows/test.sh starts one).
set -euo pipefail

case "${1:-}" in
"" | --help | -h)
    sed -n '2,8p' "${BASH_SOURCE[0]}" | cut -c3-
    [[ -n "${1:-}" ]] && exit 0 || exit 2
    ;;
esac

wine=$(command -v wine64 || true)
[[ -n "$wine" ]] || wine=/usr/lib/wine/wine64
if [[ ! -x "$wine" ]]; then
    echo "wine-run.sh: wine64 is not installed (apt-get install wine64)" >&2
    exit 1
fi

state=${MD_WINE_STATE:-${XDG_CACHE_HOME:-$HOME/.cache}/musicdisk-windows/wine}
mkdir -p "$state/home"

# Wine's sound goes to ALSA: a null device there, so that the programs open a real WASAPI device
# on machines without a sound card, and make no noise on machines with one.
if [[ ! -e "$state/home/.asoundrc" ]]; then
    printf '%s\n' 'pcm.!default { type null }' 'ctl.!default { type hw card 0 }' >"$state/home/.asoundrc"
fi

export WINEPREFIX=$state/prefix HOME=$state/home WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win64 WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}

# The first program to run creates the Wine prefix; the tests start many at once.
if [[ ! -e "$WINEPREFIX/system.reg" ]]; then
    exec 9>"$state/lock"
    flock 9
    if [[ ! -e "$WINEPREFIX/system.reg" ]]; then
        # Without mscoree and mshtml Wine does not offer to download its .NET and HTML engines,
        # whose dialogs would wait for a click that never comes.
        WINEDLLOVERRIDES="$WINEDLLOVERRIDES;mscoree,mshtml=" "$wine" wineboot --init >/dev/null 2>&1 || true
        "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
    fi
    flock -u 9
fi

exec "$wine" "$@"

#!/usr/bin/env bash
# End-to-end checks of the Windows zip under Wine, on the X server DISPLAY names:
#   tests/windows/endToEnd.sh ZIP NATIVE_MDTOOL
# 1. the demo disk opens its titled window, and what it shows is not black;
# 2. a click on the next button changes the song title on screen;
# 3. Escape ends the player with exit code 0;
# 4. a damaged archive shows the "Fatal Error" message box, and the player exits with 1 once it
#    is closed;
# 5. mdtool.exe render draws the same picture as this machine's mdtool;
# 6. the demo released as one file, copied alone into an empty folder and started from another,
#    opens its titled window, shows something, and ends with 0 on Escape.
# Screenshots of each step are kept in the folder MD_E2E_SHOTS names (default: a temporary one,
# printed when a check fails).
set -euo pipefail

if (($# != 2)) || [[ "$1" == --help || "$1" == -h ]]; then
    sed -n '2,13p' "${BASH_SOURCE[0]}" | cut -c3-
    [[ "${1:-}" == --help || "${1:-}" == -h ]] && exit 0 || exit 2
fi
zip=$(realpath "$1")
nativeMdtool=$(realpath "$2")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
wineRun=$root/scripts/windows/wine-run.sh
[[ -n "${DISPLAY:-}" ]] || { echo "endToEnd.sh: needs an X server (DISPLAY)" >&2; exit 1; }

work=$(mktemp -d)
shots=${MD_E2E_SHOTS:-$work/shots}
mkdir -p "$shots"
player=
cleanup() {
    [[ -n "$player" ]] && kill "$player" 2>/dev/null || true
    "$(dirname "$(command -v wine64 || echo /usr/lib/wine/wine64)")/wineserver" -k 2>/dev/null || true
    [[ -z "${MD_E2E_SHOTS:-}" ]] && rm -rf "$work"
    return 0
}
trap cleanup EXIT

source "$root/tests/support/checks.sh"

# The mean brightness (0 to 1) of a picture.
brightness() { convert "$1" -colorspace Gray -format '%[fx:mean]' info:; }
# Takes screenshots of window $1 into $2 until one is not black (up to 20 s); false when none is.
waitUntilLit() {
    for _ in $(seq 40); do
        import -window "$1" "$2" 2>/dev/null || true
        [[ -s "$2" ]] && awk -v b="$(brightness "$2")" 'BEGIN { exit !(b > 0.05) }' && return 0
        sleep 0.5
    done
    return 1
}
# How many pixels of two pictures differ by more than a few per cent.
differingPixels() { compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1 || true; }

unzip -q "$zip" -d "$work/zip"
disk=$work/zip/musicdisk
[[ -x "$disk/musicdisk.exe" || -f "$disk/musicdisk.exe" ]] || { echo "endToEnd.sh: no musicdisk/musicdisk.exe in $zip" >&2; exit 1; }

# --- 1 to 3: the demo disk ---------------------------------------------------------------------
# With SDL's own choice of sound driver (WASAPI: Wine's null ALSA device, see wine-run.sh), as a
# listener's machine would have it.
(cd "$disk" && exec env -u SDL_AUDIODRIVER "$wineRun" musicdisk.exe) >"$work/player.log" 2>&1 &
player=$!
window=$(waitForWindowNamed "Neon Horizon" 90)
if [[ -z "$window" ]]; then
    fail "the demo disk opens a window named after its title (log: $(tr '\n' ' ' <"$work/player.log"))"
else
    pass "the demo disk opens its window: $(xdotool getwindowname "$window")"
    # The window's client area: the disk's layout is in fractions of it (x and y from -1 to 1).
    eval "$(xdotool getwindowgeometry --shell "$window")"
    at() { # window-relative pixel of the layout point (x, y)
        awk -v x="$1" -v y="$2" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { printf "%d %d\n", (x + 1) / 2 * w, (1 - y) / 2 * h }'
    }
    # The title plate at the top (-0.56, 0.88) to (0.56, 0.72), and the next button's centre.
    read -r plateLeft plateTop < <(at -0.56 0.88)
    read -r plateRight plateBottom < <(at 0.56 0.72)
    plate="$((plateRight - plateLeft))x$((plateBottom - plateTop))+$plateLeft+$plateTop"
    read -r nextX nextY < <(at -0.1285 -0.771)

    if waitUntilLit "$window" "$shots/player.png"; then
        pass "the screen is not black (mean brightness $(brightness "$shots/player.png"))"
    else
        fail "the screen stays black ($shots/player.png)"
    fi

    # The intro may still run when the window opens: the click is tried again until the main
    # screen has taken it.
    changed=0
    for attempt in $(seq 10); do
        convert "$shots/player.png" -crop "$plate" +repage "$shots/title-before.png"
        xdotool mousemove --window "$window" "$nextX" "$nextY" click 1
        sleep 2
        import -window "$window" "$shots/player-after.png" 2>/dev/null || true
        convert "$shots/player-after.png" -crop "$plate" +repage "$shots/title-after.png"
        if (($(differingPixels "$shots/title-before.png" "$shots/title-after.png") > 200)); then
            changed=1
            break
        fi
        cp "$shots/player-after.png" "$shots/player.png"
    done
    if ((changed)); then
        pass "a click on next changes the title (attempt $attempt)"
    else
        fail "a click on next leaves the title as it was ($shots/title-before.png, $shots/title-after.png)"
    fi

    xdotool key --window "$window" Escape 2>/dev/null
    checkEndsWithZero "$player" "Escape ends the player" "$work/player.log"
    player=
fi

# --- 4: a damaged disk -------------------------------------------------------------------------
damaged=$work/damaged
mkdir -p "$damaged"
cp "$disk/musicdisk.exe" "$damaged/"
head -c 3000 "$disk/musicdisk.mdp" >"$damaged/musicdisk.mdp"
(cd "$damaged" && exec "$wineRun" musicdisk.exe) >"$work/damaged.log" 2>&1 &
player=$!
box=$(waitForWindowNamed "Fatal Error" 60)
if [[ -z "$box" ]]; then
    fail "a damaged disk shows the \"Fatal Error\" box (log: $(tr '\n' ' ' <"$work/damaged.log"))"
else
    import -window "$box" "$shots/fatal-error.png" 2>/dev/null || true
    pass "a damaged disk shows the box \"$(xdotool getwindowname "$box")\""
    xdotool key --window "$box" Return 2>/dev/null
fi
waitForExit "$player" 30
player=
if [[ "$exitCode" == 1 ]]; then
    pass "the player exits with 1 once the box is closed"
else
    fail "the player exits with 1 once the box is closed, not $exitCode"
fi
if grep -q 'musicdisk.mdp' "$work/damaged.log"; then
    pass "the message names the archive: $(grep -m1 'musicdisk.mdp' "$work/damaged.log")"
else
    fail "the message names the archive (log: $(tr '\n' ' ' <"$work/damaged.log"))"
fi

# --- 5: mdtool.exe render against this machine's ------------------------------------------------
for time in 2 7.5; do
    (cd "$disk" && "$wineRun" mdtool.exe render musicdisk.mdp --time "$time" -o "$work/windows-$time.png") >/dev/null
    "$nativeMdtool" render "$disk/musicdisk.mdp" --time "$time" -o "$work/native-$time.png" >/dev/null
    cp "$work/windows-$time.png" "$work/native-$time.png" "$shots/" 2>/dev/null || true
    # Normalised root-mean-square difference: 0 is the same picture.
    rmse=$(compare -metric RMSE "$work/windows-$time.png" "$work/native-$time.png" null: 2>&1 |
        sed -n 's/.*(\(.*\)).*/\1/p' || true)
    if [[ -n "$rmse" ]] && awk -v r="$rmse" 'BEGIN { exit !(r < 0.01) }'; then
        pass "mdtool.exe render at $time s matches the native render (RMSE $rmse)"
    else
        fail "mdtool.exe render at $time s differs from the native render (RMSE ${rmse:-none}; $shots)"
    fi
done

# --- 6: the demo released as one file -----------------------------------------------------------
alone=$work/alone
mkdir -p "$alone" "$work/elsewhere"
cp "$disk/musicdisk-demo.exe" "$alone/"
(cd "$work/elsewhere" && exec "$wineRun" "$alone/musicdisk-demo.exe") >"$work/one-file.log" 2>&1 &
player=$!
window=$(waitForWindowNamed "Neon Horizon" 90)
if [[ -z "$window" ]]; then
    fail "the one-file demo, alone in its folder, opens its window (log: $(tr '\n' ' ' <"$work/one-file.log"))"
else
    pass "the one-file demo, alone in its folder, opens its window: $(xdotool getwindowname "$window")"
    if waitUntilLit "$window" "$shots/one-file.png"; then
        pass "the one-file demo's screen is not black (mean brightness $(brightness "$shots/one-file.png"))"
    else
        fail "the one-file demo's screen stays black ($shots/one-file.png)"
    fi
    xdotool key --window "$window" Escape 2>/dev/null
fi
checkEndsWithZero "$player" "Escape ends the one-file demo" "$work/one-file.log"
player=

if ((failed > 0)); then
    echo "endToEnd.sh: screenshots in $shots" >&2
    MD_E2E_SHOTS=$shots # keep them
fi
finishChecks endToEnd.sh

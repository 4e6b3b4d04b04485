#!/usr/bin/env bash
# The Debian package, made from a build that has been built (no second build), then checked:
#   tests/packaging/debPackageTest.sh BUILD_DIR
# 1. scripts/package.sh makes musicdisk_<version>_<architecture>.deb, version as mdtool's;
# 2. it lists every file the package promises;
# 3. its Depends name the package of every library the programs link, fonts-liberation, OpenGL
#    and EGL; xfonts-base is recommended; all of them are installed on this machine;
# 4. it installs into an empty root with dpkg --root;
# 5. the installed player, started in the installed demo folder, opens the window "Neon Horizon"
#    and exits with 0 on Escape (on the X server DISPLAY names, or a private Xvfb);
# 6. lintian reports no error or warning; AppStream and the desktop entry validate; the manual
#    pages format without a warning; the installed completion completes mdtool.
# Needs dpkg-dev, lintian, appstream, desktop-file-utils, man-db (scripts/install-deps.sh).
set -euo pipefail

if (($# != 1)) || [[ "$1" == --help || "$1" == -h ]]; then
    sed -n '2,12p' "${BASH_SOURCE[0]}" | cut -c3-
    [[ "${1:-}" == --help || "${1:-}" == -h ]] && exit 0 || exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath "$1")
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
source "$root/scripts/private-display.sh"

work=$(mktemp -d)
player=
# Replaces the trap of private-display.sh: stops its Xvfb too, when it started one.
cleanup() {
    [[ -n "$player" ]] && kill "$player" 2>/dev/null || true
    rm -rf "$work"
    [[ -n "${privateXvfb:-}" ]] && kill "$privateXvfb" 2>/dev/null || true
    [[ -n "${displayNumberFile:-}" ]] && rm -f "$displayNumberFile"
    return 0
}
trap cleanup EXIT

source "$root/tests/support/checks.sh"
# Runs "$@"; passes $title when it succeeds with no output, else fails showing the output.
quietly() {
    local title=$1 output
    shift
    if output=$("$@" 2>&1) && [[ -z "$output" ]]; then
        pass "$title"
    else
        fail "$title:"$'\n'"$output"
    fi
}
finish() { finishChecks debPackageTest; }

# --- 1: the package ----------------------------------------------------------------------------
started=$SECONDS
if ! deb=$("$root/scripts/package.sh" "$build" 2>"$work/package.log"); then
    fail "scripts/package.sh makes the package: $(tail -n 20 "$work/package.log")"
    finish
fi
version=$("$build/tools/mdtool" --version | cut -d' ' -f2)
expected="$build/musicdisk_${version}_$(dpkg --print-architecture).deb"
if [[ "$deb" == "$expected" && -f "$deb" && "$(dpkg-deb -f "$deb" Version)" == "$version" ]]; then
    pass "scripts/package.sh makes $(basename "$deb") ($(stat -c %s "$deb") bytes, $((SECONDS - started)) s), the version mdtool shows"
else
    fail "scripts/package.sh printed '$deb', expected $expected with version $version"
    finish
fi

# --- 2: its files ------------------------------------------------------------------------------
dpkg-deb -c "$deb" | awk '{ print $1 " " $6 }' | sed 's| \./| /|' >"$work/contents"
missing=()
for file in /usr/bin/musicdisk /usr/bin/mdtool /usr/share/musicdisk/demo/musicdisk.mdp \
    /usr/share/musicdisk/demo/music/night-drive.mod /usr/share/musicdisk/demo/music/city-lights.xm \
    /usr/share/musicdisk/demo/music/drift.ogg /usr/share/applications/musicdisk.desktop \
    /usr/share/icons/hicolor/256x256/apps/musicdisk.png /usr/share/man/man6/musicdisk.6.gz \
    /usr/share/man/man1/mdtool.1.gz /usr/share/bash-completion/completions/mdtool \
    /usr/share/metainfo/org.example.musicdisk.metainfo.xml /usr/share/doc/musicdisk/copyright \
    /usr/share/doc/musicdisk/changelog.gz; do
    grep -q " $file\$" "$work/contents" || missing+=("$file")
done
if ((${#missing[@]} == 0)); then
    pass "the package holds the programs, the demo disk, the desktop entry, the icon, the manual pages, the completion, the AppStream metadata, the copyright and the changelog"
else
    fail "the package lacks ${missing[*]}"
fi
if grep -Eq '^-rwxr-xr-x /usr/bin/musicdisk$' "$work/contents" && grep -Eq '^-rwxr-xr-x /usr/bin/mdtool$' "$work/contents"; then
    pass "the programs are executable"
else
    fail "the programs are not installed with mode 755: $(grep /usr/bin/ "$work/contents" | tr '\n' ' ')"
fi

# --- 3: its relations --------------------------------------------------------------------------
dpkg-deb -x "$deb" "$work/unpacked"
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
# The names of a relation field, one a line, without versions (files: no early-closed pipes).
names() { tr ',|' '\n\n' <<<"$1" | sed -E 's/\(.*\)//; s/:[a-z0-9]+//; s/[[:space:]]//g' | grep -v '^$' || true; }
names "$depends" >"$work/depends"
names "$recommends" >"$work/recommends"
ldconfig -p >"$work/libraries"
for program in musicdisk mdtool; do
    if readelf -S "$work/unpacked/usr/bin/$program" | grep -q '\.symtab'; then
        fail "/usr/bin/$program is stripped: it has a symbol table"
    fi
    # Every library the program links, by the package that has it on this machine.
    unlisted=()
    for library in $(readelf -d "$work/unpacked/usr/bin/$program" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
        path=$(awk -v name="$library" '$1 == name && /x86-64/ { print $NF; exit }' "$work/libraries")
        # The database may name the file by its link, its target or (merged /usr) another folder.
        owner=
        for name in "$path" "$(realpath "$path")" "*/$library"; do
            owner=$(dpkg -S "$name" 2>/dev/null | head -n 1 | cut -d: -f1 || true)
            [[ -n "$owner" ]] && break
        done
        if [[ -z "$owner" ]] || ! grep -qx "$owner" "$work/depends"; then
            unlisted+=("$library (${owner:-no package})")
        fi
    done
    if ((${#unlisted[@]} == 0)); then
        pass "Depends names the package of every library /usr/bin/$program links"
    else
        fail "Depends ($depends) lacks the packages of ${unlisted[*]} that /usr/bin/$program links"
    fi
done
absent=()
for package in libc6 libstdc++6 libsdl2-2.0-0 libopenmpt0 libyaml-cpp0.7 libgl1 libegl1 fonts-liberation; do
    grep -qx "$package" "$work/depends" || absent+=("$package")
done
if ((${#absent[@]} == 0)) && grep -qx xfonts-base "$work/recommends"; then
    pass "Depends has the shared libraries, OpenGL, EGL and fonts-liberation; Recommends has xfonts-base"
else
    fail "Depends ($depends) lacks ${absent[*]:-nothing}; Recommends: '$recommends'"
fi
# Satisfied on this machine: what the build and the tests ran against.
printf 'Source: musicdisk\n\nPackage: musicdisk\nArchitecture: any\n' >"$work/control"
quietly "Depends and Recommends are installed on this machine" \
    dpkg-checkbuilddeps -d "$depends, $recommends" "$work/control"

# --- 4: installed into an empty root ------------------------------------------------------------
# The libraries come from the host: the root's own database has none of them.
installed=$work/root
mkdir -p "$installed/var/lib/dpkg/info" "$installed/var/lib/dpkg/updates" "$installed/var/lib/dpkg/triggers"
touch "$installed/var/lib/dpkg/status" "$installed/var/lib/dpkg/available"
notRoot=()
[[ $(id -u) -ne 0 ]] && notRoot=(--force-not-root)
if dpkg --root="$installed" --log=/dev/null --force-depends "${notRoot[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 &&
    [[ "$(dpkg --root="$installed" -s musicdisk 2>/dev/null | sed -n 's/^Status: //p')" == "install ok installed" ]]; then
    pass "dpkg installs the package into an empty root"
else
    fail "dpkg --root=$installed -i: $(tail -n 5 "$work/dpkg.log")"
    finish
fi

# --- 5: the installed player -------------------------------------------------------------------
if [[ -z "${DISPLAY:-}" ]] || ! command -v xdotool >/dev/null; then
    fail "the installed player needs an X server (DISPLAY) and xdotool"
else
    (cd "$installed/usr/share/musicdisk/demo" && exec "$installed/usr/bin/musicdisk") >"$work/player.log" 2>&1 &
    player=$!
    window=$(waitForWindowOf "$player" 60)
    name=$([[ -n "$window" ]] && xdotool getwindowname "$window" 2>/dev/null || true)
    if [[ "$name" == *"Neon Horizon"* ]]; then
        pass "the installed player, started in the installed demo folder, opens its window: $name"
        xdotool windowfocus --sync "$window" key Escape 2>/dev/null || xdotool key --window "$window" Escape
        checkEndsWithZero "$player" "Escape ends the installed player" "$work/player.log"
        player=
    else
        fail "the installed player opens the window 'Neon Horizon', not '${name:-none}' ($(tr '\n' ' ' <"$work/player.log"))"
    fi
fi

# --- 6: the checkers ---------------------------------------------------------------------------
# lintian refuses nothing here; errors and warnings fail the check, the rest is shown.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 && lintianOk=1 || lintianOk=0
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/      /' || true
if ((lintianOk)) && ! grep -Eq '^[EW]: ' "$work/lintian.log"; then
    pass "lintian reports no error and no warning"
else
    fail "lintian reports errors or warnings (above)"
fi
metainfo=$installed/usr/share/metainfo/org.example.musicdisk.metainfo.xml
if output=$(appstreamcli validate --no-net "$metainfo" 2>&1) &&
    output+=$'\n'$(appstreamcli validate-tree --no-net "$installed" 2>&1); then
    pass "appstreamcli validates the metainfo file and the installed tree"
else
    fail "appstreamcli validate:"$'\n'"$output"
fi
quietly "desktop-file-validate accepts the desktop entry" \
    desktop-file-validate "$installed/usr/share/applications/musicdisk.desktop"
for page in man6/musicdisk.6.gz man1/mdtool.1.gz; do
    file=$installed/usr/share/man/$page
    quietly "man formats $page without a warning" \
        env LC_ALL=C.UTF-8 MANWIDTH=80 sh -c 'man --warnings -E UTF-8 -l -Tutf8 "$1" >/dev/null' man "$file"
done
completion=$installed/usr/share/bash-completion/completions/mdtool
offered=$(bash -c 'source "$1"; COMP_WORDS=(mdtool bu); COMP_CWORD=1; _mdtool; echo "${COMPREPLY[*]}"' bash "$completion" 2>&1)
if [[ "$offered" == build ]]; then
    pass "the installed completion completes 'mdtool bu' to 'build'"
else
    fail "the installed completion offers '$offered' for 'mdtool bu'"
fi

finish

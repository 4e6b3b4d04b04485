#!/usr/bin/env bash
# Makes the Windows zip: the demo disk with the Windows player, and mdtool.exe.
# Run scripts/windows/package.sh --help for the options.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

usage() {
    cat <<EOF
Usage: scripts/windows/package.sh [--windows-build DIR] [--native-build DIR] [-o ZIP]

Cross-builds the Windows programs (scripts/windows/build.sh into --windows-build, default
build-windows), builds the demo disk's images and songs and mdtool for this machine (into
--native-build, default build), and writes ZIP (default: musicdisk-windows-x86_64.zip in the
Windows build folder) holding the folder musicdisk/:
  musicdisk.exe, musicdisk.mdp, music/   the demo disk, made by mdtool build --player musicdisk.exe
  musicdisk-demo.exe                    the same disk released as one file (build --single-file)
  mdtool.exe                            the authoring tool
  fonts/                                fontconfig's fonts.conf and the fonts the demo names
  licenses/                             the licences of the libraries and fonts shipped
Prints the zip's path on standard output.
EOF
}

windowsBuild=$root/build-windows
nativeBuild=$root/build
zip=
while (($# > 0)); do
    case "$1" in
    --windows-build) windowsBuild=$(realpath -m "${2:?--windows-build needs a folder}"); shift 2 ;;
    --native-build) nativeBuild=$(realpath -m "${2:?--native-build needs a folder}"); shift 2 ;;
    -o) zip=$(realpath -m "${2:?-o needs a file name}"); shift 2 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "package.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
    esac
done
zip=${zip:-$windowsBuild/musicdisk-windows-x86_64.zip}

say() { echo "package.sh: $*" >&2; }

"$root/scripts/install-deps.sh" >&2
"$here/build.sh" --target musicdisk --target mdtool "$windowsBuild" >&2
prefix=$("$here/build-deps.sh" --print-prefix)

say "building the demo disk's assets and mdtool for this machine in $nativeBuild"
cmake -S "$root" -B "$nativeBuild" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$nativeBuild" -j"$(nproc)" --target demo_assets mdtool >&2

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
disk=$stage/musicdisk
mkdir -p "$disk/fonts" "$disk/licenses"

# The debugging information stays in the build folder's copies. The player is stripped before a
# disk is appended to it: strip would drop what follows the program.
cp "$windowsBuild/app/musicdisk.exe" "$windowsBuild/tools/mdtool.exe" "$disk/"
x86_64-w64-mingw32-strip "$disk/musicdisk.exe" "$disk/mdtool.exe"
# The same description and assets as the Linux demo disk; only the player differs.
cp "$root/demo/disk.yaml" "$nativeBuild/demo/assets/disk.yaml"
"$nativeBuild/tools/mdtool" build "$nativeBuild/demo/assets/disk.yaml" -o "$disk/musicdisk" \
    --player "$disk/musicdisk.exe" >&2
"$nativeBuild/tools/mdtool" build "$nativeBuild/demo/assets/disk.yaml" -o "$disk/musicdisk-demo" \
    --player "$disk/musicdisk.exe" --single-file >&2

cp "$root/packaging/windows/fonts.conf" "$disk/fonts/"
cp /usr/share/fonts/truetype/liberation/LiberationSans-{Regular,Bold,Italic,BoldItalic}.ttf "$disk/fonts/"
cp /usr/share/doc/fonts-liberation/copyright "$disk/licenses/fonts-liberation.txt"
# The licence of each library the programs hold (all of deps.lock but the test framework), from the
# Debian source packages build-deps.sh fetched: debian/copyright, or the upstream COPYING file where
# only the upstream tarball was used.
sources=${XDG_CACHE_HOME:-$HOME/.cache}/musicdisk-windows/sources
while read -r name package version fetch _; do
    [[ -z "$name" || "$name" == \#* || "$name" == googletest ]] && continue
    version=${version#*:}
    if [[ "$fetch" == orig ]]; then
        tar -xOf "$sources/${package}_${version%-*}.orig.tar."* --wildcards '*/COPYING' >"$disk/licenses/$name.txt"
    else
        tar -xOf "$sources/${package}_${version}.debian.tar.xz" debian/copyright >"$disk/licenses/$name.txt"
    fi
done <"$here/deps.lock"

rm -f "$zip"
mkdir -p "$(dirname "$zip")"
(cd "$stage" && zip -q -r -X "$zip" musicdisk)
say "$(du -h "$zip" | cut -f1) in $zip"
echo "$zip"

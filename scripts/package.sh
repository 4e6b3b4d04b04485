#!/usr/bin/env bash
# Builds the Debian package of the player, mdtool and the demo disk, and prints its path:
#   scripts/package.sh [BUILD_DIR]        (default: build/, as scripts/test.sh)
# Installs what is missing, configures RelWithDebInfo (the tests' build: an existing build folder
# is reused as it is), builds, and runs CPack, which strips the programs and computes the
# libraries' dependencies with dpkg-shlibdeps. Then: sudo apt install ./build/musicdisk_*.deb
# Everything but the path goes to standard error.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-"$root/build"}")

"$root/scripts/install-deps.sh" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$build" -j"$(nproc)" >&2
(cd "$build" && cpack -G DEB >&2)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/musicdisk_${version}_$(dpkg --print-architecture).deb
[[ -f "$deb" ]] || { echo "package.sh: CPack wrote no $deb" >&2; exit 1; }
echo "$deb"

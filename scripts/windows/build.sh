#!/usr/bin/env bash
# Cross-builds the player, mdtool and the test programs for Windows x86-64.
# Run scripts/windows/build.sh --help for the options.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

usage() {
    cat <<EOF
Usage: scripts/windows/build.sh [--target NAME]... [BUILD_DIR] [extra CMake arguments...]

Builds the dependency prefix first when this machine has none (scripts/windows/build-deps.sh),
then configures BUILD_DIR (default: build-windows in the project's folder) with the mingw-w64
toolchain and builds it. The programs (musicdisk.exe, mdtool.exe, the test programs) land in
their usual folders under BUILD_DIR; every library is linked in statically, so they need no DLL
beside them. --target builds only the targets named (default: everything). The tests run under Wine with:
    ctest --test-dir BUILD_DIR
EOF
}

targets=()
while (($# > 0)); do
    case "$1" in
    --help | -h) usage; exit 0 ;;
    --target) targets+=(--target "${2:?--target needs a name}"); shift 2 ;;
    *) break ;;
    esac
done
build=${1:-"$root/build-windows"}
shift || true

prefix=$("$here/build-deps.sh" | tail -n 1)

# Only the prefix's libraries, and each with what it needs itself: they are static archives.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw-w64.cmake" -DMD_WINDOWS_PREFIX="$prefix" \
    -DPKG_CONFIG_ARGN=--static -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh" "${launcher[@]}" "$@"
cmake --build "$build" -j"$(nproc)" "${targets[@]}"

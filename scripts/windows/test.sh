#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds everything, runs the test programs under Wine, makes
# the Windows zip and checks it end to end under Wine.
#   scripts/windows/test.sh [--native-build DIR] [BUILD_DIR] [extra CMake arguments...]
# BUILD_DIR defaults to build-windows; --native-build (default: build) is the build for this
# machine that package.sh takes the demo disk's assets and mdtool from (built there if needed).
# Without a display the programs run on a private Xvfb started here and stopped at the end.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

nativeBuild=$root/build
case "${1:-}" in
--help | -h) sed -n '2,7p' "${BASH_SOURCE[0]}" | cut -c3-; exit 0 ;;
--native-build) nativeBuild=$(realpath -m "${2:?--native-build needs a folder}"); shift 2 ;;
esac
build=$(realpath -m "${1:-$root/build-windows}")
shift || true

"$root/scripts/install-deps.sh" --windows
source "$root/scripts/private-display.sh"

"$here/build.sh" "$build" "$@"
# A test program under Wine has, rarely, hung at its exit after its tests passed (seen once in
# several full runs, never again on its own): a failed test runs once more before it counts. A
# real failure fails both times.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --repeat until-pass:2
zip=$("$here/package.sh" --windows-build "$build" --native-build "$nativeBuild")
"$root/tests/windows/endToEnd.sh" "$zip" "$nativeBuild/tools/mdtool"

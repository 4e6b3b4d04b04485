#!/usr/bin/env bash
# Installs what is missing, builds the player and a small sample disk, and runs the disk.
#   scripts/run-sample.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target musicdisk make_sample_disk

disk="$build/sample"
"$build/examples/make_sample_disk" "$disk" >/dev/null
cp "$build/app/musicdisk" "$disk/sampledisk"
cd "$disk"
exec ./sampledisk

#!/usr/bin/env bash
# Installs what is missing, builds the player, mdtool and the demo disk, and runs the demo disk.
#   scripts/run-demo.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target demo_disk

# The player opens the archive named after itself in the working directory.
cd "$build/demo/disk"
exec ./musicdisk

#!/usr/bin/env bash
# Installs what the build needs, builds into build/ and runs the generic
# runner headless on a ROM: 600 frames, a screenshot of the last one.
# usage: scripts/build.sh [ROM [runner options...]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

rom=${1:-../shared/roms/accuracycoin/AccuracyCoin.nes}
shift || true
if [ ! -f "$rom" ]; then
  echo "built build/runner/ziz/harness/ziz; no ROM at $rom to run"
  exit 0
fi
if [ $# -eq 0 ]; then
  set -- --frames 600 --screenshot build/last-frame.png
fi
echo "running: build/runner/ziz/harness/ziz $rom $*"
build/runner/ziz/harness/ziz "$rom" "$@"

#!/usr/bin/env bash
# Installs what the build needs, builds what running needs into build/ (the
# runner, the translator and its verify step, and the game program when the
# build was pointed at its ROM) and runs the generic runner headless on a
# ROM: 600 frames, a screenshot of the last one. scripts/test.sh builds the
# rest (every test and benchmark). The build is profile-guided: it first
# records a profile with an instrumented runner (cmake/ZizProfile.cmake).
# usage: scripts/build.sh [ROM [runner options...]]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZ_PGO=ON
targets=(ziz ziz_gen ziz_verify)
if cmake --build build --target help | grep -q '^zovozaviv:'; then
  targets+=(zovozaviv)
fi
cmake --build build --target "${targets[@]}"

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

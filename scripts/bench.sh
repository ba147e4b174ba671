#!/usr/bin/env bash
# Frames per second of headless runs: builds the runner (Release) and runs
# N frames of each ROM, interpreted and, where translated code exists, native.
# usage: scripts/bench.sh [FRAMES] [ROM...]
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-2000}
shift || true
roms=("$@")
if [ ${#roms[@]} -eq 0 ]; then
  roms=(../shared/roms/accuracycoin/AccuracyCoin.nes ../shared/roms/programs/high-hopes.nes
        ../shared/roms/programs/nes15-NTSC.nes)
fi
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIZ_BENCHMARKS=OFF >/dev/null
cmake --build build-bench --target ziz | grep -E "error|FAILED" || true
[ -x build-bench/runner/ziz/harness/ziz ] || { echo "build failed"; exit 1; }
ziz=build-bench/runner/ziz/harness/ziz
for rom in "${roms[@]}"; do
  if [ ! -f "$rom" ]; then
    echo "skip: $rom (not found)"
    continue
  fi
  for mode in "" "--interp-only"; do
    start=$(date +%s.%N)
    if ! "$ziz" "$rom" --frames "$frames" $mode >/dev/null 2>&1; then
      echo "fail: $rom $mode"
      continue
    fi
    end=$(date +%s.%N)
    awk -v f="$frames" -v s="$start" -v e="$end" -v r="$(basename "$rom")" -v m="${mode:-native}" \
      'BEGIN { printf "%-24s %-14s %6d frames  %7.2f s  %8.1f fps\n", r, m, f, e - s, f / (e - s) }'
  done
done

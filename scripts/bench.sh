#!/usr/bin/env bash
# Frames per second of headless runs: builds the runner (Release) and runs
# N frames of each ROM, interpreted and, where translated code exists, native
# (the runners the native tests build for the test ROMs, seeded from their
# own interpreted runs).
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
native_runner() {
  case "$(basename "$1")" in
    AccuracyCoin.nes) echo ziz_native_accuracycoin ;;
    high-hopes.nes) echo ziz_native_high_hopes ;;
    nes15-NTSC.nes) echo ziz_native_nes15 ;;
    smwstomp.nes) echo ziz_native_smwstomp ;;
    all_instrs.nes) echo ziz_native_all_instrs ;;
  esac
}
for rom in "${roms[@]}"; do
  if [ ! -f "$rom" ]; then
    echo "skip: $rom (not found)"
    continue
  fi
  runner="$ziz"
  target=$(native_runner "$rom")
  if [ -n "$target" ] && cmake --build build-bench --target "$target" >/dev/null 2>&1; then
    runner=build-bench/tests/native/$target
  fi
  for mode in "" "--interp-only"; do
    # Wall-clock and CPU (user + system) seconds: on a busy machine the
    # CPU figure is the steadier one.
    TIMEFORMAT='%R %U %S'
    if ! t=$( { time "$runner" "$rom" --frames "$frames" $mode >/dev/null 2>&1; } 2>&1 ); then
      echo "fail: $rom $mode"
      continue
    fi
    read -r wall user sys <<<"$t"
    awk -v f="$frames" -v w="$wall" -v c="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" \
      -v r="$(basename "$rom")" -v m="${mode:-native}" \
      'BEGIN { printf "%-24s %-14s %6d frames  %7.2f s  %8.1f fps   cpu %7.2f s  %8.1f fps\n", r, m, f, w, f / w, c, f / c }'
  done
done

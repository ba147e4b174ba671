#!/usr/bin/env bash
# Cost of a frame: for each ROM, translated (where a native runner exists)
# and interpreted, the callgrind instructions per frame of frames 100-400
# (scripts/frame_instructions.sh) beside the frame rate of timed runs.
# The build is the one scripts/build.sh makes (RelWithDebInfo, LTO, profile-guided); the
# native runners are those the native tests build for the public ROMs,
# seeded from their own interpreted runs.
#
# usage: scripts/bench.sh [-b BUILD_DIR] [-f FRAMES] [-r RUNS] [-j JOBS] [-n] [ROM...]
#   -b  build directory (build-bench); configured and built when needed
#   -f  frames of each timed run (2000)
#   -r  timed runs of each ROM and mode (3); each rate is printed
#   -j  callgrind runs at once (2)
#   -n  no callgrind: frame rates only
# Default ROMs: programs/high-hopes.nes, accuracycoin/AccuracyCoin.nes and
# programs/smwstomp.nes under ../shared/roms, and the five benchmark
# programs of bench/programs (MMC5 split, MMC3 line timing, raster writes,
# MMC1 RAM reads, polling), assembled into BUILD_DIR/bench/programs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-bench
frames=2000
runs=3
jobs=2
count=1
usage() { echo "usage: $0 [-b BUILD_DIR] [-f FRAMES] [-r RUNS] [-j JOBS] [-n] [ROM...]" >&2; exit 2; }
while getopts "b:f:r:j:n" opt; do
  case $opt in
    b) build=$OPTARG ;;
    f) frames=$OPTARG ;;
    r) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    n) count=0 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
roms=("$@")
if [ ${#roms[@]} -eq 0 ]; then
  roms=(../shared/roms/programs/high-hopes.nes ../shared/roms/accuracycoin/AccuracyCoin.nes
        ../shared/roms/programs/smwstomp.nes)
  for program in bench_mmc5_split bench_mmc3_scanline bench_raster bench_mmc1_wram bench_polling; do
    roms+=("$build/bench/programs/$program.nes")
  done
fi
if [ $count -eq 1 ] && ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed: frame rates only" >&2
  count=0
fi
# A build for measuring: the native runners are built as users' programs are.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZ_BENCHMARKS=OFF -DZIZ_PGO=ON \
  -DZIZ_BENCH_BUILD=ON >/dev/null
cmake --build "$build" --target ziz | grep -E "error|FAILED" || true
ziz=$build/runner/ziz/harness/ziz
[ -x "$ziz" ] || { echo "build failed"; exit 1; }
# The benchmark programs are assembled when one is asked for.
for rom in "${roms[@]}"; do
  if [ "$(dirname "$rom")" = "$build/bench/programs" ]; then
    cmake --build "$build" --target bench_programs | grep -E "error|FAILED" || true
    break
  fi
done
native_runner() {
  case "$(basename "$1")" in
    AccuracyCoin.nes) echo ziz_native_accuracycoin ;;
    high-hopes.nes) echo ziz_native_high_hopes ;;
    nes15-NTSC.nes) echo ziz_native_nes15 ;;
    smwstomp.nes) echo ziz_native_smwstomp ;;
    all_instrs.nes) echo ziz_native_all_instrs ;;
  esac
}

# One line per ROM and mode: runner, ROM, mode ("native" or "--interp-only").
cases=()
for rom in "${roms[@]}"; do
  if [ ! -f "$rom" ]; then
    echo "skip: $rom (not found)"
    continue
  fi
  target=$(native_runner "$rom")
  if [ -n "$target" ] && cmake --build "$build" --target "$target" >/dev/null 2>&1; then
    cases+=("$build/tests/native/$target	$rom	native")
  fi
  cases+=("$ziz	$rom	--interp-only")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instruction counts first (they do not depend on load), in parallel.
if [ $count -eq 1 ]; then
  for i in "${!cases[@]}"; do printf '%s\t%s\n' "$i" "${cases[$i]}"; done |
    xargs -P "$jobs" -L 1 -d '\n' bash -c '
      IFS=$'"'"'\t'"'"' read -r i runner rom mode <<<"$0"
      extra=(); [ "$mode" = native ] || extra=("$mode")
      scripts/frame_instructions.sh "$runner" "$rom" "${extra[@]}" | awk "{ print \$2 }" >"'"$work"'/ipf.$i" ||
        echo "?" >"'"$work"'/ipf.$i"'
fi

printf '%-24s %-7s %14s  %s\n' ROM mode "instr/frame" "frames per second (wall, cpu) of each run"
for i in "${!cases[@]}"; do
  IFS=$'\t' read -r runner rom mode <<<"${cases[$i]}"
  extra=()
  [ "$mode" = native ] || extra=("$mode")
  ipf="-"
  [ $count -eq 1 ] && ipf=$(awk '{ printf "%.2f M", $1 / 1e6 }' "$work/ipf.$i")
  rates=""
  for ((r = 0; r < runs; r++)); do
    # Wall-clock and CPU (user + system) seconds: on a busy machine the
    # CPU figure is the steadier one.
    TIMEFORMAT='%R %U %S'
    if ! t=$( { time "$runner" "$rom" --frames "$frames" "${extra[@]}" >/dev/null 2>&1; } 2>&1 ); then
      rates+=" fail"
      continue
    fi
    read -r wall user sys <<<"$t"
    rates+=$(awk -v f="$frames" -v w="$wall" -v u="$user" -v s="$sys" \
      'BEGIN { printf "  %.0f/%.0f", f / w, f / (u + s) }')
  done
  short=${mode#--}
  [ "$short" = interp-only ] && short=interp
  printf '%-24s %-7s %14s %s\n' "$(basename "$rom")" "$short" "$ipf" "$rates"
done

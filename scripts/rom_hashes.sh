#!/usr/bin/env bash
# Hash lines of every public test ROM, to show that a change leaves every
# ROM's run exactly as it was. Each ROM under ../shared/roms runs headless at
# the four CPU/PPU alignments with --hash-out (one line per frame of the
# whole machine state); its report and exit status go beside the hashes.
#
# usage: scripts/rom_hashes.sh [-z ZIZ] [-f FRAMES] [-j JOBS] [-r ROMS_DIR] OUT_DIR
#        scripts/rom_hashes.sh --compare DIR_A DIR_B
#
# Build the runner first (for example cmake --build build-rel --target ziz),
# write OUT_DIR before and after the change, then compare the two: the files
# must agree byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--compare" ]; then
  [ $# -eq 3 ] || { echo "usage: $0 --compare DIR_A DIR_B" >&2; exit 2; }
  a=$2 b=$3
  status=0
  count=0
  while IFS= read -r -d '' f; do
    rel=${f#"$a"/}
    count=$((count + 1))
    if [ ! -f "$b/$rel" ]; then
      echo "missing in $b: $rel"
      status=1
    elif ! cmp -s "$f" "$b/$rel"; then
      echo "differs: $rel"
      status=1
    fi
  done < <(find "$a" -type f -print0 | sort -z)
  while IFS= read -r -d '' f; do
    rel=${f#"$b"/}
    [ -f "$a/$rel" ] || { echo "missing in $a: $rel"; status=1; }
  done < <(find "$b" -type f -print0 | sort -z)
  if [ $status -eq 0 ]; then echo "$count files identical"; fi
  exit $status
fi

ziz=build-rel/runner/ziz/harness/ziz
frames=600
jobs=4
roms=../shared/roms
while getopts "z:f:j:r:" opt; do
  case $opt in
    z) ziz=$OPTARG ;;
    f) frames=$OPTARG ;;
    j) jobs=$OPTARG ;;
    r) roms=$OPTARG ;;
    *) echo "usage: $0 [-z ZIZ] [-f FRAMES] [-j JOBS] [-r ROMS_DIR] OUT_DIR" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { echo "usage: $0 [-z ZIZ] [-f FRAMES] [-j JOBS] [-r ROMS_DIR] OUT_DIR" >&2; exit 2; }
out=$1
[ -x "$ziz" ] || { echo "no runner at $ziz (build the ziz target first)" >&2; exit 2; }
[ -d "$roms" ] || { echo "no test ROMs at $roms" >&2; exit 2; }
mkdir -p "$out"

# One run: ROM path relative to the ROM folder, and the alignment.
run_one() {
  local rel=$1 align=$2
  local base="$out/${rel%.nes}.align$align"
  mkdir -p "$(dirname "$base")"
  local rc=0
  "$ziz" "$roms/$rel" --frames "$frames" --align "$align" --hash-out "$base.hash" >"$base.out" 2>&1 || rc=$?
  echo "exit $rc" >>"$base.out"
}
export -f run_one
export ziz frames roms out

(cd "$roms" && find . -name '*.nes' -printf '%P\n' | sort) |
  while IFS= read -r rel; do
    for align in 0 1 2 3; do printf '%s\t%s\n' "$rel" "$align"; done
  done |
  xargs -P "$jobs" -L 1 -d '\n' bash -c 'IFS=$'"'"'\t'"'"' read -r rel align <<<"$0"; run_one "$rel" "$align"'
echo "$(find "$out" -name '*.hash' | wc -l) runs in $out"

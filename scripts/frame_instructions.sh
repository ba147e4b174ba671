#!/usr/bin/env bash
# Instructions per frame of a headless run, counted by callgrind: two runs
# of different lengths, so that start-up and image loading cancel out.
# Unlike a timed run, the figure does not depend on how busy the machine is.
#
# usage: scripts/frame_instructions.sh RUNNER ROM [EXTRA ARGS...]
#   FRAMES_SHORT, FRAMES_LONG (environment): the two run lengths (100, 400).
# example: scripts/frame_instructions.sh build-rel/runner/ziz/harness/ziz \
#            ../shared/roms/programs/high-hopes.nes --interp-only
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 RUNNER ROM [EXTRA ARGS...]" >&2; exit 2; }
runner=$1 rom=$2
shift 2
extra=("$@")
short=${FRAMES_SHORT:-100}
long=${FRAMES_LONG:-400}
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

total() {
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" "$runner" "$rom" --frames "$1" "${extra[@]}" \
    >/dev/null 2>"$work/log.$1" || { cat "$work/log.$1" >&2; exit 1; }
  sed -n 's/^summary: *//p' "$work/cg.$1"
}
a=$(total "$short")
b=$(total "$long")
awk -v a="$a" -v b="$b" -v s="$short" -v l="$long" -v r="$(basename "$rom")" \
  'BEGIN { printf "%-24s %12.0f instructions per frame\n", r, (b - a) / (l - s) }'

#!/usr/bin/env bash
# The window's cost: a ROM runs in the window (SDL's dummy video and audio
# drivers, software renderer; or under Xvfb with the X11 driver and Mesa's
# OpenGL with --x11) for N frames at the console's pace, then N frames with
# fast-forward held through the virtual controller. Prints the share of one
# core the paced run used (CPU time over wall time) and the frame rates of
# the fast-forward run, by wall clock and by CPU time; then the rewind
# ring's benchmark (its memory once it holds 300 snapshots).
# usage: scripts/bench-window.sh [--x11] [FRAMES] [ROM]
set -euo pipefail
cd "$(dirname "$0")/.."
x11=0
if [ "${1:-}" = "--x11" ]; then
  x11=1
  shift
fi
frames=${1:-1200}
rom=${2:-../shared/roms/programs/high-hopes.nes}
[ -f "$rom" ] || { echo "no ROM at $rom"; exit 1; }

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZIZ_BENCHMARKS=ON >/dev/null
cmake --build build-bench --target ziz bench_rewind | grep -E "error|FAILED" || true
ziz=$(pwd)/build-bench/runner/ziz/harness/ziz
[ -x "$ziz" ] || { echo "build failed"; exit 1; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$rom" "$work/game.nes"
printf '[Launcher]\nSkipLauncher = 1\n' >"$work/config.ini"
printf '0 righttrigger+\n' >"$work/fast.txt"

if [ "$x11" = 1 ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  display=$(head -n1 "$work/display")
  drivers=(SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=opengl DISPLAY=":$display")
  shown=""
else
  drivers=(SDL_VIDEODRIVER=dummy)
  shown="--hidden"
fi

# Prints "wall user sys" seconds of one window run.
window_run() {
  (cd "$work" && env SDL_AUDIODRIVER=dummy "${drivers[@]}" /usr/bin/time -f "%e %U %S" -o times.txt \
    "$ziz" game.nes $shown --no-save --config config.ini --exit-after "$frames" "$@" >/dev/null 2>&1)
  cat "$work/times.txt"
}

read -r wall user sys < <(window_run)
awk -v f="$frames" -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
  printf "1x:           %d frames in %.2f s wall, %.2f s CPU: %.1f%% of one core, %.2f ms CPU a frame\n",
         f, w, u + s, 100 * (u + s) / w, 1000 * (u + s) / f }'
read -r wall user sys < <(window_run --virtual-pad fast.txt)
awk -v f="$frames" -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
  printf "fast-forward: %d frames in %.2f s wall: %.0f fps (%.0f per CPU second)\n", f, w, f / w, f / (u + s) }'

ZIZ_BENCH_ROM="$rom" build-bench/bench/bench_rewind --benchmark_filter=Capture 2>/dev/null | grep -E "Capture"

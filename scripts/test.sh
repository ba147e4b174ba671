#!/usr/bin/env bash
# Builds and runs every test: the normal build (profile-guided, as
# scripts/build.sh makes it), the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and bounded runs of the image-loader,
# save-state-reader, input-script and control-request fuzzers (cartridges
# and disk images), the disk-save reader, the IPS applier, and the launcher's
# ROM patcher, moderation list and emoji scanner; and the launcher's
# prepare-job test, the one program with a second thread, under
# ThreadSanitizer.
#
# The steps overlap to keep the cores busy: the fuzzers run side by side,
# and each build runs beside the steps before it at a lower priority, so it
# takes mostly the cores they leave idle (a build has no time limit; tests
# and fuzzers keep the priority): the sanitizer build beside the fuzzers,
# the optimised build, lower still, beside the sanitizer build and tests.
# A step's output reaches this log whole when the step ends, with its start
# and length ([minutes:seconds] since the run began); a table of every step
# closes the run.
#
# ZIZ_JOBS (default: the number of cores) bounds the jobs of each build, of
# each test pass and the fuzzers that run at once; ZIZ_FUZZ_SECONDS (default
# 20) is each fuzzer's run time (a fuzzer with a cap in the table below runs
# at most its cap).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=${ZIZ_JOBS:-$(nproc)}
fuzz_seconds=${ZIZ_FUZZ_SECONDS:-20}
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"

# Each background step gets a process group of its own, so that a failure
# can stop everything still running under it.
set -m
started=$EPOCHSECONDS
steps_table=()

# at <epoch seconds>: minutes:seconds since the run began.
at() {
  local t=$(($1 - started))
  printf '%d:%02d' $((t / 60)) $((t % 60))
}
# took <from> <to>: the length between two epoch seconds.
took() {
  local t=$(($2 - $1))
  printf '%d:%02d' $((t / 60)) $((t % 60))
}
# record <name> <start> <end>: a line of the closing table.
record() {
  steps_table+=("$(printf '%7s %7s  %s' "$(at "$2")" "$(took "$2" "$3")" "$1")")
}

# step <name> <command...>: a step in the foreground.
step() {
  local name=$1 from=$EPOCHSECONDS
  shift
  echo "== [$(at "$from")] $name"
  "$@"
  record "$name" "$from" "$EPOCHSECONDS"
  echo "== [$(at "$EPOCHSECONDS")] done: $name ($(took "$from" "$EPOCHSECONDS"))"
}

# start_bg <id> <name> <command...>: a step in the background, its output in
# $logs/<id>.log. finish_bg <id> waits for it, copies its output here and
# fails the run if it failed.
declare -A bg_pid bg_name bg_from fuzz_pid
start_bg() {
  local id=$1 name=$2
  shift 2
  echo "== [$(at "$EPOCHSECONDS")] start: $name (beside what follows; log $logs/$id.log)"
  bg_name[$id]=$name
  bg_from[$id]=$EPOCHSECONDS
  (
    status=0
    "$@" || status=$?
    echo "$EPOCHSECONDS" > "$logs/$id.end"
    exit "$status"
  ) > "$logs/$id.log" 2>&1 &
  bg_pid[$id]=$!
}
finish_bg() {
  local id=$1 status=0 name=${bg_name[$1]} from=${bg_from[$1]}
  wait "${bg_pid[$id]}" || status=$?
  unset "bg_pid[$id]"
  local to
  to=$(cat "$logs/$id.end" 2> /dev/null || echo "$EPOCHSECONDS")
  echo "== [$(at "$EPOCHSECONDS")] output of: $name (began at $(at "$from"))"
  cat "$logs/$id.log"
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $name (exit $status)"
    exit "$status"
  fi
  record "$name" "$from" "$to"
  echo "== [$(at "$to")] done: $name ($(took "$from" "$to"))"
}
# On any exit, stop the background steps still running: their whole
# process groups (a build's ninja and compilers, a fuzzer).
stop_background() {
  local pid
  for pid in "${bg_pid[@]}" "${fuzz_pid[@]}"; do
    kill -- "-$pid" 2> /dev/null || true
  done
}
trap stop_background EXIT

configure_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZIZ_FUZZ=ON -DZIZ_BENCHMARKS=OFF
}
configure_asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIZ_SANITIZE=ON -DZIZ_BENCHMARKS=OFF
}
# ThreadSanitizer for the launcher's prepare jobs only: one small test
# program (the launcher's model and its worker thread), built beside the
# fuzzers.
configure_tsan() {
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIZ_BENCHMARKS=OFF \
    "-DCMAKE_C_FLAGS=-fsanitize=thread -g1" "-DCMAKE_CXX_FLAGS=-fsanitize=thread -g1" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
}
build_tsan() {
  nice -n 10 cmake --build build-tsan -j "$jobs" --target launcher_jobs_test
}
# Any report fails the step (halt_on_error makes the program exit with
# TSan's status at the first one).
tsan_tests() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" build-tsan/tests/launcher/launcher_jobs_test
}
# The same options as scripts/build.sh: a user's build/ is not configured
# anew, so its profile and runner stay as they are.
configure_release() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZ_PGO=ON
}
# Each configuration is mostly one process: all four side by side.
configure_all() {
  start_bg configure-fuzz "configure the fuzzer build" configure_fuzz
  start_bg configure-asan "configure the ASan/UBSan build" configure_asan
  start_bg configure-release "configure the optimised build" configure_release
  start_bg configure-tsan "configure the ThreadSanitizer build" configure_tsan
  finish_bg configure-fuzz
  finish_bg configure-asan
  finish_bg configure-release
  finish_bg configure-tsan
}

# build_beside <nice> <folder>: a whole build at a lower priority. At nice
# 10 a build beside the fuzzers takes about a tenth of their cores; at 19,
# beside that build or beside tests, about a fiftieth.
build_beside() {
  nice -n "$1" cmake --build "$2" -j "$jobs"
}

# The fuzzers: target | corpus folder | what it reads [| at most this many
# seconds, for small units that need less than the others].
fuzzers=(
  "fuzz_ines_loader|corpus-ines|the image loader"
  "fuzz_state_reader|corpus-state|the save-state reader"
  "fuzz_input_script|corpus-input|the input-script reader"
  "fuzz_fds_image|corpus-fds-image|the disk image loader"
  "fuzz_fds_state_reader|corpus-fds-state|the save-state reader with a disk loaded"
  "fuzz_fds_save_reader|corpus-fds-save|the disk-save reader"
  "fuzz_fds_ips|corpus-fds-ips|the IPS applier"
  "fuzz_tcp_requests|corpus-tcp|the control server's request lines"
  "fuzz_rom_patch|corpus-rom-patch|the launcher's IPS, IPS32 and BPS patcher"
  "fuzz_moderation|corpus-moderation|the launcher's moderation list reader"
  "fuzz_emoji_scan|corpus-emoji|the launcher's emoji scanner and emoji text|10"
  "fuzz_netplay_settings|corpus-netplay-settings|the launcher's network settings reader|10"
)
build_fuzzers() {
  local f targets=()
  for f in "${fuzzers[@]}"; do
    targets+=("${f%%|*}")
  done
  cmake --build build-fuzz -j "$jobs" --target "${targets[@]}"
}

# run_fuzzer <target> <corpus> <seconds>: one fuzzer for its time, its output in
# $logs/<target>.log. A unit that takes longer than the timeout (a stalled
# clock) fails it; the input that crashed or stalled it is kept in
# build-fuzz/crashes/<target>/.
run_fuzzer() {
  # Whole paths: a reader that works in a folder of its own (the network
  # settings) changes the current one.
  local dir=$PWD/build-fuzz
  mkdir -p "$dir/$2" "$dir/crashes/$1"
  "$dir/tests/fuzz/$1" -max_total_time="$3" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$dir/crashes/$1/" "$dir/$2" > "$logs/$1.log" 2>&1
}

# Every fuzzer for its full time, at most $jobs at once. Then each one's
# closing lines in a fixed order; the run fails naming every fuzzer that
# failed and the inputs it left.
declare -A fuzz_status
running=()
# wait_fuzzer: waits for one running fuzzer and notes its exit status.
wait_fuzzer() {
  local done_pid status=0 pid left=()
  wait -n -p done_pid "${running[@]}" || status=$?
  fuzz_status[$done_pid]=$status
  for pid in "${running[@]}"; do
    if [ "$pid" != "$done_pid" ]; then
      left+=("$pid")
    fi
  done
  running=("${left[@]}")
}
fuzz_all() {
  local f target corpus what cap seconds status failed=()
  for f in "${fuzzers[@]}"; do
    IFS='|' read -r target corpus what cap <<< "$f"
    seconds=$fuzz_seconds
    if [ -n "$cap" ] && [ "$cap" -lt "$seconds" ]; then
      seconds=$cap
    fi
    while [ "${#running[@]}" -ge "$jobs" ]; do
      wait_fuzzer
    done
    echo "== [$(at "$EPOCHSECONDS")] fuzz $what for ${seconds}s ($target)"
    run_fuzzer "$target" "$corpus" "$seconds" &
    fuzz_pid[$target]=$!
    running+=("$!")
  done
  while [ "${#running[@]}" -gt 0 ]; do
    wait_fuzzer
  done
  for f in "${fuzzers[@]}"; do
    IFS='|' read -r target corpus what cap <<< "$f"
    status=${fuzz_status[${fuzz_pid[$target]}]}
    unset "fuzz_pid[$target]"
    echo "== fuzz $what ($target): exit $status"
    if [ "$status" -eq 0 ]; then
      tail -n 25 "$logs/$target.log"
    else
      tail -n 100 "$logs/$target.log"
      echo "FAILED: fuzzer $target ($what), exit $status; what it left in build-fuzz/crashes/$target/:"
      ls -l "build-fuzz/crashes/$target/"
      failed+=("$target")
    fi
  done
  if [ "${#failed[@]}" -gt 0 ]; then
    echo "FAILED fuzzers: ${failed[*]} (whole logs in $logs/)"
    return 1
  fi
}

asan_tests() {
  # The long public-ROM suites, the quiet-path and save/load runs of every
  # board, and the write-ahead comparison (9,216 frames, a minute under the
  # sanitizers) run in the optimised build; under the sanitizers they would
  # take most of the budget.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" \
    -E "RomSuite|BoardRom|ApuRom|PpuRom|QuietPathRom|QuietPathBoard|BoardSaveLoad|RecordRangesRom|determinism|WritesAheadOfThePpu" |
    tee "$logs/asan-tests.log"
}
release_tests() {
  ctest --test-dir build --output-on-failure -j "$jobs" | tee "$logs/release-tests.log"
}

step "configure the four builds" configure_all
start_bg asan-build "build under ASan/UBSan" build_beside 10 build-asan
start_bg tsan-build "build the prepare-job test under ThreadSanitizer" build_tsan
step "build the fuzzers" build_fuzzers
step "fuzz, side by side" fuzz_all
finish_bg tsan-build
step "test the prepare jobs under ThreadSanitizer" tsan_tests
start_bg release-build "build (RelWithDebInfo, profile-guided as scripts/build.sh makes it)" \
  build_beside 19 build
finish_bg asan-build
step "test under ASan/UBSan" asan_tests
finish_bg release-build
step "test the optimised build" release_tests

echo "== [$(at "$EPOCHSECONDS")] all passed. Steps (start, length):"
printf '%s\n' "${steps_table[@]}"
echo "CPU time (user, system) of the script, then of all it ran:"
times
# The two passes' closing lines last, the optimised pass's at the very end.
echo "ASan/UBSan pass:"
grep -h "tests passed" "$logs/asan-tests.log"
echo "optimised pass:"
grep -h "tests passed" "$logs/release-tests.log"

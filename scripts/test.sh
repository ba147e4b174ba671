#!/usr/bin/env bash
# Builds and runs every test: the normal build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, and bounded runs of the
# image-loader, save-state-reader, input-script and control-request fuzzers
# (cartridges and disk images), the disk-save reader and the IPS applier.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=${ZIZ_JOBS:-$(nproc)}
fuzz_seconds=${ZIZ_FUZZ_SECONDS:-30}

echo "== build the fuzzers"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZIZ_FUZZ=ON -DZIZ_BENCHMARKS=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_ines_loader fuzz_state_reader fuzz_input_script \
  fuzz_fds_image fuzz_fds_state_reader fuzz_fds_save_reader fuzz_fds_ips fuzz_tcp_requests
# fuzz <target> <corpus folder> <what it reads>. A unit that takes longer
# than the timeout (a stalled clock) fails the run.
fuzz() {
  echo "== fuzz $3 for ${fuzz_seconds}s"
  mkdir -p "build-fuzz/$2"
  "build-fuzz/tests/fuzz/$1" -max_total_time="$fuzz_seconds" -timeout=30 -print_final_stats=1 "build-fuzz/$2" 2>&1 |
    tail -n 25
}
fuzz fuzz_ines_loader corpus-ines "the image loader"
fuzz fuzz_state_reader corpus-state "the save-state reader"
fuzz fuzz_input_script corpus-input "the input-script reader"
fuzz fuzz_fds_image corpus-fds-image "the disk image loader"
fuzz fuzz_fds_state_reader corpus-fds-state "the save-state reader with a disk loaded"
fuzz fuzz_fds_save_reader corpus-fds-save "the disk-save reader"
fuzz fuzz_fds_ips corpus-fds-ips "the IPS applier"
fuzz fuzz_tcp_requests corpus-tcp "the control server's request lines"

echo "== build and test under ASan/UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZIZ_SANITIZE=ON -DZIZ_BENCHMARKS=OFF
cmake --build build-asan -j "$jobs"
# The long public-ROM suites, and the quiet-path and save/load runs of every
# board, run in the optimised build below; under the sanitizers they would
# take most of the budget.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" \
  -E "RomSuite|BoardRom|ApuRom|PpuRom|QuietPathRom|QuietPathBoard|BoardSaveLoad|RecordRangesRom|determinism"

echo "== build and test (RelWithDebInfo, profile-guided as scripts/build.sh makes it)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIZ_PGO=ON -DZIZ_PGO_JOBS="$jobs"
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"


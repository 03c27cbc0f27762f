#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds the kit, runs every test, runs it again
# with AddressSanitizer and UndefinedBehaviorSanitizer, checks the house style (scripts/lint.sh),
# then runs each fuzzer for a while. Warnings are errors here (KIT_WERROR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${KIT_FUZZ_SECONDS:-60}

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# clang-format and clang-tidy over the tree (scripts/lint.sh), started once the first build is
# done and run at low priority beside the tests, which spend much of their time waiting on tools
# and the box emulator; the suite waits for it before fuzzing, so the fuzzers get the machine.
lint_pid=
start_lint() {
  nice -n 10 scripts/lint.sh build > build/lint.log 2>&1 &
  lint_pid=$!
}
finish_lint() {
  if ! wait "$lint_pid"; then
    cat build/lint.log
    echo "lint failed: the tree does not follow .clang-format or .clang-tidy"
    return 1
  fi
  echo "Lint passed."
}

run_fuzzers() {
  local dir=build-fuzz
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIT_FUZZ=ON \
    -DKIT_WERROR=ON "${line_tables[@]}" -DCMAKE_UNITY_BUILD=ON
  cmake --build "$dir" -j "$jobs" --target fuzzers
  [ -d "$dir/fuzzers" ] || return 0
  local pids=() fuzzer
  for fuzzer in "$dir"/fuzzers/*; do
    [ -x "$fuzzer" ] || continue
    local name corpus
    name=$(basename "$fuzzer")
    corpus="$dir/corpus/$name"
    mkdir -p "$corpus"
    echo "Fuzzing $name for ${fuzz_seconds}s"
    "$fuzzer" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$dir/$name-" "$corpus" > "$dir/$name.log" 2>&1 &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
      wait "${pids[0]}" || { echo "fuzzer failed, see $dir"; tail -40 "$dir"/*.log; return 1; }
      pids=("${pids[@]:1}")
    fi
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || { echo "fuzzer failed, see $dir"; tail -40 "$dir"/*.log; return 1; }
  done
}

# The suite's builds carry line tables only (-g1): every stack trace a failing test or a
# sanitizer prints still names its files and lines, at a fraction of the compile time of full
# debug information. The sanitizer and fuzzer builds compile each target as one unit
# (CMAKE_UNITY_BUILD), so the headers are parsed once per target rather than once per source;
# the release build keeps one unit per source, so a missing include still shows there, and
# lint reads its compile commands.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKIT_WERROR=ON \
  "${line_tables[@]}"
cmake --build build -j "$jobs"
start_lint
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON -DKIT_BENCHMARKS=OFF \
  -DBUILD_TESTING=ON -DKIT_WERROR=ON "${line_tables[@]}" -DCMAKE_UNITY_BUILD=ON
finish_lint
run_fuzzers
echo "All tests passed."

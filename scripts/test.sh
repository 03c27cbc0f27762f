#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds the kit, runs every test, runs it again
# with AddressSanitizer and UndefinedBehaviorSanitizer, checks the house style (scripts/lint.sh),
# then runs each fuzzer for a while. Warnings are errors here (KIT_WERROR). At the end, or when
# a step fails, it prints each step's start, wall clock and the CPU time of its processes.
#
# The test runs spend much of their time waiting on tools, timeouts and the box emulator, so
# the work that only needs the machine goes on beside them, at a lower priority: the sanitizer
# build beside the tests, the lint and the fuzzer build beside the sanitizer tests (what a test
# run leaves of the machine is room for one large job, not two). The sanitizer tests start
# after the tests, and the fuzzers, which need every core for their fixed time, after
# everything else.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${KIT_FUZZ_SECONDS:-60}
steps_dir=$(mktemp -d)

# step NAME COMMAND...: runs COMMAND in a subshell and records when it started, how long it
# took and the CPU seconds (user + system) of its processes, from the subshell's `times` (run
# in the subshell itself: in a pipeline it would count a subshell of its own).
step() {
  local name=$1
  shift
  (
    record="$steps_dir/$EPOCHREALTIME"
    start=$SECONDS
    status=0
    "$@" || status=$?
    times > "$record.times"
    cpu=$(tail -1 "$record.times" | awk '{ total = 0
      for (i = 1; i <= 2; i++) { split($i, part, "m"); total += part[1] * 60 + part[2] }
      printf "%.0f", total }')
    printf '%d %d %d %d %s\n' "$start" $((SECONDS - start)) "$cpu" "$status" "$name" > "$record"
    rm -f "$record.times"
    exit "$status"
  )
}

kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do
    kill_tree "$child"
  done
  kill "$1" 2> /dev/null || true
}

print_steps() {
  local status=$?
  # Whatever still runs beside a failed step is of no use any more.
  local pid
  for pid in $(jobs -pr); do
    kill_tree "$pid"
  done
  echo "Steps (start, wall clock, CPU time of their processes):"
  local start wall cpu name result
  for file in "$steps_dir"/*; do
    [[ -f $file && $file != *.times ]] || continue
    read -r start wall cpu result name < "$file"
    printf '  %-16s %3d:%02d  %3d:%02d wall  %6d s CPU%s\n' "$name" $((start / 60)) \
      $((start % 60)) $((wall / 60)) $((wall % 60)) "$cpu" \
      "$([ "$result" -eq 0 ] || echo "  FAILED ($result)")"
  done
  printf '  %-16s        %3d:%02d wall\n' total $((SECONDS / 60)) $((SECONDS % 60))
  rm -rf "$steps_dir"
  exit "$status"
}
trap print_steps EXIT

# The suite's builds carry line tables only (-g1): every stack trace a failing test or a
# sanitizer prints still names its files and lines, at a fraction of the compile time of full
# debug information. Every build compiles each target's sources in units of eight
# (CMAKE_UNITY_BUILD), so the headers are parsed once per unit rather than once per source; lint
# reads each source on its own or in its own batches, and the gcc builds share one precompiled
# GoogleTest header among the test programs and one Qt Widgets header among the widget code
# (KIT_PCH), which lint reads without.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)
sanitizer_env=(ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1)

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
    -DKIT_WERROR=ON -DKIT_PCH=ON "${line_tables[@]}" -DCMAKE_UNITY_BUILD=ON &&
    cmake --build build -j "$jobs"
}

run_tests() {
  QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
}

sanitizer_build() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON \
    -DKIT_BENCHMARKS=OFF -DBUILD_TESTING=ON -DKIT_WERROR=ON -DKIT_PCH=ON "${line_tables[@]}" \
    -DCMAKE_UNITY_BUILD=ON &&
    # The build runs instrumented programs too (the tests' discovery, the kit data generators).
    env "${sanitizer_env[@]}" nice -n 5 cmake --build build-asan -j "$jobs"
}

sanitizer_tests() {
  env "${sanitizer_env[@]}" QT_QPA_PLATFORM=offscreen \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
}

# clang-format and clang-tidy over the tree (scripts/lint.sh).
lint() {
  if ! nice -n 10 scripts/lint.sh build > build/lint.log 2>&1; then
    cat build/lint.log
    echo "lint failed: the tree does not follow .clang-format or .clang-tidy"
    return 1
  fi
  echo "Lint passed."
}

fuzzer_build() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKIT_FUZZ=ON -DKIT_WERROR=ON "${line_tables[@]}" -DCMAKE_UNITY_BUILD=ON \
    > build/fuzz-build.log 2>&1 &&
    nice -n 10 cmake --build build-fuzz -j "$jobs" --target fuzzers >> build/fuzz-build.log 2>&1 ||
    { cat build/fuzz-build.log; return 1; }
}

fuzzing() {
  local dir=build-fuzz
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

# wait_for PID...: waits for each, failing when one failed.
wait_for() {
  local pid status=0
  for pid in "$@"; do
    wait "$pid" || status=1
  done
  return $status
}

step setup scripts/setup.sh
step build build
step "sanitizer build" sanitizer_build > build/sanitizer-build.log 2>&1 &
sanitizer_build_pid=$!
step tests run_tests
if ! wait_for "$sanitizer_build_pid"; then
  cat build/sanitizer-build.log
  exit 1
fi
step lint lint &
lint_pid=$!
step "fuzzer build" fuzzer_build &
fuzzer_build_pid=$!
step "sanitizer tests" sanitizer_tests
wait_for "$lint_pid" "$fuzzer_build_pid"
step fuzzing fuzzing
echo "All tests passed."

#!/usr/bin/env bash
# The whole test suite: installs what it needs, builds the kit, runs every test, runs it again
# with AddressSanitizer and UndefinedBehaviorSanitizer, checks the house style (scripts/lint.sh),
# then runs each fuzzer for a while. Warnings are errors here (KIT_WERROR). At the end, or when
# a phase fails, it prints each phase's time: wall clock and the CPU time of its processes.
set -euo pipefail
cd "$(dirname "$0")/.."

# Phase timing: wall seconds from $SECONDS, CPU seconds (user + system) of the child processes
# waited for, from the shell's `times` (run in this shell: a subshell would count its own). The
# lint runs beside the tests and is counted in the phase that waits for it.
phase_lines=()
phase_name=
times_file=$(mktemp)
read_child_cpu() {
  times > "$times_file"
  child_cpu=$(tail -1 "$times_file" | awk '{ total = 0
    for (i = 1; i <= 2; i++) { split($i, part, "m"); total += part[1] * 60 + part[2] }
    printf "%.0f", total }')
}
begin_phase() {
  end_phase
  phase_name=$1
  phase_wall=$SECONDS
  read_child_cpu
  phase_cpu=$child_cpu
}
end_phase() {
  [ -n "$phase_name" ] || return 0
  local wall=$((SECONDS - phase_wall))
  read_child_cpu
  phase_lines+=("$(printf '  %-22s %3d:%02d wall  %6d s CPU' "$phase_name" $((wall / 60)) $((wall % 60)) $((child_cpu - phase_cpu)))")
  phase_name=
}
print_phases() {
  end_phase
  echo "Phases (wall clock, CPU time of their processes):"
  printf '%s\n' "${phase_lines[@]}"
  printf '  %-22s %3d:%02d wall\n' total $((SECONDS / 60)) $((SECONDS % 60))
  rm -f "$times_file"
}
trap print_phases EXIT

begin_phase setup
scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${KIT_FUZZ_SECONDS:-60}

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
  begin_phase "fuzzer build"
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIT_FUZZ=ON \
    -DKIT_WERROR=ON "${line_tables[@]}" -DCMAKE_UNITY_BUILD=ON
  cmake --build "$dir" -j "$jobs" --target fuzzers
  begin_phase fuzzing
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
# lint reads its compile commands. Both gcc builds share one precompiled GoogleTest header among
# the test programs and one Qt Widgets header among the widget code (KIT_PCH); lint reads the
# sources without them.
line_tables=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1)

begin_phase "build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKIT_WERROR=ON \
  -DKIT_PCH=ON "${line_tables[@]}"
cmake --build build -j "$jobs"
start_lint
begin_phase "tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs"
begin_phase "sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIT_SANITIZE=ON -DKIT_BENCHMARKS=OFF \
  -DBUILD_TESTING=ON -DKIT_WERROR=ON -DKIT_PCH=ON "${line_tables[@]}" -DCMAKE_UNITY_BUILD=ON
# The build runs instrumented programs too (the tests' discovery, the kit data generators).
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 cmake --build build-asan -j "$jobs"
begin_phase "sanitizer tests"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
begin_phase "lint (waited for)"
finish_lint
run_fuzzers
end_phase
echo "All tests passed."

#!/usr/bin/env bash
# Builds the kit's program folder (build/kit: the programs and their data, no tests, benchmarks
# or fuzzers) and runs the kit.
#
# With a display the workbench opens (scripts/kit-session.sh). Without one, the kit's main job
# runs headlessly instead: the sample project (the spoken words of samples/) is compiled into a
# DAT file, burnt into a blank chip of the writer box emulator and verified against the file;
# then the script says how to see the workbench in a virtual screen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Line tables only (-g1): stack traces keep their files and lines, at a fraction of the
# compile time of full debug information; each target's sources compile in units of eight
# (CMAKE_UNITY_BUILD). scripts/test.sh builds with the same flags, so the two share what the
# build folder holds.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_UNITY_BUILD=ON
cmake --build build -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec scripts/kit-session.sh build/kit
fi

kit=$PWD/build/kit
run=$PWD/build/sample-run
device=eVOX85 family=_Nzz85
rm -rf "$run"
mkdir -p "$run/voices"

# The sample project: every word of samples/ as an ADPCM voice, each in a group of its own (the
# device has five; further words play in the last group, one after another).
words=()
while read -r word _; do
  [[ $word =~ ^[a-z0-9_]+$ ]] && words+=("$word")
done < samples/words.txt
{
  printf '%s\r\n' "Velmora voice project 1" "device = $device" \
    "trigger mode = Key Trigger with Busy" "voice output = COUT[DAC]" "compression = 4-bit ADPCM"
  for i in "${!words[@]}"; do
    cp "$kit/samples/${words[$i]}.wav" "$run/voices/"
    printf 'item I%04d compressed voices/%s.wav\r\n' $((i + 1)) "${words[$i]}"
  done
  groups=5
  for ((group = 1; group <= groups && group <= ${#words[@]}; group++)); do
    printf 'group %d Edge Holdable Non-Retrigger' "$group"
    for ((item = group; item <= ${#words[@]}; item++)); do
      if [ "$item" -eq "$group" ] || [ "$group" -eq "$groups" ]; then printf ' I%04d1' "$item"; fi
    done
    printf '\r\n'
  done
} > "$run/sample.vvp"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f s", b - a }'; }
step_failed() {
  echo "run.sh: $1 failed; its output:" >&2
  cat "$2" >&2
  exit 1
}

# A blank chip in an emulated box at a real box's pace (1 ms per USB report), on a socket of
# its own; stopped when the script ends.
"$kit/bin/voxbox" --socket "$run/voxbox.sock" --chip "$family" --chip-file "$run/chip$family.bin" \
  > "$run/voxbox.log" 2>&1 &
voxbox_pid=$!
trap 'kill "$voxbox_pid" 2>/dev/null; wait "$voxbox_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -S "$run/voxbox.sock" ] && break
  kill -0 "$voxbox_pid" 2>/dev/null || step_failed "the box emulator" "$run/voxbox.log"
  sleep 0.1
done

start=$(now)
"$kit/Velmora_Sound_Compiler" --build "$run/sample.vvp" --out "$run/sample.dat" \
  > "$run/compile.log" 2>&1 || step_failed "the compile" "$run/compile.log"
compiled=$(now)
VOXBOX_SOCKET=$run/voxbox.sock "$kit/bin/voxwriter" Program "$run/sample.dat" "$family" \
  > "$run/program.log" 2>&1 || step_failed "programming the chip" "$run/program.log"
programmed=$(now)
VOXBOX_SOCKET=$run/voxbox.sock "$kit/bin/voxwriter" Verify "$run/sample.dat" "$family" \
  > "$run/verify.log" 2>&1 || step_failed "verifying the chip" "$run/verify.log"
verified=$(now)

checksum=$(tr -d '\r' < "$run/sample.log" | sed -n 's/.*[Cc]heck[ ]*[Ss]um[^0-9A-Fa-f]*\([0-9A-Fa-f]\{4\}\).*/\1/p' | head -1)
cat <<EOF

No display: the kit's main job, run headlessly.
  project   $run/sample.vvp: ${#words[@]} spoken words of samples/, 4-bit ADPCM, $device
  DAT file  $run/sample.dat ($(stat -c %s "$run/sample.dat") bytes), checksum ${checksum:-see sample.log}
  chip      $family in the writer box emulator (bin/voxbox), kept in $run/chip$family.bin
  compile   $(seconds "$start" "$compiled")   (Velmora_Sound_Compiler --build: qv7gen, voxgen, voxchk)
  program   $(seconds "$compiled" "$programmed")   (voxwriter Program: written and read back)
  verify    $(seconds "$programmed" "$verified")   (voxwriter Verify: chip and DAT file agree)
Logs: $run/{compile,program,verify}.log and the setup log $run/sample.log.

EOF
# Without a display the session script says how to see the workbench in a virtual screen and
# ends there; the kit's job above has succeeded.
scripts/kit-session.sh build/kit || true

#!/usr/bin/env bash
# qv7gen speed and memory: one ADPCM voice of 2 Mi 8-bit samples compiled by qv7gen (standard
# and search encoder) next to sox's IMA ADPCM encoder on the same WAV file (hyperfine), then
# the peak resident size of qv7gen for voices of 1 Mi and 8 Mi samples, both encoders (GNU time).
# Needs sox, hyperfine and /usr/bin/time.
# Usage: compiler/bench/run_bench.sh [path/to/qv7gen]   (default build/kit/bin/qv7gen)
set -euo pipefail
qv7gen=$(realpath "${1:-build/kit/bin/qv7gen}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An 8-bit unsigned mono WAV of $1 samples at 8 kHz with a canonical 44-byte header.
make_wave() {
  sox -r 8000 -n -b 8 -c 1 -e unsigned-integer "$2" synth "$1"s whitenoise vol 0.5
}

make_script() {
  printf '%s.ADPCM V = "%s"\n.Global $MaxSize = 40000000\n.Section[1] $Groups = V (8000) :0\n' \
    "${3:-}" "$1" > "$2"
}

make_wave 2097152 "$work/in2m.wav"
make_script "$work/in2m.wav" "$work/s2m.txt"
# The same voice with the workbench's "Best quality" ADPCM encoder.
make_script "$work/in2m.wav" "$work/s2m_search.txt" $'.Global $Search = 8\n'
hyperfine -N --warmup 3 --runs 20 \
  "$qv7gen $work/s2m.txt $work/out2m.qv7" \
  "$qv7gen $work/s2m_search.txt $work/out2m_search.qv7" \
  "sox $work/in2m.wav -e ima-adpcm $work/sox2m.wav"

for samples in 1048576 8388608; do
  make_wave "$samples" "$work/in.wav"
  for search in 0 8; do
    make_script "$work/in.wav" "$work/s.txt" ".Global \$Search = $search"$'\n'
    rss=$(/usr/bin/time -f '%M' "$qv7gen" "$work/s.txt" "$work/out.qv7" 2>&1 >/dev/null | tail -1)
    echo "qv7gen peak RSS for $samples samples, \$Search = $search: ${rss} KiB (output $(stat -c %s "$work/out.qv7") bytes)"
  done
done

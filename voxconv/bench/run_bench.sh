#!/usr/bin/env bash
# voxconv's benchmarks, run by hand (not by ctest), from the repository's root:
#   voxconv/bench/run_bench.sh [BUILD_DIR]
# 1. hyperfine: voxconv against `sox IN -r 8000 -c 1 -b 8 OUT.wav` on a 60-second 44.1 kHz
#    16-bit stereo WAV file (music and speech), in the same run;
# 2. SNR of both 8-bit outputs against a float reference (mixdown and libsoxr, no requantising);
# 3. peak memory (maximum resident set size) converting a 10-minute 48 kHz stereo file.
set -euo pipefail

build=${1:-build}
cmake --build "$build" --target voxconv voxconv_snr voxconv_bench_audio -j2 >/dev/null
voxconv="$build/kit/bin/voxconv"
audio="$build/voxconv/bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for name in music speech; do
  echo "== $name: 60 s, 44100 Hz, 16-bit stereo to 8000 Hz 8-bit mono"
  hyperfine --warmup 3 --runs 30 --style basic \
    -n voxconv "$voxconv $audio/$name.wav $out/$name-voxconv.wav" \
    -n sox "sox $audio/$name.wav -r 8000 -c 1 -b 8 $out/$name-sox.wav"
  "$build/voxconv/voxconv_snr" "$audio/$name.wav" "$out/$name-voxconv.wav" "$out/$name-sox.wav"
  "$voxconv" "$audio/$name.wav" "$out/$name-nodither.wav" --no-dither >/dev/null
  "$build/voxconv/voxconv_snr" "$audio/$name.wav" "$out/$name-nodither.wav"
done

echo "== peak memory: 10 min, 48000 Hz, 16-bit stereo ($(du -h "$audio/long.wav" | cut -f1))"
for options in "" "--trim -50 --loudness -20"; do
  # shellcheck disable=SC2086
  /usr/bin/time -v "$voxconv" "$audio/long.wav" "$out/long.wav" $options 2>"$out/time.txt" >/dev/null
  echo "voxconv $options: $(grep -E 'Maximum resident' "$out/time.txt" | sed 's/^\s*//'), \
$(grep -E 'Elapsed' "$out/time.txt" | sed 's/^\s*//')"
done
/usr/bin/time -v "$voxconv" "$audio/music.wav" "$out/short.wav" 2>"$out/time.txt" >/dev/null
echo "voxconv (60 s file, for comparison): $(grep -E 'Maximum resident' "$out/time.txt" | sed 's/^\s*//')"

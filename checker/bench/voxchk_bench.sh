#!/usr/bin/env bash
# Whole-process time of voxchk on a 1 MiB image (hyperfine). The image is linked by voxgen
# from a generated device program file whose 256 KiB enciphered region holds random blocks
# (the checker deciphers them whatever they hold).
# Usage: checker/bench/voxchk_bench.sh [build-dir]
set -euo pipefail
build=${1:-build}
bin="$build/kit/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/device.pgm" <<'PY'
import os, struct, sys
base, rom_size = 64, 1 << 20
start, end = 0x100, 0x100 + 256 * 1024
header = b"_Nzz" + struct.pack("<hhii", 0, base, start, end) + bytes(16)
text = b"_Nzz42" + b"\xff" * (base - 32 - 6)
sysinfo = struct.pack("<H", 22) + bytes(42)
rom = sysinfo + os.urandom(rom_size - len(sysinfo))
open(sys.argv[1], "wb").write(header + text + rom)
PY
cat > "$work/link.lns" <<LNS
%OutFile@="$work/image.dat"
%RomSize@="100000"
%AddFile@="$work/device.pgm"
%CheckSum@="Generate"
LNS
"$bin/voxgen" "$work/link.lns" > /dev/null
"$bin/voxchk" "$work/image.dat" 100000 > /dev/null
hyperfine --warmup 3 --runs 30 "$bin/voxchk $work/image.dat 100000"

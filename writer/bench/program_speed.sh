#!/usr/bin/env bash
# Speed of programming and verifying a 64 KB chip through the box emulator, against the bus
# bound of a full-speed interrupt endpoint: 2 x 1366 reports x 1 ms. The data time is
# time(Program 64 KB image) - time(Program 48-byte image); the fixed cost of a run (connection,
# link test, chip check, the check of the chip's first bytes before writing) cancels out. The
# chip is made blank before every run, as a chip that holds data is not written again. Run once
# with a 16-report box queue and once with 1.
#
#   writer/bench/program_speed.sh [build-dir] [runs]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-5}
bin=$build/kit/bin
work=$(mktemp -d)
box_pid=
cleanup() {
  [ -n "$box_pid" ] && kill "$box_pid" 2>/dev/null && wait "$box_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Two plain level I images that share their first 48 bytes: 64 KB and 48 bytes of ROM.
python3 - "$work" <<'PY'
import struct, sys
folder = sys.argv[1]
base = 64
header = b"_Nzz" + b"\0\0" + struct.pack("<hii", base, 16, 16) + b"\xff" * 16
header += b"_Nzz21 speed bench".ljust(base - 32, b"\xff")
rom = bytearray((i * 31 + (i >> 9)) & 0xFF for i in range(65536))
rom[0:2] = struct.pack("<H", 8)
open(f"{folder}/full.dat", "wb").write(header + rom)
open(f"{folder}/small.dat", "wb").write(header + rom[:48])
PY

bound=2.732
for queue in 16 1; do
  socket=$work/box$queue.sock
  "$bin/voxbox" --socket "$socket" --chip _Nzz21 --chip-file "$work/chip$queue.bin" \
    --report-us 1000 --queue "$queue" &
  box_pid=$!
  for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
  blank="python3 -c \"open('$work/chip$queue.bin', 'r+b').write(b'\\xff' * 65536)\""
  VOXBOX_SOCKET=$socket hyperfine --warmup 1 --runs "$runs" --style basic --prepare "$blank" \
    --export-json "$work/q$queue.json" \
    "$bin/voxwriter Program $work/full.dat _Nzz21" \
    "$bin/voxwriter Program $work/small.dat _Nzz21"
  python3 - "$work/q$queue.json" "$queue" "$bound" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
full, small = results[0]["mean"], results[1]["mean"]
data, bound = full - small, float(sys.argv[3])
print(f"queue {sys.argv[2]:>2}: Program 64 KB {full:.3f} s, 48 B {small:.3f} s, "
      f"data {data:.3f} s = {data / bound:.3f} x bus bound ({bound:.3f} s)")
PY
  kill "$box_pid"; wait "$box_pid" 2>/dev/null || true; box_pid=
done

#!/usr/bin/env bash
# Program + Verify of a 64 KB image on four emulated writer boxes at once (one voxwriter --box per
# box, started together as the Writer page starts them) against the same on one box, each box
# at --report-us 1000. Every run starts on blank chips: the boxes are restarted with fresh chip
# files before each (not timed).
#
#   workbench/writerpage/bench/parallel_program.sh [build-dir] [runs]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-5}
bin=$build/kit/bin
work=$(mktemp -d)
trap 'bash "$work/stop.sh" 2>/dev/null; rm -rf "$work"' EXIT

# A plain level I image of 64 KB ROM for a _Nzz21 chip (64 KB).
python3 - "$work" <<'PY'
import struct, sys
folder = sys.argv[1]
base = 64
header = b"_Nzz" + b"\0\0" + struct.pack("<hii", base, 16, 16) + b"\xff" * 16
header += b"_Nzz21 boxes bench".ljust(base - 32, b"\xff")
rom = bytearray((i * 31 + (i >> 9)) & 0xFF for i in range(65536))
rom[0:2] = struct.pack("<H", 8)
open(f"{folder}/full.dat", "wb").write(header + rom)
PY

cat > "$work/stop.sh" <<EOF2
for pid_file in $work/*.pid; do
  [ -f "\$pid_file" ] || continue
  pid=\$(cat "\$pid_file"); rm -f "\$pid_file"
  kill "\$pid" 2>/dev/null || true
  while kill -0 "\$pid" 2>/dev/null; do sleep 0.01; done
done
EOF2
cat > "$work/start.sh" <<EOF2
bash $work/stop.sh
for box in A B C D; do
  rm -f $work/chip\$box.bin $work/\$box.sock
  $bin/voxbox --socket $work/\$box.sock --serial BOX-\$box --chip _Nzz21 \
    --chip-file $work/chip\$box.bin --report-us 1000 >/dev/null 2>&1 &
  echo \$! > $work/\$box.pid
done
for box in A B C D; do
  for _ in \$(seq 100); do [ -S $work/\$box.sock ] && break; sleep 0.02; done
done
EOF2
# Program then Verify on each named box, all boxes at once; fails when a Program fails. Verify
# reads the whole chip whatever it finds; its verdict on this synthetic image (one mismatch,
# with one box as with four) is not what is measured.
cat > "$work/burn.sh" <<EOF2
pids=()
for box in "\$@"; do
  ( $bin/voxwriter --box BOX-\$box Program $work/full.dat _Nzz21 >/dev/null &&
    { $bin/voxwriter --box BOX-\$box Verify $work/full.dat _Nzz21 >/dev/null; true; } ) &
  pids+=(\$!)
done
for pid in "\${pids[@]}"; do wait "\$pid"; done
EOF2

export VOXBOX_SOCKET=$work/A.sock:$work/B.sock:$work/C.sock:$work/D.sock
hyperfine --runs "$runs" --style basic --prepare "bash $work/start.sh" \
  --export-json "$work/boxes.json" \
  -n "one box" "bash $work/burn.sh A" \
  -n "four boxes" "bash $work/burn.sh A B C D"
python3 - "$work/boxes.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
one, four = results[0]["mean"], results[1]["mean"]
print(f"Program+Verify 64 KB: one box {one:.3f} s, four boxes {four:.3f} s = {four / one:.3f} x")
PY

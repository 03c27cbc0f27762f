#!/usr/bin/env bash
# qv7gen name lookup: whole-process time (hyperfine) of a script with 100,000 constants, each
# defined from the one before (so every definition looks a name up), and of one with 20,000
# silences, each placed in a group by name. Names are written in another case where they are
# used, as lookups ignore case.
# Usage: compiler/bench/names_bench.sh [path/to/qv7gen] [runs]   (default build/kit/bin/qv7gen, 10)
set -euo pipefail
qv7gen=$(realpath "${1:-build/kit/bin/qv7gen}")
runs=${2:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  echo ".Define C0 = 1"
  for ((i = 1; i < 100000; i++)); do echo ".Define C$i = c$((i - 1)) + 1"; done
  echo ".Global \$Offset = c99999"
} > "$work/constants.txt"
{
  for ((i = 0; i < 20000; i++)); do echo ".Silence V$i = 10"; done
  for ((i = 0; i < 20000; i++)); do echo ".Section[1] \$Groups = v$i (8000) :0"; done
} > "$work/voices.txt"

"$qv7gen" "$work/constants.txt" "$work/c.qv7" > /dev/null
"$qv7gen" "$work/voices.txt" "$work/v.qv7" > /dev/null
hyperfine -N --warmup 1 --runs "$runs" \
  "$qv7gen $work/constants.txt $work/c.qv7" \
  "$qv7gen $work/voices.txt $work/v.qv7"

#!/usr/bin/env bash
# Start-up time with an emulated writer box at its default re-enumeration delay (and report time):
#   1. `Update110 version nonwait`, the firmware check the workbench runs at every start;
#   2. the workbench from its start to its main window on a virtual screen (Xvfb), with the
#      box's firmware current, so both start-up checks pass.
#
#   updater/bench/startup.sh [build-dir] [runs]
#
# Needs hyperfine and Xvfb (scripts/setup.sh installs them) and xdotool (apt-get install xdotool).
set -euo pipefail
for tool in hyperfine Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "startup.sh needs $tool" >&2; exit 1; }
done
build=$(realpath "${1:-build}")
runs=${2:-10}
kit=$build/kit
work=$(mktemp -d)
box_pid=
xvfb_pid=
cleanup() {
  [ -n "$box_pid" ] && kill "$box_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

update=$(ls "$kit"/bin/Update[0-9]* | head -n 1)
"$kit/bin/voxbox" --socket "$work/box.sock" --chip _Nzz21 --chip-file "$work/chip.bin" \
  >/dev/null 2>&1 &
box_pid=$!
for _ in $(seq 250); do [ -S "$work/box.sock" ] && break; sleep 0.02; done
export VOXBOX_SOCKET=$work/box.sock

echo "== $(basename "$update") version nonwait (box at its default delays)"
"$update" version nonwait >/dev/null || { echo "the firmware check fails" >&2; exit 1; }
hyperfine --warmup 1 --runs "$runs" "'$update' version nonwait"

echo "== workbench start to main window (Xvfb)"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 250); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.02; done
# The user's per-user files go to a scratch home, so the run touches nothing of the user's.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Looks every 20 ms (xdotool's own --sync can fail when the start-up window goes as it looks).
cat > "$work/main_window.sh" <<EOF2
"$kit/Velmora_Sound_Compiler" >/dev/null 2>&1 &
pid=\$!
status=1
for _ in \$(seq 1500); do
  if xdotool search --onlyvisible --name "^Velmora Zared Ivavudov" >/dev/null 2>&1; then
    status=0
    break
  fi
  sleep 0.02
done
kill \$pid 2>/dev/null
wait \$pid 2>/dev/null
exit \$status
EOF2
hyperfine --warmup 1 --runs "$runs" "bash '$work/main_window.sh'"

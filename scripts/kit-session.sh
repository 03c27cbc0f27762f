#!/usr/bin/env bash
# Runs the workbench of a built or installed program folder (default build/kit) as a user does:
#   kit-session.sh [KIT_FOLDER [PROJECT.vvp]]   (further arguments go to the workbench)
#
# With a writer box on USB (a hidraw device 04D8:FB17) the tools use the box. Without one,
# the box emulator bin/voxbox stands in: it holds a blank chip of the first device of
# setup.ini, kept in a file of the user's (so a chip programmed today verifies tomorrow), and
# is stopped when the workbench ends.
#
# Environment: KIT_CHIP_DIR  where the emulated chips are kept
#                            (default ${XDG_DATA_HOME:-~/.local/share}/velmora-kit)
#              KIT_USE_EMULATOR=1  use the emulator even when a box is attached
set -euo pipefail

kit=${1:-build/kit}
if [ $# -gt 0 ]; then shift; fi
kit=$(cd "$kit" && pwd)
workbench="$kit/Velmora_Sound_Compiler"
if [ ! -x "$workbench" ]; then
  echo "No workbench in $kit: build the kit first (scripts/run.sh does)." >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<EOF
No display to show the workbench on. On a machine without one, run it in a virtual screen:

    xvfb-run -a -s "-screen 0 1280x1024x24" $0 $kit

and look at it with a VNC viewer (x11vnc) or take screenshots (import -window root shot.png).
EOF
  exit 1
fi

box_attached() {
  local uevent
  for uevent in /sys/class/hidraw/hidraw*/device/uevent; do
    [ -r "$uevent" ] || continue
    # HID_ID=<bus>:<vendor>:<product>, each in upper-case hexadecimal
    if grep -qi '^HID_ID=[0-9A-F]*:000004D8:0000FB17$' "$uevent"; then
      return 0
    fi
  done
  return 1
}

# The chip family code of the first device section (Z0..Z9 with a Symbol) of setup.ini.
first_device_family() {
  local section
  for section in Z0 Z1 Z2 Z3 Z4 Z5 Z6 Z7 Z8 Z9; do
    if tr -d '\r' < "$kit/setup.ini" |
        awk -v want="[$section]" 'tolower($0) == tolower(want) { inside = 1; next }
                                  /^\[/ { inside = 0 }
                                  inside && tolower($0) ~ /^symbol *=/ { found = 1 }
                                  END { exit !found }'; then
      case $section in
        Z1) echo _Nzz10 ;; Z2) echo _Nzz21 ;; Z3) echo _Nzz42 ;; Z4) echo _Nzz85 ;;
        Z6) echo _Nzz341 ;; *) continue ;;
      esac
      return 0
    fi
  done
  return 1
}

if box_attached && [ "${KIT_USE_EMULATOR:-0}" != 1 ]; then
  echo "Writer box found on USB; the workbench uses it."
  unset VOXBOX_SOCKET
  exec "$workbench" "$@"
fi

family=$(first_device_family) || {
  echo "setup.ini of $kit names no device the writer knows; cannot emulate a chip." >&2
  exit 1
}
chip_dir=${KIT_CHIP_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/velmora-kit}
mkdir -p "$chip_dir"
session_dir=$(mktemp -d "${XDG_RUNTIME_DIR:-/tmp}/velmora-kit.XXXXXX")
socket="$session_dir/voxbox.sock"

"$kit/bin/voxbox" --socket "$socket" --chip "$family" \
  --chip-file "$chip_dir/chip$family.bin" --firmware-file "$chip_dir/box-firmware.bin" \
  > "$session_dir/voxbox.log" 2>&1 &
voxbox_pid=$!
stop_voxbox() {
  kill "$voxbox_pid" 2>/dev/null && wait "$voxbox_pid" 2>/dev/null || true
  rm -rf "$session_dir"
}
trap stop_voxbox EXIT
trap 'exit 130' INT TERM

for _ in $(seq 50); do
  [ -S "$socket" ] && break
  if ! kill -0 "$voxbox_pid" 2>/dev/null; then
    echo "The box emulator did not start:" >&2
    cat "$session_dir/voxbox.log" >&2
    exit 1
  fi
  sleep 0.1
done

echo "No writer box on USB: emulated box with a ${family} chip kept in $chip_dir/chip$family.bin"
VOXBOX_SOCKET=$socket "$workbench" "$@"

#!/bin/sh
# The cases the test guest runs (run_guest.sh starts it as root over the host's tree): writer
# boxes as kernel HID devices (voxbox --uhid) that voxwriter and Update reach through hidapi and
# hidraw as they reach a real box, then the kit's udev rule and a user without root. Each case
# adds "ok NAME" or "FAIL NAME: why" to $RESULTS/summary; "done" ends a run that got through.
# Environment: KIT_BIN (the kit's bin/), GUEST_IMAGE (the guest_image program), UDEV_RULE (the
# kit's generated rule), RESULTS (the results folder).
set -u
work=/tmp/work
summary=$RESULTS/summary
: > "$summary"
mkdir -p "$work" && cd "$work" || exit 1
export XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset VOXBOX_SOCKET
writer=$KIT_BIN/voxwriter
update=$(ls "$KIT_BIN"/Update* | head -1)
user=nobody

ok() {
  echo "ok $1" >> "$summary"
  echo "== ok $1 ($(cut -d' ' -f1 /proc/uptime) s)"
}
failed() {
  echo "FAIL $1: $2" >> "$summary"
  echo "== FAIL $1: $2"
}
# check NAME CONDITION...: ok when the condition (a command) holds, else FAIL with the reason in $why.
check() {
  name=$1
  shift
  if "$@"; then ok "$name"; else failed "$name" "$why"; fi
}

# The hidraw node of the box with serial number $1; fails when there is none.
node_of() {
  for uevent in /sys/class/hidraw/hidraw*/device/uevent; do
    if [ -f "$uevent" ] && grep -qx "HID_UNIQ=$1" "$uevent"; then
      name=${uevent%/device/uevent}
      echo "/dev/${name##*/}"
      return 0
    fi
  done
  return 1
}
# wait_box SERIAL [gone]: waits up to 20 s for the box's node to be there (or to be gone).
wait_box() {
  tries=0
  while [ $tries -lt 200 ]; do
    if node=$(node_of "$1") && [ -e "$node" ]; then
      [ "${2:-}" = gone ] || return 0
    elif [ "${2:-}" = gone ]; then
      return 0
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
  return 1
}
# start_box SERIAL OPTIONS...: a box on /dev/uhid, up once its node is there. It runs before the
# tools: the kernel's queue of the host's reports to it is short.
start_box() {
  serial=$1
  shift
  nice -n -10 "$KIT_BIN/voxbox" --uhid --serial "$serial" "$@" > "box-$serial.log" 2>&1 &
  echo $! > "box-$serial.pid"
  wait_box "$serial" || { echo "box $serial did not come up:"; cat "box-$serial.log"; return 1; }
}
stop_box() {
  pid=$(cat "box-$1.pid")
  kill "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  wait_box "$1" gone
}
# tool NAME COMMAND...: runs COMMAND with a time bound, its output in NAME.out; $code is its exit
# code as the tool means it (negative codes back from 8 bits).
tool() {
  name=$1
  shift
  timeout 120 "$@" < /dev/null > "$name.out" 2>&1
  code=$?
  [ $code -gt 127 ] && [ $code -ne 124 ] && code=$((code - 256))
  echo "-- $name: exit $code"
  cat "$name.out"
  why="exit $code"
}
# exits NAME CODE [TEXT]: the run exited with CODE and said TEXT.
exits() {
  [ "$code" -eq "$2" ] || { why="exit $code, expected $2"; return 1; }
  [ $# -lt 3 ] || grep -qF -- "$3" "$1.out" || { why="no \"$3\" in its output"; return 1; }
}
same_bytes() {
  cmp -n 4096 "$1" "$2" || { why="$1 differs from $2"; return 1; }
}
as_user="setpriv --reuid=$user --regid=nogroup --clear-groups env -u XDG_RUNTIME_DIR"

"$GUEST_IMAGE" "$work" || failed images "guest_image wrote no images"

# One box: listed, then blank-checked, programmed and verified; the chip holds the image.
if start_box BOX-A --chip _Nzz21 --chip-file "$work/a.bin"; then
  tool boxes "$writer" Boxes
  check boxes exits boxes 0 "Box BOX-A  firmware 01.10  chip "
  tool blank "$writer" Blank
  check blank exits blank 0
  tool program "$writer" Program image-a.dat
  check program exits program 0
  tool verify "$writer" Verify image-a.dat
  check verify exits verify 0
  check chip-holds-image same_bytes a.bin rom-a.bin
else
  failed boxes "no box came up on /dev/uhid"
fi

# Two boxes: no guess without --box; the box named is programmed, the other left as it was.
if start_box BOX-B --chip _Nzz21 --chip-file "$work/b.bin"; then
  cp a.bin a-before.bin
  tool several-boxes "$writer" Blank
  check several-boxes-refused exits several-boxes -4 "Several writer boxes are attached (BOX-"
  tool box-option "$writer" --box box-b Program image-b.dat
  check box-option-programs-named-box exits box-option 0
  check named-box-holds-image same_bytes b.bin rom-b.bin
  check other-box-untouched same_bytes a.bin a-before.bin
  stop_box BOX-B
else
  failed several-boxes "the second box did not come up"
fi
stop_box BOX-A

# Update: the version check of an old box, the download (the box leaves the bus and comes back
# twice), and the version it then reports.
if start_box BOX-U --chip none --app-version 01.05; then
  tool update-old "$update" version nonwait
  check update-version-check exits update-old -7 "On-Board Version is V01.05"
  tool update-download "$update" update nonwait
  check update-download exits update-download 0
  tool update-new "$update" version nonwait
  check update-version-after exits update-new 0 "On-Board Version is V01.10,Update Version is V01.10"
  stop_box BOX-U
else
  failed update-version-check "the box did not come up"
fi

# A box that goes in the middle of a transfer: the kernel takes its device away.
if start_box BOX-V --chip _Nzz21 --chip-file "$work/v.bin" --fault-unplug app:0x16@20; then
  tool vanish "$writer" Program image-a.dat
  check vanished-box exits vanish -6 "The writer box vanished (unplugged, or taken over by another program) while "
  stop_box BOX-V
else
  failed vanished-box "the box did not come up"
fi

# A box that stops answering: hidraw's reads time out.
if start_box BOX-S --chip _Nzz21 --chip-file "$work/s.bin" --fault-no-reply app:0x15@30; then
  tool silent "$writer" Blank
  check silent-box exits silent -6 "The writer box stopped answering while blank-checking"
  stop_box BOX-S
else
  failed silent-box "the box did not come up"
fi

# The udev rule. A stand-in for the seat manager (logind, not in the guest) gives the nodes that
# carry the tag "uaccess" to the seat's user, here $user; the host's own rules are read as well.
mkdir -p /run/udev/rules.d
echo "SUBSYSTEM==\"hidraw\", TAG==\"uaccess\", OWNER=\"$user\"" > /run/udev/rules.d/99-guest-seat.rules
if /lib/systemd/systemd-udevd --daemon > udevd.log 2>&1 && start_box BOX-P --chip _Nzz21 --chip-file "$work/p.bin"; then
  udevadm settle -t 20
  node=$(node_of BOX-P)
  ls -l "$node"
  tool no-rule $as_user "$writer" Blank
  check user-without-rule-gets-hint exits no-rule -4 "The writer box is connected but this user may not open it."

  # udevadm test prints the tags the rules give: "uaccess" only once the kit's rule is there.
  tool udevadm-without udevadm test "/sys/class/hidraw/${node##*/}"
  cp "$UDEV_RULE" /run/udev/rules.d/70-voxbox.rules
  udevadm control --reload
  tool udevadm-with udevadm test "/sys/class/hidraw/${node##*/}"
  rule_matches() {
    why="udevadm test shows no uaccess tag from the kit's rule"
    ! grep -q "^TAGS=.*:uaccess:" udevadm-without.out &&
      grep -q "Reading rules file: /run/udev/rules.d/70-voxbox.rules" udevadm-with.out &&
      grep -q "^TAGS=.*:uaccess:" udevadm-with.out
  }
  check udev-rule-matches rule_matches
  udevadm trigger --action=add "/sys/class/hidraw/${node##*/}"
  udevadm settle -t 20
  ls -l "$node"
  owned() { [ "$(stat -c %U "$node")" = "$user" ] || { why="$node is not $user's"; return 1; }; }
  check udev-rule-gives-access owned
  tool with-rule $as_user "$writer" Blank
  check user-with-rule-opens-box exits with-rule 0
  stop_box BOX-P
  # Each switch of the update brings a new node, which udev gives the user a moment later.
  if start_box BOX-Q --chip none --app-version 01.05; then
    udevadm settle -t 20
    tool user-update $as_user "$update" update nonwait
    check user-with-rule-updates exits user-update 0
    stop_box BOX-Q
  else
    failed user-with-rule-updates "the box did not come up"
  fi

  # Two users, one box: the run that holds the box's node writes; the other user's run stops at
  # its connect failure, having sent nothing.
  if start_box BOX-L --chip _Nzz21 --chip-file "$work/l.bin" --report-us 2000; then
    udevadm settle -t 20
    # The writer opens its image for writing too: the user's own copy.
    mkdir -p /tmp/user
    cp image-a.dat /tmp/user/
    chown -R "$user" /tmp/user
    $as_user "$writer" Program /tmp/user/image-a.dat < /dev/null > holder.out 2>&1 &
    holder=$!
    tries=0
    while ! grep -q "FLOCK .* $holder " /proc/locks && [ $tries -lt 300 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    tool second-user "$writer" Blank
    wait "$holder"
    holder_code=$?
    echo "-- holder: exit $holder_code"
    cat holder.out
    check second-user-stops exits second-user -4 "is in use by process $holder (voxwriter); nothing was sent to it."
    holder_wrote() {
      [ "$holder_code" -eq 0 ] || { why="the holder's run exited $holder_code"; return 1; }
      same_bytes l.bin rom-a.bin
    }
    check holder-writes holder_wrote
    stop_box BOX-L
  else
    failed second-user-stops "the box did not come up"
  fi
else
  cat udevd.log
  failed udev-rule-matches "systemd-udevd or the box did not start"
fi

cp box-*.log "$RESULTS/"
echo "-- kernel messages of the HID devices"
dmesg | grep -i -E "hid|uhid" | tail -40
echo done >> "$summary"

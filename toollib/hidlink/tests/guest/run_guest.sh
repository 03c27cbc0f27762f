#!/bin/sh
# Boots the test guest and runs the cases in it:
#   run_guest.sh GUEST_DIR CASES_SCRIPT [NAME=VALUE...]
# GUEST_DIR holds what make_initramfs.sh made; the NAME=VALUE pairs reach the cases script as
# its environment. The guest is a Debian kernel under qemu (software emulation unless
# KIT_GUEST_ACCEL names another accelerator) with the host's root read-only over 9p and a fresh
# results folder, writable, in GUEST_DIR. Exits 0 only when the guest ran every case and none
# failed; a machine that cannot run the guest fails the test, saying why.
set -u
guest=$1
cases=$2
shift 2
limit=${KIT_GUEST_SECONDS:-360}
accel=${KIT_GUEST_ACCEL:-tcg}

cannot_run() {
  echo "hid guest: this machine cannot run the test guest: $1"
  echo "hid guest: scripts/setup.sh installs what it needs (qemu-system-x86, linux-image-amd64, busybox-static)"
  exit 1
}

[ ! -f "$guest/unavailable" ] || cannot_run "$(cat "$guest/unavailable")"
[ -f "$guest/initramfs.cpio" ] && [ -f "$guest/kernel" ] || cannot_run "no initramfs in $guest (build the kit first)"
kernel=$(cat "$guest/kernel")
[ -r "$kernel" ] || cannot_run "the kernel $kernel cannot be read"
qemu=$(command -v qemu-system-x86_64) || cannot_run "no qemu-system-x86_64"

run=$guest/run
rm -rf "$run"
mkdir -p "$run"
{
  for pair in "$@"; do
    printf "export %s='%s'\n" "${pair%%=*}" "${pair#*=}"
  done
  printf "export RESULTS=/tmp/results\n"
  printf "exec /bin/sh '%s' > /tmp/results/cases.log 2>&1\n" "$cases"
} > "$run/start.sh"

started=$(date +%s)
timeout -k 5 "$limit" "$qemu" -accel "$accel" -m 768 -smp 2 -nodefaults -no-user-config \
  -display none -no-reboot -serial "file:$run/console.log" \
  -kernel "$kernel" -initrd "$guest/initramfs.cpio" \
  -append "console=ttyS0 panic=-1 quiet loglevel=4" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$run,mount_tag=results,security_model=none"
status=$?
echo "hid guest: qemu ran $(( $(date +%s) - started )) s (limit $limit s, accelerator $accel)"

show() {
  [ -f "$1" ] || return 0
  echo "---- $2"
  cat "$1"
}
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  show "$run/console.log" "console"
  show "$run/cases.log" "cases"
  echo "hid guest: FAILED: the guest did not finish within $limit s"
  exit 1
fi
if [ $status -ne 0 ]; then
  show "$run/console.log" "console"
  cannot_run "qemu ended with status $status"
fi
show "$run/summary" "summary"
if [ ! -f "$run/summary" ] || ! grep -qx "done" "$run/summary" || grep -q "^FAIL" "$run/summary"; then
  show "$run/console.log" "console"
  show "$run/cases.log" "cases"
  echo "hid guest: FAILED"
  exit 1
fi
echo "hid guest: all cases passed"

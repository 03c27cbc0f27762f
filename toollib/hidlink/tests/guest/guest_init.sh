#!/bin/busybox sh
# The test guest's first process (the initramfs's /init): loads the modules, mounts the host's
# root read-only (9p tag hostroot) with a fresh /tmp and /run, mounts the results folder (9p tag
# results, writable) at /tmp/results, makes the host's tree the root (a chroot would make udevadm
# ignore its requests), runs /tmp/results/start.sh there and powers off. Everything it says goes
# to the serial console.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for module in $(cat /modules/order); do
  insmod "/modules/$module" || echo "guest: cannot load $module"
done

# The host's files do not change while the guest runs, so the guest may cache them.
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose,ro hostroot /host &&
  mount -t tmpfs -o mode=1777 tmp /host/tmp &&
  mount -t tmpfs -o mode=755 run /host/run &&
  mkdir /host/tmp/results &&
  mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results /host/tmp/results &&
  mount -t proc proc /host/proc &&
  mount -t sysfs sysfs /host/sys &&
  mount -o bind /dev /host/dev; then
  echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s"
  exec switch_root /host /bin/sh -c \
    '/bin/sh /tmp/results/start.sh; sync; echo o > /proc/sysrq-trigger; sleep 60'
fi
echo "guest: cannot mount the host's root or the results folder"
poweroff -f

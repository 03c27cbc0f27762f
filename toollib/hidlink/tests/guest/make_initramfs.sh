#!/bin/sh
# Makes the test guest's initramfs from the installed Debian kernel and busybox-static:
#   make_initramfs.sh OUTPUT_DIR INIT_SCRIPT
# writes OUTPUT_DIR/initramfs.cpio (busybox, INIT_SCRIPT as /init, the kernel modules the guest
# needs in the order they load) and OUTPUT_DIR/kernel (the path of the kernel they belong to).
# When the machine lacks the kernel or busybox-static it writes OUTPUT_DIR/unavailable with the
# reason instead, and the guest test fails with it.
set -eu
out=$1
init_script=$2
mkdir -p "$out"
rm -f "$out/unavailable" "$out/initramfs.cpio" "$out/kernel"

unavailable() {
  echo "$1" > "$out/unavailable"
  echo "hidguest: $1" >&2
  exit 0
}

busybox=/bin/busybox
if [ ! -x "$busybox" ] || ldd "$busybox" > /dev/null 2>&1; then
  unavailable "no static busybox at $busybox (install busybox-static)"
fi

# The newest kernel whose modules are installed.
kernel=""
version=""
for candidate in $(ls /boot/vmlinuz-* 2> /dev/null | sort -V); do
  v=${candidate#/boot/vmlinuz-}
  if [ -f "/lib/modules/$v/modules.dep" ]; then
    kernel=$candidate
    version=$v
  fi
done
[ -n "$kernel" ] || unavailable "no kernel with its modules in /boot and /lib/modules (install linux-image-amd64)"
[ -r "$kernel" ] || unavailable "the kernel $kernel cannot be read"

modules=/lib/modules/$version
# uhid and hidraw (in hid) for the box, hid-generic to bind it, virtio and 9p for the host's root.
wanted="uhid hid-generic virtio_pci 9pnet_virtio 9p"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/bin" "$stage/modules" "$stage/proc" "$stage/sys" "$stage/dev" "$stage/host"
cp "$busybox" "$stage/bin/busybox"
cp "$init_script" "$stage/init"
chmod 755 "$stage/init" "$stage/bin/busybox"

# Each module after the modules it needs (modules.dep lists those in reverse load order).
order=$(awk -v wanted="$wanted" '
  function base(path,   name) {
    name = path; sub(/.*\//, "", name); sub(/\.ko(\.[a-z]+)?$/, "", name); gsub(/-/, "_", name)
    return name
  }
  function add(name,   n, parts, i) {
    if (name in added || !(name in path)) return
    added[name] = 1
    n = split(deps[name], parts, " ")
    for (i = n; i >= 1; i--) add(base(parts[i]))
    print path[name]
  }
  {
    file = $1; sub(/:$/, "", file)
    name = base(file)
    path[name] = file
    deps[name] = ""
    for (i = 2; i <= NF; i++) deps[name] = deps[name] " " $i
  }
  END {
    n = split(wanted, list, " ")
    for (i = 1; i <= n; i++) { w = list[i]; gsub(/-/, "_", w); if (!(w in path)) print "MISSING " w; add(w) }
  }' "$modules/modules.dep")
case $order in
  *MISSING*) unavailable "the kernel $version lacks a module the guest needs: $(echo "$order" | grep MISSING)" ;;
esac

: > "$stage/modules/order"
for file in $order; do
  name=$(basename "$file")
  case $name in
    *.ko) cp "$modules/$file" "$stage/modules/$name" ;;
    *.ko.xz) name=${name%.xz}; xz -dc "$modules/$file" > "$stage/modules/$name" ;;
    *.ko.zst) name=${name%.zst}; zstd -qdc "$modules/$file" > "$stage/modules/$name" ;;
    *) unavailable "cannot unpack the module $file" ;;
  esac
  echo "$name" >> "$stage/modules/order"
done

(cd "$stage" && find . | LC_ALL=C sort | "$busybox" cpio -o -H newc 2> /dev/null) > "$out/initramfs.cpio.new"
mv "$out/initramfs.cpio.new" "$out/initramfs.cpio"
echo "$kernel" > "$out/kernel"

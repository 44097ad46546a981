#!/bin/busybox sh
# /init of the end-to-end test machine's initramfs (busybox alone). Mounts the host's root read-only and the results
# share over virtio 9p, gives the host root fresh /dev, /proc, /sys, /run and /tmp, runs the checks in it (chrooted,
# or with it made the root by switch_root for e2e.root=switch) and powers off. Every line it prints goes to the
# serial console, which the host keeps.
/bin/busybox mkdir -p /bin /sbin /proc /sys /dev /host
/bin/busybox --install -s /bin
export PATH=/bin

say() { echo "e2e-init: $*"; }
halt() { say "$*"; sync; poweroff -f; }

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev

# The virtio and 9p modules, in the order modprobe gave on the host.
while read -r module; do
  insmod "/modules/$module" || halt "cannot load $module"
done < /modules/order

checks=""
build=""
root=chroot
for word in $(cat /proc/cmdline); do
  case "$word" in
    e2e.checks=*) checks="${word#e2e.checks=}" ;;
    e2e.build=*) build="${word#e2e.build=}" ;;
    e2e.root=*) root="${word#e2e.root=}" ;;
  esac
done
[ -n "$checks" ] || halt "no e2e.checks= on the kernel command line"

mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot /host || halt "cannot mount the host root"
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t devtmpfs devtmpfs /host/dev
mkdir -p /host/dev/pts /host/dev/shm 2>/dev/null
ln -sf /proc/self/fd /host/dev/fd
mount -t devpts devpts /host/dev/pts
mount -t tmpfs tmpfs /host/dev/shm
mount -t tmpfs -o mode=755 tmpfs /host/run
mount -t tmpfs -o mode=1777 tmpfs /host/tmp
mkdir -p /host/tmp/e2e-results
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results /host/tmp/e2e-results || halt "cannot mount the results share"

say "booted $(cut -d' ' -f1 /proc/uptime) s"
if [ "$root" = switch ]; then
  # The host root becomes the root of process 1 itself: systemd's tools take a chroot for an offline system and
  # ignore requests there. The checks end by powering off with the host's static busybox.
  exec switch_root /host /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 \
    /bin/bash -c '/bin/bash "$@"; echo "e2e-init: checks ended with $?"; sync; umount /tmp/e2e-results
      echo "e2e-init: powering off"; sync; /bin/busybox poweroff -f' init "$checks" "$build" /tmp/e2e-results
fi
chroot /host /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin LANG=C.UTF-8 \
  /bin/bash "$checks" "$build" /tmp/e2e-results
say "checks ended with $?"
sync
umount /host/tmp/e2e-results
halt "powering off"

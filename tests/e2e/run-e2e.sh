#!/usr/bin/env bash
# `make e2e`: the camera extension against the real v4l2loopback driver and real clients, in a virtual machine.
# Boots Debian's own kernel (the one dkms built v4l2loopback for; never the running kernel, which build machines
# cannot load modules into anyway) under QEMU with TCG, with an initramfs of its own that mounts this machine's root
# read-only over virtio 9p and runs guest-checks.sh there. Usage: run-e2e.sh <build dir> [<guest checks script>]
# (guest-app.sh: the whole application, `make e2e-app`). Exits non-zero when a check fails or the machine does not
# come up.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-e2e.sh <build dir> [<guest checks script>]}" && pwd)
checks=$here/guest-checks.sh
[[ -n ${2:-} ]] && checks=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
[[ -f $checks ]] || { echo "e2e: no checks script $checks" >&2; exit 1; }
# Stated limits, in seconds of this machine's time.
BOOT_LIMIT=${E2E_BOOT_LIMIT:-120}   # from starting QEMU to the guest's "booted" line
RUN_LIMIT=${E2E_RUN_LIMIT:-720}     # from starting QEMU to its exit

fail() {
  echo "e2e: $*" >&2
  exit 1
}

# The guest mounts fresh /tmp and /run over the host's, so nothing it runs may live there.
case "$here/ $build/" in
  /tmp/* | /run/* | *" /tmp/"* | *" /run/"*) fail "the source and build trees must not be under /tmp or /run" ;;
esac
for program in qemu-system-x86_64 busybox modprobe cpio ffmpeg v4l2-ctl gst-launch-1.0 gst-inspect-1.0; do
  command -v "$program" >/dev/null || fail "$program is missing (bash scripts/install-deps.sh e2e installs it)"
done
for program in com.wexton.Vidlark.CameraExtension e2e_probe; do
  [[ -x $build/bin/$program ]] || fail "$build/bin/$program is not built"
done
# What a run leaves (the console, the results share): build/e2e, build/e2e-app for the application's phase.
work=$build/e2e
if [[ $(basename "$checks") == guest-app.sh ]]; then
  work=$build/e2e-app
  # The whole application on a desktop of its own: X, udev, a systemd user manager, the accessibility bus.
  for program in Xvfb xdotool import dbus-daemon udevadm systemctl /lib/systemd/systemd /lib/systemd/systemd-udevd \
    /usr/libexec/at-spi-bus-launcher; do
    command -v "$program" >/dev/null || fail "$program is missing (bash scripts/install-deps.sh e2e installs it)"
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (bash scripts/install-deps.sh e2e installs it)"
  [[ -x $build/bin/Vidlark ]] || fail "$build/bin/Vidlark is not built"
fi

console=$work/console.log
results=$work/results
# Two runs of one phase on one build tree would remove each other's results; the second is refused.
exec 9>"$work.lock"
flock -n 9 || fail "another run of this phase uses $work; wait for it to end"

# The kernel v4l2loopback was built for by dkms, with its image in /boot.
kernel=""
for module in /lib/modules/*/updates/dkms/v4l2loopback.ko*; do
  [[ -e $module ]] || continue
  version=${module#/lib/modules/}
  version=${version%%/*}
  if [[ -e /boot/vmlinuz-$version ]]; then
    kernel=$(printf '%s\n%s\n' "$kernel" "$version" | sed '/^$/d' | sort -V | tail -n 1)
  fi
done
[[ -n $kernel ]] || fail "no v4l2loopback module built by dkms for a kernel in /boot (install v4l2loopback-dkms and linux-image-amd64 with linux-headers-amd64)"
echo "e2e: kernel $kernel, $(dpkg-query -W -f='${Package} ${Version}' v4l2loopback-dkms 2>/dev/null || true)"

rm -rf "$work"
mkdir -p "$work/initramfs/modules" "$results"
chmod 777 "$results"

# The initramfs: static busybox, the modules that reach the host's root, and the init script.
initramfs=$work/initramfs
cp "$(command -v busybox)" "$initramfs/busybox"
[[ $(ldd "$initramfs/busybox" 2>&1 || true) == *"not a dynamic executable"* ]] ||
  fail "busybox is not the static one (install busybox-static)"
mkdir -p "$initramfs/bin"
mv "$initramfs/busybox" "$initramfs/bin/busybox"
cp "$here/guest-init.sh" "$initramfs/init"
: >"$initramfs/modules/order"
while read -r verb path _; do
  [[ $verb == insmod ]] || continue
  name=$(basename "$path")
  grep -qx "$name" "$initramfs/modules/order" && continue
  case "$path" in
    *.ko) cp "$path" "$initramfs/modules/$name" ;;
    *.ko.xz) name=${name%.xz}; xz -dc "$path" >"$initramfs/modules/$name" ;;
    *.ko.zst) name=${name%.zst}; zstd -qdc "$path" >"$initramfs/modules/$name" ;;
    *) fail "cannot unpack $path" ;;
  esac
  echo "$name" >>"$initramfs/modules/order"
done < <(for module in virtio_pci 9pnet_virtio 9p; do modprobe -S "$kernel" --show-depends "$module"; done)
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.cpio.gz"

# GStreamer's plugin registry, made here: building it inside the emulated machine takes minutes.
GST_REGISTRY=$work/gst-registry.bin gst-inspect-1.0 >/dev/null 2>&1 || true

cpu=${E2E_CPU:-max}
memory=${E2E_MEMORY:-2048}
# chroot: the checks run chrooted into the host root; switch: the host root becomes process 1's root (guest-init.sh).
root=${E2E_ROOT:-chroot}
accel=tcg,thread=multi
if [[ -w /dev/kvm ]]; then
  accel=kvm
  cpu=host
fi
echo "e2e: booting under ${accel%%,*} with -cpu $cpu (limit ${BOOT_LIMIT} s to boot, ${RUN_LIMIT} s in all)"
started=$(date +%s)
qemu-system-x86_64 -nodefaults -no-user-config -no-reboot -display none -monitor none \
  -machine q35 -accel "$accel" -cpu "$cpu" -smp 4 -m "$memory" \
  -kernel "/boot/vmlinuz-$kernel" -initrd "$work/initramfs.cpio.gz" \
  -append "console=ttyS0 panic=-1 quiet loglevel=4 e2e.checks=$checks e2e.build=$build e2e.root=$root" \
  -serial "file:$console" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$results,mount_tag=results,security_model=none" &
qemu=$!
cleanup() {
  kill "$qemu" 2>/dev/null || true
  [[ -n ${follower:-} ]] && kill "$follower" 2>/dev/null || true
}
trap cleanup EXIT
touch "$console"
tail -n +1 -f --pid="$qemu" "$console" &
follower=$!

booted=0
while kill -0 "$qemu" 2>/dev/null; do
  elapsed=$(($(date +%s) - started))
  if [[ $booted -eq 0 ]] && grep -q '^e2e-init: booted' "$console"; then
    booted=1
  fi
  if [[ $booted -eq 0 && $elapsed -ge $BOOT_LIMIT ]]; then
    echo "e2e: the guest did not boot within ${BOOT_LIMIT} s; the console's last lines:" >&2
    tail -n 40 "$console" >&2
    exit 1
  fi
  if [[ $elapsed -ge $RUN_LIMIT ]]; then
    echo "e2e: the guest did not finish within ${RUN_LIMIT} s; the console's last lines:" >&2
    tail -n 40 "$console" >&2
    exit 1
  fi
  sleep 1
done
wait "$qemu" || fail "QEMU failed (status $?); the console's last lines: $(tail -n 40 "$console")"
wait "$follower" 2>/dev/null || true
echo "e2e: the machine ran $(($(date +%s) - started)) s"
if [[ $booted -eq 0 ]]; then
  echo "e2e: the guest stopped before it booted; the console's last lines:" >&2
  tail -n 40 "$console" >&2
  exit 1
fi
summary=$(tail -n 1 "$results/summary" 2>/dev/null || true)
[[ -n $summary ]] || fail "the checks left no summary (they did not finish); see $console"
echo "$summary"
[[ $summary =~ ^[0-9]+\ passed,\ 0\ failed$ ]]

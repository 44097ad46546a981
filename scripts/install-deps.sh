#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the application need; with the argument "e2e", those the
# end-to-end test (`make e2e`) needs instead.
# Idempotent: only missing packages are installed; apt-get update runs once, and only when something is missing.
set -euo pipefail

PACKAGES=(
  # build, tests, benchmarks
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # widgets, drawing, text, HTTP, XML, JSON, D-Bus
  qt6-base-dev qt6-svg-dev libgl-dev
  # capture and playback; "bad" has the AV1 decoder (libaom) and the MPEG transport and program stream demuxers of
  # camcorder (.mts) and DVD (.mpg) files, "ugly" Windows Media (.wmv, .asf) and LPCM sound, libav H.264, H.265,
  # MPEG-2 video and AC-3 sound
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
  gstreamer1.0-libav gstreamer1.0-tools
  # pixel work
  libopencv-core-dev libopencv-imgproc-dev
  # BGRA to YUYV for the camera device
  libyuv-dev
  # update signatures
  libssl-dev
  # Unicode character properties
  libicu-dev
  # logging to the journal
  libsystemd-dev
  # fonts drawn into frames
  fonts-urw-base35 fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji
  # Chinese and Japanese text in the bar (a small fallback face; it has almost no Hangul)
  fonts-droid-fallback
  # Korean text in the bar: NanumGothic (fontconfig's first face for Hangul; 10 MB, against 56 MB for Noto CJK)
  fonts-nanum
  # test peers; ffmpeg writes test clips as cameras and downloads have them (stream offsets, B-frames)
  dbus ffmpeg
  # `make fuzz`: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the desktop smoke test and screenshots of the real windows
  xvfb xauth x11-utils imagemagick
  # the desktop entry's check
  desktop-file-utils
)

# The end-to-end test: a virtual machine booting Debian's kernel with v4l2loopback built for it, an initramfs of
# static busybox, and real camera clients.
E2E_PACKAGES=(
  qemu-system-x86 linux-image-amd64 linux-headers-amd64 v4l2loopback-dkms busybox-static cpio kmod
  v4l-utils ffmpeg
  # `make e2e-app`: the whole application on a desktop of its own (X, udev, a systemd user manager and its session
  # bus), driven through the accessibility tree
  xvfb x11-utils xdotool imagemagick udev systemd dbus-user-session at-spi2-core python3-pyatspi
)

case "${1:-}" in
  "") ;;
  e2e) PACKAGES=("${E2E_PACKAGES[@]}") ;;
  *)
    echo "usage: install-deps.sh [e2e]" >&2
    exit 2
    ;;
esac

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$pkg")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "install-deps: all ${#PACKAGES[@]} packages are present"
  exit 0
fi

SUDO=()
if [[ $(id -u) -ne 0 ]]; then
  SUDO=(sudo)
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

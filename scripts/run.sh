#!/usr/bin/env bash
# Starts the application from the build tree; until it is built, the nearest runnable program.
set -euo pipefail
build=${1:-build}

# The camera device needs pieces the build does not provide. Say what is missing and how to get it; start anyway,
# since everything but the virtual camera works without them.
module_present() {
  [[ -d /sys/module/v4l2loopback ]] && return 0
  local modinfo
  for modinfo in /sbin/modinfo /usr/sbin/modinfo; do
    if [[ -x $modinfo ]]; then
      "$modinfo" v4l2loopback >/dev/null 2>&1
      return
    fi
  done
  find "/lib/modules/$(uname -r)" -name 'v4l2loopback.ko*' -print -quit 2>/dev/null | grep -q .
}

check_camera_device() {
  local missing=0
  if [[ ! -x /usr/bin/pkexec ]]; then
    echo "run: pkexec is missing, so the camera device cannot be set up: sudo apt-get install pkexec"
    missing=1
  fi
  if ! module_present; then
    echo "run: the v4l2loopback kernel module is missing: sudo apt-get install v4l2loopback-dkms"
    missing=1
  fi
  local prefix helper
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
  helper="${prefix:-/usr/local}/libexec/vidlark/vidlark-camera-device-setup"
  if [[ ! -f "$helper" ]]; then
    echo "run: the camera device helper $helper is not installed: sudo cmake --install $build"
    missing=1
  fi
  if [[ $missing -ne 0 ]]; then
    echo "run: starting anyway; the Vidlark camera will not be available to other programs until then"
  fi
}

if [[ -x "$build/bin/Vidlark" ]]; then
  check_camera_device
  exec "$build/bin/Vidlark"
fi
if [[ -x "$build/bin/com.wexton.Vidlark.CameraExtension" ]]; then
  echo "run: the application is not built yet; starting the camera extension instead (Ctrl-C stops it)"
  exec "$build/bin/com.wexton.Vidlark.CameraExtension"
fi
echo "run: no runnable program is built yet"
exit 1

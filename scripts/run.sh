#!/usr/bin/env bash
# Starts the application from the build tree; until it is built, the nearest runnable program.
set -euo pipefail
build=${1:-build}
if [[ -x "$build/bin/Vidlark" ]]; then
  exec "$build/bin/Vidlark"
fi
if [[ -x "$build/bin/com.wexton.Vidlark.CameraExtension" ]]; then
  echo "run: the application is not built yet; starting the camera extension instead (Ctrl-C stops it)"
  exec "$build/bin/com.wexton.Vidlark.CameraExtension"
fi
echo "run: no runnable program is built yet"
exit 1

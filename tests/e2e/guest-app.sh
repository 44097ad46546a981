#!/usr/bin/env bash
# The whole application in the test machine (`make e2e-app`), run by guest-init.sh on the host's read-only root,
# made the root of process 1 (e2e.root=switch). A desktop of its own: udev, a systemd user manager with its session
# bus, Xvfb, and two webcams fed by gst-launch-1.0 ("Test Webcam" with the test pattern, the near miss "Vidlark Pro"
# with black). The application is started as a user starts it and driven through its windows' accessibility tree
# (app-driver.py: AT-SPI for finding and pressing, xdotool for clicks where the tree says the control is); frames
# are read from the "Vidlark" node with e2e_probe. Prints PASS/FAIL per check and ends with "N passed, N failed",
# also written to <results>/summary; on a failure it leaves a screenshot, the accessibility tree and the logs in
# <results>. Usage: guest-app.sh <build dir> <results dir>. Every wait has the limit written beside it; times are the
# guest's wall clock.
set -uo pipefail

build=$1
results=$2
here=$(cd "$(dirname "$0")" && pwd)
probe=$build/bin/e2e_probe
app=$build/bin/Vidlark
unit=com.wexton.Vidlark.CameraExtension.service
work=/tmp/e2e-app
mkdir -p "$work"
export HOME=/tmp/home XDG_RUNTIME_DIR=/run/user/0 DISPLAY=:1
export GST_REGISTRY=$build/e2e-app/gst-registry.bin GST_REGISTRY_UPDATE=no
mkdir -p "$HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
driver() { timeout 180 /usr/bin/python3 "$here/app-driver.py" "$@"; }

# shellcheck source=guest-common.sh
source "$here/guest-common.sh"
# Waits up to $1 s (in steps of $2 s) until the command after them succeeds.
wait_until() {
  local deadline
  deadline=$(calc "$EPOCHREALTIME + $1")
  local step=$2
  shift 2
  until "$@"; do
    holds "$EPOCHREALTIME > $deadline" && return 1
    sleep "$step"
  done
}
# Stops process $1 with SIGTERM, and with SIGKILL when it is still there after 5 s.
stop_pid() {
  [[ -n ${1:-} ]] || return 0
  kill -TERM "$1" 2>/dev/null || return 0
  wait_until 5 0.1 eval "! kill -0 $1 2>/dev/null" || kill -KILL "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

app_pid="" manager_pid="" xvfb_pid="" feeders=()
finish() {
  if [[ $failed -gt 0 ]]; then
    # The post-mortem: what the screen and the accessibility tree showed, and every log.
    [[ -n $xvfb_pid ]] && timeout 60 import -window root "$results/screen.png" 2>>"$work/import.err"
    [[ -n $app_pid ]] && driver tree >"$results/accessibility-tree.txt" 2>&1
    [[ -n $manager_pid ]] && timeout 30 systemctl --user status --no-pager "$unit" >"$work/unit-status.txt" 2>&1
    dmesg >"$work/dmesg.txt" 2>&1
  fi
  stop_pid "$app_pid"
  [[ -n $manager_pid ]] && timeout 30 systemctl --user stop "$unit" >/dev/null 2>&1
  stop_pid "$manager_pid"
  stop_pid "$xvfb_pid"
  for feeder in "${feeders[@]}"; do
    stop_pid "$feeder"
  done
  timeout 10 udevadm control --exit >/dev/null 2>&1
  rm -f "$work/pattern.yuyv"
  cp -r "$work" "$results/guest" 2>/dev/null
  say "$passed passed, $failed failed"
  echo "$passed passed, $failed failed" >"$results/summary"
  exit 0
}
# A failure after which nothing else can be checked.
give_up() {
  fail "$1" "$2"
  finish
}

# --- the machine: cgroups, udev, the driver ------------------------------------------------------------------------
# systemd's user manager keeps its units in cgroup v2 and needs a cgroup of its own to delegate from, as
# user@.service gives it on a booted system.
mount -t cgroup2 cgroup2 /sys/fs/cgroup || give_up "cgroup2 mounts" "mount failed"
mkdir -p /sys/fs/cgroup/user.slice/user-0.slice/user@0.service
# udev names the nodes' properties (ID_V4L_CAPABILITIES) that GStreamer's device listing reads.
/lib/systemd/systemd-udevd --daemon >"$work/udevd.log" 2>&1 || give_up "systemd-udevd starts" "$(cat "$work/udevd.log")"
if ! load_loopback; then
  give_up "v4l2loopback loads" "$(cat "$work/modprobe.err")"
fi
# Limit: 60 s for udev to handle the machine's devices.
timeout 60 udevadm trigger --action=add >/dev/null 2>&1
timeout 90 udevadm settle --timeout=60 || say "udev did not settle within 60 s"

camera=$(node_labelled Vidlark) || give_up "node labelled Vidlark" "none"
webcam=$(node_labelled "Test Webcam") || give_up "node labelled Test Webcam" "none"
nearmiss=$(node_labelled "Vidlark Pro") || give_up "node labelled Vidlark Pro" "none"
say "nodes: $nearmiss \"Vidlark Pro\", $webcam \"Test Webcam\", $camera \"Vidlark\" on $(uname -r)"
offers_capture() { timeout 20 v4l2-ctl -d "$1" --info 2>/dev/null | sed -n '/Device Caps/,$p' | grep -q "Video Capture"; }

# --- the webcams ---------------------------------------------------------------------------------------------------
# A still picture, converted once and repeated by imagefreeze: a source that makes every frame anew reaches 0.3 fps
# under emulation. The near miss shows black, slower. 2:4:7:1 is studio range with the BT.601 matrix, as the
# picture is made, and the one colorimetry v4l2loopback takes (it reports sRGB for YUYV).
"$probe" picture "$work/pattern.yuyv" || give_up "the webcam's picture is made" "e2e_probe picture failed"
gst-launch-1.0 -q filesrc location="$work/pattern.yuyv" ! rawvideoparse format=yuy2 width=1280 height=720 \
  colorimetry=2:4:7:1 ! imagefreeze is-live=true ! video/x-raw,framerate=15/1 \
  ! v4l2sink device="$webcam" sync=true >"$work/webcam.log" 2>&1 &
feeders+=($!)
gst-launch-1.0 -q videotestsrc pattern=black num-buffers=1 ! video/x-raw,format=YUY2,width=1280,height=720 \
  ! imagefreeze is-live=true ! video/x-raw,framerate=5/1 ! v4l2sink device="$nearmiss" sync=true \
  >"$work/nearmiss.log" 2>&1 &
feeders+=($!)
# Limit: 60 s for both to take their nodes (gst-launch-1.0 loads its plugins over 9p).
if wait_until 60 0.5 offers_capture "$webcam" && wait_until 30 0.5 offers_capture "$nearmiss"; then
  pass "the webcams stream" "$webcam and $nearmiss offer capture"
else
  give_up "the webcams stream" "$(tail -n 3 "$work/webcam.log" "$work/nearmiss.log" | tr '\n' ' ')"
fi

# --- the desktop: a systemd user manager with its session bus, X -------------------------------------------------
# Outside a systemd-booted system, systemd 252's user manager needs: /run/systemd/system to exist (it refuses to
# start otherwise: "the system has not been booted with systemd"), cgroup v2 mounted and a cgroup of its own (above),
# $XDG_RUNTIME_DIR (where it makes its private socket, which `systemctl --user` uses, and where dbus.socket puts the
# session bus) and $HOME for ~/.config/systemd/user; units it starts inherit its environment. It does not need logind
# or a system bus; with no journald, units' output goes to /dev/null. Its root must be process 1's
# (e2e.root=switch): systemctl ignores requests inside a chroot.
mkdir -p /run/systemd/system
(
  echo "$BASHPID" >/sys/fs/cgroup/user.slice/user-0.slice/user@0.service/cgroup.procs
  # Its log goes to the machine's console (console.log on the host).
  exec /lib/systemd/systemd --user --log-target=console --log-level=notice
) >"$work/user-manager.log" 2>&1 &
manager_pid=$!
manager_up() {
  local state
  state=$(timeout 20 systemctl --user is-system-running 2>/dev/null)
  [[ $state == running || $state == degraded ]]
}
started=$EPOCHREALTIME
# Limit: 90 s for the user manager to reach its default target.
if wait_until 90 0.5 manager_up && [[ -S $XDG_RUNTIME_DIR/bus ]]; then
  pass "the systemd user manager runs" "$(timeout 20 systemctl --user is-system-running 2>&1) after $(calc "$EPOCHREALTIME - $started") s, session bus at $XDG_RUNTIME_DIR/bus"
else
  give_up "the systemd user manager runs" "$(timeout 20 systemctl --user is-system-running 2>&1); $(tail -n 5 "$work/user-manager.log" | tr '\n' ' ')"
fi
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus

Xvfb :1 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
# Limit: 60 s for the X server to answer.
wait_until 60 0.5 eval "timeout 10 xdpyinfo >/dev/null 2>&1" || give_up "Xvfb answers" "$(tail -n 3 "$work/xvfb.log")"
# As a desktop session does, so that what the session bus starts (the accessibility bus) finds the display.
timeout 30 systemctl --user import-environment DISPLAY

# --- the application -------------------------------------------------------------------------------------------------
# Started as a desktop starts it: the accessibility bridge on, as a screen reader turns it on.
started=$EPOCHREALTIME
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" >"$work/app.log" 2>&1 &
app_pid=$!
# Limit: 180 s for the first-run sheet (the first start reads the program and Qt over 9p).
if driver press "Got It" 180 >"$work/driver.out" 2>"$work/driver.err"; then
  pass "the application starts" "the first-run sheet dismissed with \"Got It\" $(calc "$EPOCHREALTIME - $started") s after the start"
else
  give_up "the application starts" "$(cat "$work/driver.err"); $(tail -n 3 "$work/app.log" | tr '\n' ' ')"
fi

# The application's activation at its first start writes the user unit and starts it through systemctl.
unit_active() { [[ $(timeout 20 systemctl --user is-active "$unit" 2>/dev/null) == active ]]; }
# Limit: 60 s from the sheet to the unit running and the camera node offering capture.
if wait_until 60 0.5 unit_active && wait_until 30 0.5 offers_capture "$camera"; then
  pass "the application starts the camera extension" "$unit $(timeout 20 systemctl --user is-enabled "$unit" 2>&1) and active, $camera offers capture; unit file $(ls "$HOME/.config/systemd/user/$unit" 2>&1)"
else
  give_up "the application starts the camera extension" "$(timeout 20 systemctl --user status --no-pager "$unit" 2>&1 | head -n 5 | tr '\n' ' ')"
fi

# --- the Source picker -----------------------------------------------------------------------------------------------
# With every node offering capture, the list names the webcams and never the camera itself.
driver press Vidlark 60 >"$work/driver.out" 2>"$work/driver.err" &&
  driver press "Settings…" 60 >>"$work/driver.out" 2>>"$work/driver.err" &&
  driver press "Video Devices" 60 >>"$work/driver.out" 2>>"$work/driver.err" || give_up "the Settings window opens on Video Devices" "$(cat "$work/driver.err")"
listed() {
  driver items Source 30 >"$work/items.txt" 2>"$work/driver.err" &&
    grep -qx "Test Webcam" "$work/items.txt" && grep -qx "Vidlark Pro" "$work/items.txt"
}
# Limit: 60 s for the listing (made off the GUI thread when the tab shows).
if wait_until 60 1 listed && ! grep -qx "Vidlark" "$work/items.txt"; then
  pass "the Source picker lists the webcams, not the camera" "$(grep -v '^current:' "$work/items.txt" | tr '\n' ',' | sed 's/,$//; s/,/, /g')"
else
  fail "the Source picker lists the webcams, not the camera" "entries: $(tr '\n' ',' <"$work/items.txt") $(cat "$work/driver.err")"
fi
if driver choose Source "Test Webcam" 60 >"$work/driver.out" 2>"$work/driver.err"; then
  pass "Test Webcam is chosen in the Source picker"
else
  fail "Test Webcam is chosen in the Source picker" "$(cat "$work/driver.err")"
fi

# --- the camera feed -------------------------------------------------------------------------------------------------
# "Start Camera Feed": the webcam's picture, composited, on the camera node.
frames_of() { awk '$1 == "frame" { print $4, $7 }' "$1"; }
# The driver says when it pressed; its own start (Python over 9p) is not counted.
pressed_at() {
  local at
  at=$(awk '$1 == "pressed" { print $2 }' "$work/driver.out")
  echo "${at:-$EPOCHREALTIME}"
}
timeout 150 "$probe" capture "$camera" 140000 5000 >"$work/start.txt" 2>&1 &
capture=$!
if driver press "Start Camera Feed" 60 >"$work/driver.out" 2>"$work/driver.err" &&
  driver wait "push button" "Stop Camera Feed" 60 2>>"$work/driver.err"; then
  pressed=$(pressed_at)
  # Limit: 60 s from the press for the picture to reach a client, then 4 s of frames judged.
  wait_until 60 0.2 grep -q ' picture$' "$work/start.txt"
  arrived=$(awk '$1 == "frame" && $7 == "picture" { print $4; exit }' "$work/start.txt")
  arrived=${arrived:-$EPOCHREALTIME}
  until holds "$EPOCHREALTIME > $arrived + 4"; do sleep 0.2; done
  kill -INT "$capture" 2>/dev/null
  wait "$capture"
  timeout 60 ffmpeg -hide_banner -nostdin -loglevel error -f v4l2 -i "$camera" -frames:v 1 -y "$results/feed-started.png" \
    2>"$work/ffmpeg.err"
  read -r total pictures < <(frames_of "$work/start.txt" | awk -v from="$arrived" '$1 >= from { n++; if ($2 == "picture") p++ } END { print n + 0, p + 0 }')
  if [[ $total -gt 0 && $pictures -eq $total ]] && grep -q '^capture-end' "$work/start.txt"; then
    pass "Start Camera Feed puts the webcam's picture on the camera" "first picture $(calc "$arrived - $pressed") s after the press; $pictures of $total frames the picture over the next 4 s"
  else
    kinds=$(frames_of "$work/start.txt" | awk '{ print $2 }' | sort | uniq -c | tr '\n' ' ')
    fail "Start Camera Feed puts the webcam's picture on the camera" \
      "$pictures of $total frames the picture; $(grep -E '^capture-(end|error)' "$work/start.txt"); kinds seen: $kinds"
  fi
else
  kill -INT "$capture" 2>/dev/null
  wait "$capture"
  fail "Start Camera Feed puts the webcam's picture on the camera" "$(cat "$work/driver.err"); $(tail -n 3 "$work/app.log" | tr '\n' ' ')"
fi

# "Stop Camera Feed": grey, within the grey fill's limits (at least 5 fps, no gap over 1 s, nothing but grey once it
# starts). Limit: the first grey frame 3 s after the press at most (the press crosses the accessibility bus and the
# engine's queue, then the extension waits out the 0.75 s a frame stays fresh).
timeout 120 "$probe" capture "$camera" 90000 1000 >"$work/stop.txt" 2>&1 &
capture=$!
sleep 1
if driver press "Stop Camera Feed" 60 >"$work/driver.out" 2>"$work/driver.err" &&
  driver wait "push button" "Start Camera Feed" 60 2>>"$work/driver.err"; then
  pressed=$(pressed_at)
  # Limit: 5 s of frames after the press at least.
  until holds "$EPOCHREALTIME > $pressed + 5"; do sleep 0.2; done
  kill -INT "$capture" 2>/dev/null
  wait "$capture"
  read -r delay greys after rate gap < <(frames_of "$work/stop.txt" | awk -v pressed="$pressed" '
    $1 > pressed && $2 == "grey" && !first { first = $1 }
    first { n++; if ($2 != "grey") other++; if (n > 1 && $1 - last > gap) gap = $1 - last; last = $1 }
    END { printf "%.3f %d %d %.1f %.3f\n", (first ? first - pressed : -1), n, other + 0, (n > 1 ? (n - 1) / (last - first) : 0), gap }')
  if grep -q '^capture-end' "$work/stop.txt" && [[ $greys -gt 0 && $after -eq 0 ]] &&
    holds "$delay >= 0 && $delay <= 3 && $rate >= 5 && $gap <= 1.0"; then
    pass "Stop Camera Feed turns the camera grey" "first grey frame $delay s after the press, then $greys grey frames at $rate fps, longest gap $gap s"
  else
    fail "Stop Camera Feed turns the camera grey" "$(grep -E '^capture-(end|error)' "$work/stop.txt"); grey $delay s after the press, $greys frames from then ($after not grey), $rate fps, longest gap $gap s"
  fi
else
  kill -INT "$capture" 2>/dev/null
  wait "$capture"
  fail "Stop Camera Feed turns the camera grey" "$(cat "$work/driver.err")"
fi

finish

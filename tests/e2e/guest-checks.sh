#!/usr/bin/env bash
# The end-to-end checks, run inside the test machine by guest-init.sh as root on the host's read-only root:
# v4l2loopback with three nodes, the built camera extension, and real clients (v4l2-ctl, ffmpeg, gst-launch-1.0 and
# e2e_probe's mmap capture). Prints PASS/FAIL per check and ends with "N passed, N failed", also written to
# <results>/summary. Usage: guest-checks.sh <build dir> <results dir>. Every wait has the limit written beside it;
# times are the guest's wall clock.
set -uo pipefail

build=$1
results=$2
probe=$build/bin/e2e_probe
extension=$build/bin/com.wexton.Vidlark.CameraExtension
work=/tmp/e2e
mkdir -p "$work"
export HOME=/tmp/home XDG_RUNTIME_DIR=/run/user/0
export GST_REGISTRY=$build/e2e/gst-registry.bin GST_REGISTRY_UPDATE=no
mkdir -p "$HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# shellcheck source=guest-common.sh
source "$(dirname "$0")/guest-common.sh"
finish() {
  stop_extension TERM >/dev/null 2>&1
  # What the checks saw, for a failure's post-mortem on the host.
  cp -r "$work" "$results/guest" 2>/dev/null
  say "$passed passed, $failed failed"
  echo "$passed passed, $failed failed" >"$results/summary"
  exit 0
}

# --- the driver ------------------------------------------------------------------------------------------------
if ! load_loopback; then
  fail "v4l2loopback loads" "$(cat "$work/modprobe.err")"
  finish
fi
say "v4l2loopback loaded on $(uname -r)"

camera=$(node_labelled Vidlark) || { fail "node labelled Vidlark" "none"; finish; }
webcam=$(node_labelled "Test Webcam") || { fail "node labelled Test Webcam" "none"; finish; }
nearmiss=$(node_labelled "Vidlark Pro") || { fail "node labelled Vidlark Pro" "none"; finish; }
say "nodes: $nearmiss \"Vidlark Pro\", $webcam \"Test Webcam\", $camera \"Vidlark\""

# --- the extension ---------------------------------------------------------------------------------------------
extension_pid=""
extension_runs=0
extension_log=""
spawned_at=0
published_at=0
start_extension() {
  extension_runs=$((extension_runs + 1))
  extension_log=$work/extension-$extension_runs.log
  spawned_at=$EPOCHREALTIME
  "$extension" >"$extension_log" 2>&1 &
  extension_pid=$!
}
# Waits up to $1 s for the extension's "Publishing the camera on" line; sets published_at.
wait_published() {
  local deadline
  deadline=$(calc "$EPOCHREALTIME + $1")
  while ! grep -q "Publishing the camera on" "$extension_log"; do
    if ! kill -0 "$extension_pid" 2>/dev/null || holds "$EPOCHREALTIME > $deadline"; then
      return 1
    fi
    sleep 0.02
  done
  published_at=$EPOCHREALTIME
}
# Stops it with signal $1 and waits up to 5 s for it to go.
stop_extension() {
  [[ -n $extension_pid ]] || return 0
  kill "-$1" "$extension_pid" 2>/dev/null
  local tries=0
  while kill -0 "$extension_pid" 2>/dev/null && [[ $tries -lt 250 ]]; do
    sleep 0.02
    tries=$((tries + 1))
  done
  if kill -0 "$extension_pid" 2>/dev/null; then
    kill -KILL "$extension_pid" 2>/dev/null
    wait "$extension_pid" 2>/dev/null
    extension_pid=""
    return 1
  fi
  wait "$extension_pid" 2>/dev/null
  extension_pid=""
}
extension_tail() { tail -n 5 "$extension_log" | tr '\n' '|'; }
# The extension's first word is that it publishes: it took the node on its first look, with no wait for another.
first_look() { head -n 1 "$extension_log" | grep -q "Publishing the camera on"; }
# How long starting a program of ours that does nothing takes here (exec and loading its libraries over 9p, seconds
# on a loaded emulated machine), shown beside the time to publish.
startup_cost() {
  local started=$EPOCHREALTIME
  "$probe" >/dev/null 2>&1
  calc "$EPOCHREALTIME - $started"
}

# Stops it with signal $2 and starts it again; sets cost (a program's start here) and delay (from the start to the
# publication), or fails check $1 and returns 1 when it does not stop within 5 s or publish within 10 s.
restart_extension() {
  if ! stop_extension "$2"; then
    fail "$1" "did not stop within 5 s"
    return 1
  fi
  cost=$(startup_cost)
  start_extension
  if ! wait_published 10; then
    fail "$1" "not published within 10 s: $(extension_tail)"
    return 1
  fi
  delay=$(calc "$published_at - $spawned_at")
}

# Frames of a capture listing as "<wall clock> <kind>" lines (when the client got them), or as "<sent> <kind>" lines
# (the driver's monotonic stamp of the write: when the camera sent them, whatever the client's delay).
frames_of() { awk '$1 == "frame" { print $4, $7 }' "$1"; }
sent_of() { awk '$1 == "frame" { print $6, $7 }' "$1"; }
# The longest time between two frames sent, in seconds: how late a loaded machine may send the frame that is due.
longest_gap() { sent_of "$1" | awk 'NR > 1 && $1 - last > gap { gap = $1 - last } { last = $1 } END { printf "%.3f\n", gap }'; }
# The longest time the pattern writer went without writing (from its write-last lines), and the grey frames sent
# between the first pattern frame and $3 while it wrote: a writer that kept within 0.7 s must get none.
writer_gap() { awk '$1 == "write-last" { sub("longest-gap=", "", $6); if ($6 > g) g = $6 } END { printf "%.3f\n", g }' "$1"; }
grey_while_live() {
  sent_of "$1" | awk -v until="$2" '$2 == "pattern" && !seen { seen = 1 } seen && $1 < until && $2 == "grey" { n++ } END { print n + 0 }'
}
# Waits up to $1 s until the camera node shows the pattern to a client.
wait_for_pattern() {
  timeout 60 "$probe" capture "$camera" "$(($1 * 1000))" 2000 >"$work/wait.txt" 2>&1 &
  local watcher=$! deadline
  deadline=$(calc "$EPOCHREALTIME + $1")
  until grep -q ' pattern$' "$work/wait.txt"; do
    if ! kill -0 "$watcher" 2>/dev/null || holds "$EPOCHREALTIME > $deadline"; then
      kill "$watcher" 2>/dev/null
      wait "$watcher" 2>/dev/null
      return 1
    fi
    sleep 0.1
  done
  kill "$watcher" 2>/dev/null
  wait "$watcher" 2>/dev/null
  return 0
}
capture_outcome() { grep -E '^capture-(end|error)' "$1" | tail -n 1; }

# --- label lookup ------------------------------------------------------------------------------------------------
start_extension
# Limit: 10 s for the first start (the machine's first run of the program reads its libraries over 9p).
if wait_published 10; then
  node=$(grep -o 'Publishing the camera on [^ ]*' "$extension_log" | awk '{ print $5 }')
  if [[ $node == "$camera" ]]; then
    pass "label lookup" "publishes on $camera, the exact label, after $nearmiss and $webcam"
  else
    fail "label lookup" "published on $node, not $camera"
  fi
else
  fail "label lookup" "not published within 10 s: $(extension_tail)"
  finish
fi
# The other nodes stay output-only: nobody writes to them.
for other in "$nearmiss" "$webcam"; do
  caps=$(timeout 20 v4l2-ctl -d "$other" --info 2>&1 | sed -n '/Device Caps/,$p')
  if grep -q "Video Capture" <<<"$caps"; then
    fail "label lookup leaves $other alone" "it offers capture: $(tr '\n' ' ' <<<"$caps")"
  else
    pass "label lookup leaves $other alone"
  fi
done

# --- format and frame rate as clients see them -----------------------------------------------------------------------
out=$(timeout 30 v4l2-ctl -d "$camera" --get-fmt-video --get-parm --list-formats 2>&1)
formats=$(grep -cE "^\s*\[[0-9]+\]:" <<<"$out")
if grep -qE "Width/Height\s*: 1280/720" <<<"$out" && grep -qE "Pixel Format\s*: 'YUYV'" <<<"$out" &&
  grep -qE "Frames per second: 30\.000 \(30/1\)" <<<"$out" && [[ $formats -eq 1 ]]; then
  pass "v4l2-ctl sees YUYV 1280x720 at 30/1, one format"
else
  fail "v4l2-ctl sees YUYV 1280x720 at 30/1, one format" "$(tr '\n' ' ' <<<"$out")"
fi

out=$(timeout 60 ffmpeg -hide_banner -nostdin -f v4l2 -list_formats all -i "$camera" 2>&1)
listed=$(grep -cE "(Raw|Compressed) *:" <<<"$out")
if [[ $listed -eq 1 ]] && grep -qE "Raw *: *yuyv422 *: .*: 1280x720" <<<"$out"; then
  pass "ffmpeg lists one format, yuyv422 1280x720"
else
  fail "ffmpeg lists one format, yuyv422 1280x720" "$(grep -E 'Raw|Compressed|rror' <<<"$out" | tr '\n' ' ')"
fi
out=$(timeout 60 ffmpeg -hide_banner -nostdin -f v4l2 -i "$camera" -frames:v 3 -f null - 2>&1)
if grep -qE "Video: rawvideo.*yuyv422.*1280x720.* 30 fps" <<<"$out"; then
  pass "ffmpeg streams yuyv422 1280x720 at 30 fps"
else
  fail "ffmpeg streams yuyv422 1280x720 at 30 fps" "$(grep -E 'Stream|rror' <<<"$out" | tr '\n' ' ')"
fi

out=$(timeout 90 gst-launch-1.0 -v v4l2src device="$camera" num-buffers=5 ! fakesink 2>&1)
status=$?
if [[ $status -eq 0 ]] &&
  grep -qE "video/x-raw, format=\(string\)YUY2, width=\(int\)1280, height=\(int\)720.*framerate=\(fraction\)30/1" <<<"$out"; then
  pass "gst-launch-1.0 v4l2src negotiates YUY2 1280x720 at 30/1"
else
  fail "gst-launch-1.0 v4l2src negotiates YUY2 1280x720 at 30/1" \
    "status $status: $(grep -E 'caps|ERROR' <<<"$out" | head -n 3 | tr '\n' ' ')"
fi

# --- the grey fill ---------------------------------------------------------------------------------------------------
# Nothing writes frames: 5 s of grey. Limits: at least 5 fps over the span and no gap over 1 s, which a pump that
# stops or stalls fails; the emulated machine makes 30 fps only on an idle host (8 to 18 fps were seen on a host at a
# load of 50), so the tick's speed is left to bench/.
timeout 30 "$probe" capture "$camera" 5000 1000 >"$work/grey.txt" 2>&1
frames=0 grey=0 rate=0 gap=-1
read -r frames grey rate gap < <(sent_of "$work/grey.txt" | awk '
  NR == 1 { first = $1 } { if (NR > 1 && $1 - last > gap) gap = $1 - last; last = $1; n++; if ($2 == "grey") g++ }
  END { printf "%d %d %.1f %.3f\n", n, g, (n > 1 ? (n - 1) / (last - first) : 0), gap }')
outcome=$(capture_outcome "$work/grey.txt")
if [[ $outcome == capture-end* && $frames -gt 0 && $grey -eq $frames ]] && holds "$rate >= 5 && $gap <= 1.0"; then
  pass "grey fill" "$frames frames, all grey, $rate fps, longest gap $gap s"
else
  fail "grey fill" "$outcome; $grey of $frames frames grey, $rate fps, longest gap $gap s"
fi

# --- a known picture through the frame bridge -------------------------------------------------------------------------
# ffmpeg's raw frames against the pattern: every code value within 1.
# The writer outlasts every limit below; it is stopped once ffmpeg is done.
timeout 150 "$probe" write 140000 >"$work/write.txt" 2>&1 &
writer=$!
rm -f "$work/ffmpeg.yuyv"
# Limit: 10 s for the extension to take up the new frame buffer.
wait_for_pattern 10 || say "the pattern did not reach the node within 10 s"
# Six frames: the first a new client dequeues can be one the driver kept from before (grey), so it is not judged.
timeout 60 ffmpeg -hide_banner -nostdin -loglevel error -f v4l2 -i "$camera" -frames:v 6 -c:v copy -f rawvideo \
  "$work/ffmpeg.yuyv" 2>"$work/ffmpeg.err"
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
out=$("$probe" compare "$work/ffmpeg.yuyv" 2>&1)
worst=$(awk '$1 == "compare-frame" && $2 > 0 { for (i = 4; i <= 6; i++) { split($i, kv, "="); if (kv[2] > w) w = kv[2] } }
  END { print w + 0 }' <<<"$out")
compared=$(awk '$1 == "compare-frame" && $2 > 0' <<<"$out" | wc -l)
if [[ $compared -eq 5 && -n $worst && $worst -le 1 ]]; then
  pass "the pattern arrives in ffmpeg's frames" "5 frames, every code value within $worst"
else
  fail "the pattern arrives in ffmpeg's frames" "$(tr '\n' ' ' <<<"$out") $(head -c 300 "$work/ffmpeg.err")"
fi

# --- grey after the writer stops -------------------------------------------------------------------------------------
# The pattern for 2.5 s, then nothing. Limit: the first grey frame sent 0.70 s to 0.80 s plus the longest gap between
# frames after the last frame written (fresh means younger than 0.75 s; the first tick after that sends grey), and
# grey from then on.
timeout 30 "$probe" capture "$camera" 9000 1000 >"$work/stop.txt" 2>&1 &
capture=$!
sleep 0.5
timeout 30 "$probe" write 2500 >"$work/stop-write.txt" 2>&1
wait "$capture"
last=$(awk '$1 == "write-last" { print $3 }' "$work/stop-write.txt")
longest=$(longest_gap "$work/stop.txt")
seen=0 delay=-1 after=0
read -r seen delay after < <(sent_of "$work/stop.txt" | awk -v last="${last:-0}" '
  $2 == "pattern" { seen++ }
  $1 > last && $2 == "grey" && !first { first = $1 }
  first && $2 != "grey" { after++ }
  END { printf "%d %.3f %d\n", seen, first ? first - last : -1, after }')
outcome=$(capture_outcome "$work/stop.txt")
starved=$(writer_gap "$work/stop-write.txt")
flicker=$(grey_while_live "$work/stop.txt" "$(calc "${last:-0} + 0.70")")
if [[ $outcome == capture-end* && -n $last && $seen -gt 5 && $after -eq 0 && $flicker -eq 0 ]] &&
  holds "$delay >= 0.70 && $delay <= 0.80 + $longest"; then
  pass "grey after the writer stops" "first grey frame sent $delay s after the last frame written, frames at most $longest s apart"
else
  fail "grey after the writer stops" "$outcome; $seen pattern frames, grey $delay s after the last write (frames at most $longest s apart), $after non-grey frames after it, $flicker grey frames while the pattern was live (the writer's longest pause $starved s)"
fi

# --- a stalled writer --------------------------------------------------------------------------------------------------
# The pattern for 2 s, frame.raw locked for 4 s, the pattern for 2 s. Limits: grey sent at most 0.80 s plus the
# longest gap between frames after the last frame written and nothing but grey from then until the lock goes; the
# pattern back within 0.5 s plus that gap of it going.
timeout 30 "$probe" capture "$camera" 14000 1000 >"$work/stall.txt" 2>&1 &
capture=$!
sleep 0.5
timeout 30 "$probe" stall 2000 4000 2000 >"$work/stall-write.txt" 2>&1
wait "$capture"
last=$(awk '$1 == "write-last" { print $3; exit }' "$work/stall-write.txt")
unlocked=$(awk '$1 == "stall-unlocked" { print $3 }' "$work/stall-write.txt")
longest=$(longest_gap "$work/stall.txt")
seen=0 delay=-1 stale=0 back=-1
read -r seen delay stale back < <(sent_of "$work/stall.txt" | awk -v last="${last:-0}" -v unlocked="${unlocked:-0}" -v limit="$(calc "0.80 + $longest")" '
  $1 <= last && $2 == "pattern" { seen++ }
  $1 > last && $1 < unlocked && $2 == "grey" && !first { first = $1 }
  $1 > last + limit && $1 < unlocked && $2 != "grey" { stale++ }
  $1 > unlocked && $2 == "pattern" && !back { back = $1 }
  END { printf "%d %.3f %d %.3f\n", seen, first ? first - last : -1, stale, back ? back - unlocked : -1 }')
outcome=$(capture_outcome "$work/stall.txt")
starved=$(writer_gap "$work/stall-write.txt")
# Grey may come sooner than 0.75 s after the last frame written here: the last frame the extension copied before the
# lock was taken can be older on a loaded machine. Before the lock, none.
locked=$(awk '$1 == "stall-locked" { print $3 }' "$work/stall-write.txt")
flicker=$(grey_while_live "$work/stall.txt" "${locked:-0}")
if [[ $outcome == capture-end* && -n $last && -n $unlocked && $seen -gt 5 && $stale -eq 0 && $flicker -eq 0 ]] &&
  holds "$delay >= 0 && $delay <= 0.80 + $longest && $back >= 0 && $back <= 0.5 + $longest"; then
  pass "a stalled writer turns grey" "grey $delay s after the last frame written, the pattern back $back s after the lock went"
else
  fail "a stalled writer turns grey" "$outcome; grey $delay s after the last write (frames at most $longest s apart), $stale stale frames while locked, pattern back after $back s, $flicker grey frames while the pattern was live (the writer's longest pause $starved s)"
fi

# --- restarts --------------------------------------------------------------------------------------------------------
# A stop by SIGTERM (log-out, Deactivate) or SIGKILL (a crash): the next start publishes on its first look at the node
# (its first log line; the next look would come 3 s later), within 10 s of the start on this emulated machine (up to
# 7 s were seen on a host at a load of 50), and the node takes its output again. Without a client, a new client then reads frames (limit 2 s for its first).
for signal in TERM KILL TERM; do
  what="restart by SIG$signal without a client"
  restart_extension "$what" "$signal" || continue
  timeout 30 "$probe" capture "$camera" 1000 2000 >"$work/restart.txt" 2>&1
  outcome=$(capture_outcome "$work/restart.txt")
  frames=$(frames_of "$work/restart.txt" | wc -l)
  if [[ $outcome == capture-end* && $frames -gt 0 ]] && holds "$delay <= 10" && first_look; then
    pass "$what" "published on its first look, $delay s after the start (a program's start costs $cost s here); a new client read $frames frames"
  else
    fail "$what" "published $delay s after the start; client: $outcome, $frames frames; $(extension_tail)"
  fi
done

# With a client streaming across three restarts while the pattern is written: it never sees an error or a wait of 15 s,
# frames (grey or the pattern) come again within 1.5 s of each publication, and the pattern after the last.
timeout 90 "$probe" write 80000 >"$work/held-write.txt" 2>&1 &
writer=$!
sleep 1
timeout 150 "$probe" capture "$camera" 120000 15000 >"$work/held.txt" 2>&1 &
capture=$!
sleep 1.5
publications=()
for signal in KILL TERM KILL; do
  what="restart by SIG$signal with a client streaming"
  restart_extension "$what" "$signal" || continue
  if holds "$delay <= 10" && first_look; then
    pass "$what" "published on its first look, $delay s after the start (a program's start costs $cost s here)"
  else
    fail "$what" "published $delay s after the start: $(extension_tail)"
  fi
  publications+=("$published_at")
  sleep 2.5
done
kill -INT "$capture"
wait "$capture"
kill "$writer" 2>/dev/null
wait "$writer" 2>/dev/null
outcome=$(capture_outcome "$work/held.txt")
resumed=""
late=0
for at in "${publications[@]}"; do
  next=$(frames_of "$work/held.txt" | awk -v at="$at" '$1 > at { printf "%.3f", $1 - at; exit }')
  resumed+="${next:-none} "
  if [[ -z $next ]] || ! holds "$next <= 1.5"; then
    late=$((late + 1))
  fi
done
# The picture itself is back after the last restart.
live=0
if [[ ${#publications[@]} -gt 0 ]]; then
  live=$(frames_of "$work/held.txt" | awk -v at="${publications[-1]}" '$1 > at && $2 == "pattern"' | wc -l)
fi
if [[ $outcome == capture-end* && ${#publications[@]} -eq 3 && $late -eq 0 && $live -gt 0 ]]; then
  pass "a client held across restarts keeps streaming" "$(frames_of "$work/held.txt" | wc -l) frames; frames again ${resumed% } s after each publication; $live pattern frames after the last"
else
  fail "a client held across restarts keeps streaming" "$outcome; frames again after: ${resumed:-no publication}; $live pattern frames after the last"
fi

finish

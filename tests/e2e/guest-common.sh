# Sourced by the guest's check scripts: the PASS/FAIL lines they print and count, arithmetic on times, and the
# driver with its three nodes and the lookup of a node by its label. Needs $results, the results folder, and $work, the
# guest's scratch folder.
passed=0
failed=0
say() { echo "$*" | tee -a "$results/checks.log"; }
pass() {
  passed=$((passed + 1))
  say "PASS $1${2:+ ($2)}"
}
fail() {
  failed=$((failed + 1))
  say "FAIL $1: $2"
}
# awk does the arithmetic on times (seconds with fractions).
calc() { awk "BEGIN { printf \"%.3f\\n\", $1 }"; }
holds() { awk "BEGIN { exit !($1) }"; }
# The /dev node of the video device labelled exactly $1.
node_labelled() {
  local name
  for name in /sys/class/video4linux/video*/name; do
    if [[ $(<"$name") == "$1" ]]; then
      name=${name%/name}
      echo "/dev/${name##*/}"
      return 0
    fi
  done
  return 1
}
# v4l2loopback with three nodes: a near miss first, the webcam next, the camera last, so that taking the first node
# or a label's prefix shows. Limit: 60 s. The driver's complaint is left in $work/modprobe.err.
load_loopback() {
  timeout 60 modprobe v4l2loopback devices=3 video_nr=0,1,2 exclusive_caps=1,1,1 \
    card_label="Vidlark Pro,Test Webcam,Vidlark" 2>"$work/modprobe.err"
}

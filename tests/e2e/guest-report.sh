# Sourced by the guest's check scripts: the PASS/FAIL lines they print and count, and arithmetic on times. Needs
# $results, the results folder.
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

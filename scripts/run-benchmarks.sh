#!/usr/bin/env bash
# Runs every benchmark program in the build tree.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
ran=0
for program in "$build"/bench/bench_*; do
  [[ -x "$program" ]] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_min_time=0.2
  ran=1
done
[[ $ran -eq 1 ]] || echo "no benchmarks built"

#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for the given number of seconds each.
# Usage: run-fuzz.sh <fuzz build folder> [seconds per target]
# Each target starts from its seeds in fuzz/corpus/<name>/ (never written to) and keeps what it learns in
# <build>/corpus/<name>/; a crash is saved under <build>/artifacts/<name>/ and ends that target's run.
set -uo pipefail

build=${1:?fuzz build folder}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
while read -r name; do
  [[ -n "$name" ]] || continue
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
  echo "fuzz: $name for ${seconds}s"
  if ! "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build/artifacts/$name/" -print_final_stats=1 \
      "$build/corpus/$name" "$root/fuzz/corpus/$name" 2>"$build/fuzz-$name.log"; then
    failed+=("$name")
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$build/fuzz-$name.log" | sed "s/^/  /"
done <"$build/fuzz/targets.txt"

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: crashes in ${failed[*]} (inputs under $build/artifacts/, logs in $build/fuzz-<name>.log)"
  exit 1
fi
echo "fuzz: no crashes"

#!/usr/bin/env bash
# Runs every fuzzing program of a fuzz build for a given number of seconds,
# one after the other, starting from the committed seeds. A corpus grown by
# earlier runs is kept in the build folder; a crashing input is left there too
# (copy it, made tiny, under fuzz/regressions/<harness>/ once the fault is mended).
set -euo pipefail
build=${1:?fuzz build folder}
seconds=${2:-20}
root="$(cd "$(dirname "$0")/.." && pwd)"
status=0
for program in "$build"/fuzz_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program"); name=${name#fuzz_}
  corpus="$build/corpus/$name"; crashes="$build/crashes/$name"
  mkdir -p "$corpus" "$crashes"
  echo "== $name: ${seconds}s"
  log="$build/$name.log"
  # The seeds, and the inputs it once failed on: the run starts from both.
  inputs=("$root/fuzz/seeds/$name")
  [ -d "$root/fuzz/regressions/$name" ] && inputs+=("$root/fuzz/regressions/$name")
  if ! "$program" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$crashes/" "$corpus" "${inputs[@]}" >"$log" 2>&1; then
    tail -40 "$log"
    echo "== $name FAILED (inputs under $crashes)"
    status=1
  fi
  grep -E "stat::number_of_executed_units|^#[0-9]+.*DONE" "$log" | tr '\n' ' '; echo
done
exit $status

#!/usr/bin/env bash
# Builds the fuzz targets (clang: libFuzzer, AddressSanitizer, UBSan) and runs each for a bounded
# time on top of its committed corpus, several at once.
#
#   tools/run-fuzz.sh [seconds per target, default 60] [target ...]
#
# A finding (crash, sanitizer report, broken promise, hang, excessive allocation) fails the run: its
# input is copied into tests/fuzz/regressions/<target>/, which the normal test run replays.
# GRELM2_FUZZ_JOBS sets how many targets run at once (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
jobs="${GRELM2_FUZZ_JOBS:-$(nproc)}"

# The sanitizer build (shared with tools/run-sanitized-tests.sh).
source tools/sanitizer-build.sh

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for folder in tests/fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

out="$build_dir/fuzz-runs"
rm -rf "$out"
mkdir -p "$out"

# ASan's and UBSan's reports end the input as a crash; LeakSanitizer runs too.
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_target() {
  local target="$1"
  mkdir -p "$out/$target/work" "$out/$target/findings"
  # -timeout: one input taking longer is a hang; -malloc_limit_mb: no reader asks for more.
  "$build_dir/tests/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -max_len=8192 \
    -dict=tests/fuzz/xml.dict -print_final_stats=1 -artifact_prefix="$out/$target/findings/" \
    "$out/$target/work" "tests/fuzz/corpus/$target" > "$out/$target/log.txt" 2>&1
}

running=0
for target in "${targets[@]}"; do
  if [ ! -x "$build_dir/tests/fuzz/fuzz_$target" ]; then
    echo "no fuzz target named '$target'" >&2
    exit 2
  fi

  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

failed=0
for target in "${targets[@]}"; do
  log="$out/$target/log.txt"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  findings=("$out/$target/findings"/*)

  if [ -e "${findings[0]}" ] || ! grep -q 'Done [0-9]* runs' "$log"; then
    failed=1
    echo "FINDING in $target after $runs runs:"
    tail -n 60 "$log"
    mkdir -p "tests/fuzz/regressions/$target"
    for finding in "${findings[@]}"; do
      [ -e "$finding" ] || continue
      cp "$finding" "tests/fuzz/regressions/$target/"
      echo "kept as tests/fuzz/regressions/$target/$(basename "$finding"); its bytes:"
      od -A x -t x1z -v "$finding" | head -n 64
    done
  else
    printf '%-16s %10s runs, no finding\n' "$target" "$runs"
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzzing found faults; replay them with $build_dir/tests/fuzz/fuzz_<target> <file>" >&2
  exit 1
fi

echo "fuzzing: ${#targets[@]} passed, 0 failed"

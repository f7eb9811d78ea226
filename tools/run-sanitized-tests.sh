#!/usr/bin/env bash
# Runs the unit tests once more in a Debug build with AddressSanitizer and UBSan, so that memory
# errors, undefined behaviour and JUCE's assertions show (a report fails the test that caused it).
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/sanitizer-build.sh

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0}"
# The engine built from plain per-lane arithmetic (scalar/...) runs only in the normal test run: it
# walks the same buffers as the vector build, and CI's time goes to the rest.
tools/with-display.sh ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -L unit -E "^scalar/" -j "$(nproc)"
# The import worker that outlives its editor, in a real window: a component read after it went shows
# reliably only here.
tools/with-display.sh ctest --test-dir "$build_dir" --output-on-failure --timeout 600 -R "^ImportWindow\."

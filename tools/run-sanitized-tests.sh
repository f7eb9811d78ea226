#!/usr/bin/env bash
# Runs the unit tests once more in a Debug build with AddressSanitizer and UBSan, so that memory
# errors, undefined behaviour and JUCE's assertions show (a report fails the test that caused it);
# then the tests of several threads at once (tests/product/threads) in a build of their own with
# ThreadSanitizer, which builds only what they need.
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

# A data race is reported even when the run it happened in came out right.
thread_build_dir="${GRELM2_THREAD_SANITIZE_BUILD_DIR:-build-thread-sanitize}"
cmake -S . -B "$thread_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DGRELM2_THREAD_SANITIZE=ON \
  -DGRELM2_BUILD_TESTS=ON -DGRELM2_BUILD_BENCHMARKS=OFF
cmake --build "$thread_build_dir" --target grelm2_tests_product_threads
TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}" \
  ctest --test-dir "$thread_build_dir" --output-on-failure --timeout 600 -R "^(StateThreads|Instances)\."

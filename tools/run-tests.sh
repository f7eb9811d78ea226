#!/usr/bin/env bash
# Builds everything (plug-in, tools, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh test

build_dir="${GRELM2_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRELM2_BUILD_TESTS=ON -DGRELM2_BUILD_BENCHMARKS=ON
cmake --build "$build_dir"

# Every test runs on a virtual display of a known size with a window manager; the tests labelled
# "window" need it, the others run as well without one. Each test has CTest's time limit.
tools/with-display.sh ctest --test-dir "$build_dir" --output-on-failure --timeout 300 -j "$(nproc)"

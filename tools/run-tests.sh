#!/usr/bin/env bash
# Builds everything (plug-in, tools, tests, benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh test

build_dir="${GRELM2_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRELM2_BUILD_TESTS=ON -DGRELM2_BUILD_BENCHMARKS=ON
cmake --build "$build_dir"

# Tests that need a real window run under a virtual display.
cd "$build_dir"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)"
else
  ctest --output-on-failure -j "$(nproc)"
fi

#!/usr/bin/env bash
# Builds the Release plug-in, installs Grelm2.vst3 into ~/.vst3 and renders a demo signal through
# the installed copy.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh build

build_dir="${GRELM2_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGRELM2_BUILD_TESTS=OFF -DGRELM2_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --target Grelm2_VST3 grelm2_host

installed="$HOME/.vst3/Grelm2.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -r "$(cat "$build_dir/vst3-bundle-path.txt")" "$installed"
echo "Installed $installed"

output="$PWD/grelm2-demo.wav"
"$build_dir/tools/grelm2_host" --plugin "$installed" --demo 8 --rate 48000 --block 512 \
  --set drive=60 --set driveCharacter=40 --set dry=-48 --set wet=-3 --output "$output"
echo "Demo written to $output"

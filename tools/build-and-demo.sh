#!/usr/bin/env bash
# Builds the Release plug-in, installs Grelm2.vst3 into ~/.vst3 with its factory data (the sample
# colour themes and the "Init" preset) and renders a demo signal through the installed copy.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh build

build_dir="${GRELM2_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DGRELM2_BUILD_TESTS=OFF -DGRELM2_BUILD_BENCHMARKS=OFF
cmake --build "$build_dir" --target Grelm2_VST3 grelm2_host grelm2_init_preset

installed="$HOME/.vst3/Grelm2.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -r "$(cat "$build_dir/vst3-bundle-path.txt")" "$installed"
echo "Installed $installed"

# The shared factory data: /opt/Zelvar/Grelm2 (or $GRELM2_DATA_ROOT/common/Zelvar/Grelm2), beside the
# factory presets; "themes" holds the sample themes, "presets" the Init preset.
if [[ -n "${GRELM2_DATA_ROOT:-}" ]]; then
  factory="$GRELM2_DATA_ROOT/common/Zelvar/Grelm2"
else
  factory="/opt/Zelvar/Grelm2"
fi
as_owner=()
if ! mkdir -p "$factory" 2>/dev/null || [[ ! -w "$factory" ]]; then
  if command -v sudo >/dev/null; then
    echo "$factory needs administrator rights; asking sudo"
    as_owner=(sudo)
  else
    echo "Cannot write $factory: run as its owner or set GRELM2_DATA_ROOT" >&2
    exit 1
  fi
fi
init_preset="$(mktemp)"
trap 'rm -f "$init_preset"' EXIT
"$build_dir/tools/grelm2_init_preset" "$init_preset"
"${as_owner[@]}" mkdir -p "$factory/themes" "$factory/presets"
"${as_owner[@]}" install -m 644 resources/themes/*.xml "$factory/themes/"
"${as_owner[@]}" install -m 644 "$init_preset" "$factory/presets/Init.zvpreset"
echo "Installed the sample themes into $factory/themes and the Init preset into $factory/presets"

output="$PWD/grelm2-demo.wav"
"$build_dir/tools/grelm2_host" --plugin "$installed" --demo 8 --rate 48000 --block 512 \
  --set drive=60 --set driveCharacter=40 --set dry=-48 --set wet=-3 --output "$output"
echo "Demo written to $output"

#!/usr/bin/env bash
# Installs the Debian packages that a build needs, when any is missing.
#   tools/install-deps.sh build   the plug-in and the offline host
#   tools/install-deps.sh test    that, plus what the tests and benchmarks need
#   tools/install-deps.sh fuzz    that, plus clang with its sanitizer and libFuzzer runtimes
set -euo pipefail

profile="${1:-test}"

# The plug-in and the host: the toolchain, Debian's JUCE, and the headers of the system libraries that
# the JUCE modules we compile include (curl for web requests, freetype for fonts, png and jpeg for
# images, X11 and its extensions for windows).
packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source juce-tools
  libcurl4-openssl-dev libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libxrender-dev
)

case "$profile" in
  build) ;;
  test)
    # GoogleTest and Google Benchmark; a virtual display with a window manager for the tests that open
    # windows (JUCE windows fail on a bare X server), xprop to see the manager is up, a system
    # sans-serif face for the text that names no embedded font, and the X test extension's library,
    # through which the end-to-end editor test presses the hosted editor's buttons.
    packages+=(libgtest-dev libbenchmark-dev xvfb xauth openbox x11-utils fonts-dejavu-core libxtst-dev)
    ;;
  fuzz)
    packages+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev llvm)
    ;;
  *)
    echo "usage: $0 [build|test|fuzz]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs what is missing (Debian 12 packages), configures and builds.
# Usage: scripts/setup.sh [--no-build] [build-dir] [extra cmake arguments...]
#   --no-build  installs and configures only (scripts/test.sh times the build apart)
set -euo pipefail
cd "$(dirname "$0")/.."

build=1
if [ "${1:-}" = --no-build ]; then
  build=0
  shift
fi

packages=(
  build-essential cmake ninja-build pkg-config ccache clang
  qt6-base-dev qt6-image-formats-plugins qtkeychain-qt6-dev
  libraw-dev libexempi-dev libiptcdata0-dev libturbojpeg0-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev libexiv2-dev libvips-tools
  fonts-noto-cjk fonts-liberation fonts-dejavu-core fonts-droid-fallback xdg-utils fontconfig
  qt6-translations-l10n
  libimage-exiftool-perl exiv2 xvfb xauth openbox xdotool imagemagick x11-utils clang-format clang-tidy
  libjpeg-turbo-progs libtiff-dev libtiff-tools nodejs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
if ((build)); then
  cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
fi

#!/usr/bin/env bash
# Installs every Debian package Lumidarwell needs to build, test, fuzz and benchmark.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libtiff-dev
  libtinyxml-dev libminizip-dev libgif-dev libwmf-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xdg-utils fonts-dejavu-core fontconfig xvfb xauth
  netpbm imagemagick libtiff-tools libjpeg-turbo-progs unzip locales
)

# With --bench, also the peers the benchmarks compare against.
if [ "${1:-}" = "--bench" ]; then
  packages+=(libopencv-dev libmagick++-dev libvips-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

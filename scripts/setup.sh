#!/usr/bin/env bash
# Installs every Debian package Lumidarwell needs to build, test, fuzz and benchmark.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libtiff-dev
  libtinyxml-dev libminizip-dev libgif-dev libwmf-dev libcurl4-openssl-dev ca-certificates
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # The vector library the pixel kernels are written in (one source for every instruction set).
  libhwy-dev
  xdg-utils fonts-dejavu-core fontconfig xvfb xauth libxtst-dev libxcb1-dev libxcb-shm0-dev libxfixes-dev
  netpbm imagemagick xdotool xclip libxml2-utils libtiff-tools poppler-utils libjpeg-turbo-progs libimage-exiftool-perl unzip locales
  libemf2svg-dev qt6-svg-dev giflib-tools libwmf-bin icoutils fonts-urw-base35 libmagickcore-6.q16-6-extra
  shared-mime-info trash-cli
  # Glyphs the interface faces lack (file names in Chinese or Japanese script) come from this font.
  fonts-droid-fallback
  # The save test watches the flushes and renames of a save.
  strace
  # The one-language test looks the program's words up in the Dutch and English word lists.
  wdutch wamerican wbritish
  # The peers the benchmarks compare against: every machine builds the same benchmarks.
  libopencv-dev libmagick++-dev libvips-dev libvips-tools libpixman-1-dev exiv2
  # The magnetic path search's peer, run by Debian's interpreter (/usr/bin/python3).
  python3-skimage
  # scripts/conformance.sh compares pictures with numpy under Debian's interpreter.
  python3-numpy
  # The scanner stand-in reads SANE devices; scanimage is the tests' oracle, the test backend their device.
  libsane-dev libsane1 sane-utils
)

# "--bench" once installed the benchmarks' peers apart; they are part of the list above now, and
# the option is still taken (and does nothing more) for scripts that pass it.
case "${1:-}" in
  ""|--bench) ;;
  *) echo "setup: unknown option '$1'" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that the C library's numbers stay in the "C" locale on a German desktop,
# so that locale must exist.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  echo "setup: generating de_DE.UTF-8"
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# The file lists' date texts are tested under a Dutch desktop.
if ! locale -a 2>/dev/null | grep -qi '^nl_NL\.utf-\?8$'; then
  echo "setup: generating nl_NL.UTF-8"
  $SUDO sed -i 's/^# *nl_NL.UTF-8 UTF-8/nl_NL.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^nl_NL.UTF-8 UTF-8' /etc/locale.gen || echo 'nl_NL.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

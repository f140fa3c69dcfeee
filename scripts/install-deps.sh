#!/usr/bin/env bash
# Installs the Debian packages Tonelift builds and tests with. Safe to run again.
set -euo pipefail

packages=(
  cmake g++ make ninja-build pkg-config
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins
  libexiv2-dev libgif-dev
  libheif-dev libheif-examples libraw-dev liblcms2-dev
  libimage-exiftool-perl
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core
  openbox xdotool python3
  desktop-file-utils appstream
  dpkg-dev lintian man-db
  at-spi2-core python3-pyatspi dbus
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every Debian package the kit needs to build, test and run. Safe to run twice:
# apt-get skips what is already there, and nothing is fetched when all is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  flex bison
  nettle-dev libhidapi-dev
  libsndfile1-dev libsoxr-dev libebur128-dev libmpg123-dev
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libqt6svg6
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libgl-dev libxkbcommon-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  xvfb xauth x11-utils imagemagick hyperfine time
  espeak-ng libespeak-ng-dev sox libsox-fmt-mp3 lame fonts-dejavu-core
  desktop-file-utils appstream shared-mime-info dpkg-dev lintian man-db
  qemu-system-x86 linux-image-amd64 busybox-static
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"

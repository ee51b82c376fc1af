#!/usr/bin/env bash
# Puts every Debian package Nivex builds, runs and tests with on this machine.
# Safe to run again: it asks apt only for what is missing, and says nothing
# when all is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsparsehash-dev zlib1g-dev libpng-dev libjpeg-dev lzma-dev
  mono-runtime mono-mcs libmono-2.0-dev libmonoboehm-2.0-dev python3
  libmono-corlib4.5-dll libmono-system4.0-cil libmono-system-core4.0-cil libmono-system-xml4.0-cil
  libmono-system-configuration4.0-cil libmono-system-security4.0-cil libmono-security4.0-cil
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libx11-dev libcurl4-openssl-dev libbullet-dev libopenal-dev libasound2-dev libsndfile1-dev libmpg123-dev libopenmpt-dev libenet-dev libsodium-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libfreetype-dev fonts-dejavu-core
  # The narrow face of the menu slots' numbers.
  fonts-dejavu-extra
  nlohmann-json3-dev librsvg2-dev libcairo2-dev android-libetc1-dev
  xvfb clang libclang-rt-14-dev openssl
  # The play scripts' patterns, matched in linear time.
  libre2-dev
  # The newcomer's trial by mouse in a window under Xvfb: clicks and screenshots.
  xdotool imagemagick
  stress-ng
  # SHA-256 digests of the data folder's assemblies and the device identifier.
  libssl-dev
  # A failing read of the preferences file in its tests, injected at the system call.
  strace
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

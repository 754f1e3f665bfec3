#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the station need, when missing
# (rsvg-convert draws the icons, scdoc writes the manual pages),
# then configures and builds the given CMake preset (default: dev).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libjpeg62-turbo-dev libturbojpeg0-dev libsodium-dev qt6-base-dev libasound2-dev
          librsvg2-bin scdoc xvfb xdotool imagemagick)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

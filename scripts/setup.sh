#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the station need, when missing
# (rsvg-convert draws the icons, scdoc writes the manual pages),
# then configures and builds the given CMake preset (default: dev).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libjpeg62-turbo-dev libturbojpeg0-dev libsodium-dev qt6-base-dev libasound2-dev libxcb-xkb-dev
          librsvg2-bin scdoc xvfb xdotool x11-xserver-utils imagemagick)
scripts/install-packages.sh setup "${packages[@]}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

#!/usr/bin/env bash
# Builds the Debian package vistaro_VERSION_amd64.deb in the repository root: the Release
# programs only (no tests, no benchmarks), with their menu entry, icons, metadata, manual
# pages, completions and documents. Installs what the build needs first (Debian 12, apt).
#   ./package.sh                 build the package
#   sudo apt-get install ./vistaro_*.deb
#   ./package.sh windows         vistaro-VERSION-windows-x64.zip and vistaro-VERSION-setup.exe
#                                from the mingw preset's Release programs (NSIS's makensis)
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = windows ]; then
  scripts/windows-deps.sh
  scripts/install-packages.sh package nsis zip unzip
  cmake --preset mingw >/dev/null
  cmake --build --preset mingw --target vistaro vistaro-settings vistaro-frame vistaro-host
  exec scripts/windows-package.sh build/mingw .
fi

packages=(cmake ninja-build g++ pkg-config libjpeg62-turbo-dev libsodium-dev qt6-base-dev
          libasound2-dev libxcb-xkb-dev librsvg2-bin scdoc libgstreamer1.0-dev
          libgstreamer-plugins-base1.0-dev dpkg-dev file
          libopencv-objdetect-dev libopencv-imgproc-dev opencv-data)
scripts/install-packages.sh package "${packages[@]}"

cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB >/dev/null)
ls -1 vistaro_*_amd64.deb

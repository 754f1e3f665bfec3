#!/usr/bin/env bash
# Installs the Debian 12 packages a CMake preset needs, when missing, then configures and builds
# the preset (default: dev). The `run` preset is the station and its tools alone and needs only
# their packages (rsvg-convert draws the icons, scdoc writes the manual pages); every other
# preset builds the tests too and adds the test tools.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}

# GStreamer: the simulated camera's live picture source (--sim-source); its base and good plugins
# give the conversion, the appsink, v4l2src, the test sources and the JPEG decoder.
station=(cmake ninja-build g++ pkg-config libjpeg62-turbo-dev libsodium-dev qt6-base-dev
         libasound2-dev libxcb-xkb-dev librsvg2-bin scdoc libgstreamer1.0-dev
         libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
         libopencv-objdetect-dev libopencv-imgproc-dev opencv-data)  # the face finder
# GoogleTest and Google Benchmark, TurboJPEG (the frame decoder's reference), the private
# X server and desktop tools of the end-to-end tests (xset turns the server's auto-repeat on,
# xprop reads the window manager's properties, openbox is the window manager of the tests that
# need one), and GStreamer's libav plugins, which desktops commonly have: the suite runs on a
# machine that has them, as users' machines do (the live source's tests see only their own set).
tests=(libgtest-dev libgmock-dev libbenchmark-dev libturbojpeg0-dev xvfb xdotool
       x11-xserver-utils x11-utils imagemagick openbox gstreamer1.0-libav)
if [ "$preset" = run ]; then
  scripts/install-packages.sh setup "${station[@]}"
else
  scripts/install-packages.sh setup "${station[@]}" "${tests[@]}"
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"

#!/usr/bin/env bash
# Installs the Debian 12 packages a CMake preset needs, when missing, then configures and builds
# the preset (default: dev). The `run` preset is the station and its tools alone and needs only
# their packages (rsvg-convert draws the icons, scdoc writes the manual pages); every other
# preset builds the tests too and adds the test tools.
#   scripts/setup.sh [--brief] [PRESET]
# It says each phase in one line. The build's own output goes to standard output as it comes;
# with --brief (./run.sh) it goes to build/PRESET/setup.log instead, a terminal shows ninja's
# progress in one line, and a failure shows the log's last lines.
set -euo pipefail
cd "$(dirname "$0")/.."
brief=false
if [ "${1:-}" = --brief ]; then brief=true; shift; fi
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

if ! $brief; then
  echo "setup: configuring build/$preset …"
  cmake --preset "$preset" >/dev/null
  echo "setup: building build/$preset …"
  cmake --build --preset "$preset"
  exit
fi

log=build/$preset/setup.log
mkdir -p "build/$preset"
: >"$log"
failed() {  # what failed
  local lines=30 shown
  # What ninja's failed steps said, without the steps that went on meanwhile; else (CMake
  # itself failed) the log's end.
  shown=$(awk '/^FAILED: / { on = 1 }
               /^\[[0-9]+\/[0-9]+\] |^ninja: build stopped/ { on = 0 }
               on' "$log")
  [ -n "$shown" ] || shown=$(tail -n "$lines" "$log")
  echo "setup: $1 failed; the last lines of its output (all of it: $(pwd)/$log):" >&2
  # The name of the failed step stays when its output is longer than the lines shown.
  if [ "$(wc -l <<<"$shown")" -gt "$lines" ]; then
    printf '%s\n…\n' "$(head -n 1 <<<"$shown")" >&2
  fi
  tail -n "$lines" <<<"$shown" >&2
  exit 1
}
# ninja's status lines ("[12/142] Building CXX object …") over each other in one terminal line,
# cut to the terminal's width so that none wraps.
progress() {
  local line width
  width=$(tput cols 2>/dev/null || echo 80)
  while IFS= read -r line; do
    [[ $line == '['[0-9]*/[0-9]*']'* ]] && printf '\r\033[K%s' "${line:0:width-1}"
  done
  printf '\r\033[K'
}

echo "setup: configuring build/$preset …"
cmake --preset "$preset" >>"$log" 2>&1 || failed "configuring build/$preset"
# A dry run's last status line has the number of steps the build will take.
steps=$(cmake --build --preset "$preset" -- -n 2>/dev/null | sed -n 's|^\[[0-9]*/\([0-9]*\)\].*|\1|p' |
        tail -n 1)
if [ -z "$steps" ]; then
  echo "setup: build/$preset is up to date"
  exit
fi
[ "$steps" = 1 ] && steps="1 step" || steps="$steps steps"
echo "setup: building build/$preset ($steps) …"
start=$SECONDS
if [ -t 1 ]; then
  cmake --build --preset "$preset" 2>&1 | tee -a "$log" | progress ||
    failed "building build/$preset"
else
  cmake --build --preset "$preset" >>"$log" 2>&1 || failed "building build/$preset"
fi
echo "setup: built build/$preset in $((SECONDS - start)) s"

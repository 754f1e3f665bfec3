#!/usr/bin/env bash
# Sets up what the station needs on Debian 12, builds it and its tools alone (the `run` preset,
# build/run: no tests, benchmarks or fuzz targets) and starts it on the simulated camera.
# Extra arguments go to the station (see: ./run.sh --help). Without a display it takes one
# picture instead, as the station's --capture-to does, and names the file it wrote. Each phase
# of the set-up is one line on standard error; a failure shows the last lines of what failed
# and names its log.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh --brief run >&2  # what it does is no part of the station's output
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " $* " in
    *" --help "* | *" -h "* | *" --version "* | *" --capture-to"*) ;;
    *) echo "run.sh: no display to show the station on (neither DISPLAY nor WAYLAND_DISPLAY is set);" >&2
       echo "run.sh: taking one picture instead: vistaro --capture-to vistaro-photo.jpg" >&2
       build/run/vistaro --capture-to vistaro-photo.jpg "$@" >/dev/null
       echo "run.sh: wrote $(pwd)/vistaro-photo.jpg"
       exit 0 ;;
  esac
fi
exec build/run/vistaro "$@"

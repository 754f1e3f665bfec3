#!/usr/bin/env bash
# Sets up what the station needs on Debian 12, builds it and starts it on the simulated camera.
# Extra arguments go to the station (see: ./run.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh dev >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  case " $* " in
    *" --help "*) ;;
    *) echo "run.sh: no display to show the station on (DISPLAY is not set)." >&2
       echo "run.sh: start it from a desktop session, or under Xvfb: xvfb-run ./run.sh" >&2
       exit 1 ;;
  esac
fi
exec build/dev/vistaro "$@"

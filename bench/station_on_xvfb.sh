# Sourced by the live-view scripts: checks for the station and the commands a script needs,
# makes a work folder, starts a private Xvfb ($disp) and stops everything at exit. The station
# a script starts goes in $spid so that it is stopped too.
#   station_on_xvfb SCRIPT_NAME BUILD_DIR COMMAND...
station_on_xvfb() {
  local name=$1 build=$2 c
  shift 2
  station=$build/vistaro
  [ -x "$station" ] || { echo "$name: no station at $station (build it first)" >&2; exit 64; }
  for c in Xvfb "$@"; do
    command -v "$c" >/dev/null || { echo "$name: needs $c (apt-get install xvfb xdotool)" >&2; exit 64; }
  done
  work=$(mktemp -d)
  xpid= spid=
  trap station_on_xvfb_cleanup EXIT
  for n in $(seq 80 99); do [ -e /tmp/.X$n-lock ] || { disp=:$n; break; }; done
  Xvfb "$disp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
  sleep 1
}

station_on_xvfb_cleanup() {
  [ -n "$spid" ] && kill "$spid" 2>/dev/null && wait "$spid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}

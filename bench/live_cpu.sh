#!/usr/bin/env bash
# The station's CPU cost in live view, as an operator's PC pays it: the real program on the
# simulated camera under a private Xvfb, its own CPU time (user + system, from /proc) over
# SECONDS after the window has shown its first live frames, for camera type 0 and 1 and
# rotation 0 and 1. The simulated camera runs inside the station's process, so its rendering
# and encoding count too.
#
#   bench/live_cpu.sh [BUILD_DIR] [SECONDS]      (defaults build/dev, 20)
#
# Prints one line per case: camera type, rotation, CPU seconds, percent of one core.
# Needs Xvfb and xdotool.
set -euo pipefail
build=${1:-build/dev}
seconds=${2:-20}
. "$(dirname "$0")/station_on_xvfb.sh"
station_on_xvfb live_cpu.sh "$build" xdotool

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

printf '%-12s %-9s %-12s %s\n' "camera type" rotation "CPU seconds" "% of one core"
for type in 0 1; do
  for rotation in 0 1; do
    model=$([ $type = 0 ] && echo 64 || echo 62)
    mount=$([ $rotation = 1 ] && echo side || echo upright)
    printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vistaro]\r\n"RotationAngle"=dword:%08x\r\n' \
      "$rotation" >"$work/registry.reg"
    DISPLAY=$disp VISTARO_SOCKET=$work/station.sock "$station" --registry "$work/registry.reg" \
      --log= --sim-model "$model" --sim-mount "$mount" >"$work/out.txt" 2>&1 & spid=$!
    wid=
    for _ in $(seq 1 100); do
      wid=$(DISPLAY=$disp xdotool search --onlyvisible --name '^Vistaro$' 2>/dev/null | head -n1) || true
      [ -n "$wid" ] && break
      sleep 0.1
    done
    [ -n "$wid" ] || { echo "live_cpu.sh: the station showed no window" >&2; cat "$work/out.txt" >&2; exit 1; }
    sleep 2  # past the head's start-up waits: live frames are flowing
    before=$(cpu_ticks "$spid")
    sleep "$seconds"
    after=$(cpu_ticks "$spid")
    kill "$spid"; wait "$spid" 2>/dev/null || true; spid=
    awk -v t=$type -v r=$rotation -v d=$((after - before)) -v hz="$ticks" -v s="$seconds" \
      'BEGIN { printf "%-12s %-9s %-12.2f %.1f\n", t, r, d / hz, 100 * d / hz / s }'
  done
done

#!/usr/bin/env bash
# How long an operator waits from starting the station to its first live frame, and how much
# of that the camera's protocol prescribes (the waits of the head's start-up, which the
# station only sits through). The real program on the simulated camera under a private Xvfb,
# RUNS times; the station logs the first live frame with its own figures.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      (defaults build/dev, 5)
#
# Prints per run: launch to the first live frame as seen from outside (process start, library
# loading and window included), the prescribed waits, and the difference; then the medians.
# Needs Xvfb.
set -euo pipefail
build=${1:-build/dev}
runs=${2:-5}
. "$(dirname "$0")/station_on_xvfb.sh"
station_on_xvfb startup.sh "$build"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-4s %-22s %-16s %s\n' run "launch to frame (ms)" "waits (ms)" "start-up less waits (ms)"
: >"$work/totals"; : >"$work/waits"; : >"$work/own"
for run in $(seq 1 "$runs"); do
  log=$work/station-$run.log
  launched=$(date +%s%3N)
  DISPLAY=$disp VISTARO_SOCKET=$work/station.sock "$station" --registry "$work/registry.reg" \
    --log "$log" >/dev/null 2>&1 & spid=$!
  line=
  for _ in $(seq 1 200); do
    line=$(grep -m1 "first live frame shown" "$log" 2>/dev/null) && break
    sleep 0.05
  done
  kill "$spid"; wait "$spid" 2>/dev/null || true; spid=
  [ -n "$line" ] || { echo "startup.sh: the station logged no first live frame" >&2; exit 1; }
  # "YYYY-MM-DD HH:MM:SS.mmm INFO start: first live frame shown N ms after start-up, W ms ..."
  shown=$(date -d "$(cut -d' ' -f1-2 <<<"$line")" +%s%3N)
  waits=$(sed -E 's/.*, ([0-9]+) ms of them.*/\1/' <<<"$line")
  total=$((shown - launched))
  printf '%-4s %-22s %-16s %s\n' "$run" "$total" "$waits" "$((total - waits))"
  echo "$total" >>"$work/totals"; echo "$waits" >>"$work/waits"; echo $((total - waits)) >>"$work/own"
done
printf '%-4s %-22s %-16s %s\n' median "$(median <"$work/totals")" "$(median <"$work/waits")" \
  "$(median <"$work/own")"

#!/usr/bin/env bash
# A station left running with a picture every few seconds: its memory and open descriptors
# at the start and the end, the pictures taken, and its CPU time. Runs the real station on Qt's
# offscreen platform (no display needed), driven by vistaro-host over its socket; each press of
# "&CAPTURE" writes the JPG file of the fixed name.
#   bench/soak.sh BUILD_DIR [SECONDS] [EVERY]      (defaults 600 s, a picture every 5 s)
set -u
build=${1:?usage: bench/soak.sh BUILD_DIR [SECONDS] [EVERY]}
seconds=${2:-600} every=${3:-5}
station=$build/vistaro host=$build/tools/vistaro-host
[ -x "$station" ] && [ -x "$host" ] || { echo "soak: build the station and tools first" >&2; exit 64; }
work=$(mktemp -d)
trap 'kill "$spid" 2>/dev/null; wait "$spid" 2>/dev/null; rm -rf "$work"' EXIT
export VISTARO_SOCKET=$work/run/station.sock QT_QPA_PLATFORM=offscreen
# JPG, fixed name, no review: every press delivers a file.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vistaro]\r\n"Capture Type"=dword:00000001\r\n"PreviewCapture"=dword:00000000\r\n"JPG File Name"="%s"\r\n' \
  "$work/soak.jpg" > "$work/registry.reg"
"$station" --registry "$work/registry.reg" --log "$work/station.log" >/dev/null 2>"$work/err" & spid=$!
for _ in $(seq 1 100); do [ -S "$VISTARO_SOCKET" ] && break; sleep 0.1; done
sleep 3  # past the start-up
state() { # resident kB, open descriptors, CPU ticks
  echo "$(awk '/VmRSS/ {print $2}' /proc/$spid/status) $(ls /proc/$spid/fd | wc -l)" \
       "$(awk '{print $14 + $15}' /proc/$spid/stat)"
}
read -r rss0 fds0 cpu0 <<<"$(state)"
taken=0 failed=0 start=$SECONDS
while [ $((SECONDS - start)) -lt "$seconds" ]; do
  rm -f "$work/soak.jpg"
  if "$host" --timeout 10 press capture >/dev/null 2>&1 && sleep 1 && [ -s "$work/soak.jpg" ]; then
    taken=$((taken + 1))
  else
    failed=$((failed + 1))
  fi
  sleep "$((every - 1))"
done
read -r rss1 fds1 cpu1 <<<"$(state)"
hz=$(getconf CLK_TCK)
echo "soak: $((SECONDS - start)) s, $taken pictures taken, $failed failed;" \
     "resident memory $rss0 -> $rss1 kB, open descriptors $fds0 -> $fds1;" \
     "CPU $(awk -v c=$((cpu1 - cpu0)) -v h="$hz" -v s=$((SECONDS - start)) 'BEGIN { printf "%.1f %% of one core", 100 * c / h / s }')"

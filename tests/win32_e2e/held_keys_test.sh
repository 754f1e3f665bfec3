#!/usr/bin/env bash
# vistaro.exe under Wine on a real X server: a key held down is one key-down for the station,
# however the server repeats it. The X server's own auto-repeat drives the keys (xdotool holds
# them down, as a person does); the simulated camera's request log says what the head was sent.
#   held_keys_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$1
source=$2
station=$build/vistaro.exe
for tool in Xvfb xdotool xset wine; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
[ -f "$station" ] || { echo "SKIP: $station is not built"; exit 0; }

export WINEPREFIX=${VISTARO_E2E_WINEPREFIX:-$build/wineprefix-e2e}
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
xvfb=
station_pid=
finish() {
  [ -n "$station_pid" ] && kill "$station_pid" 2>/dev/null
  # The key goes while the display is still there, and Wine's server ends before it does: a
  # server left behind with its desktop on a display that is gone makes the next program of
  # this prefix wait for ever.
  wine reg delete 'HKCU\Software\Vistaro' /f >/dev/null 2>&1 || true
  timeout 60 wineserver -w 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
xset r on r rate 300 30
xset q | grep -q 'auto repeat:  on' || fail "the X server's auto-repeat is off"

# A fresh station: the prefix is made on first use, with the other end-to-end tests' steps.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$source/scripts/wine-x-run.sh" cmd /c exit 0 >/dev/null 2>&1 || true
fi
wine reg delete 'HKCU\Software\Vistaro' /f >/dev/null 2>&1 || true
log=$work/requests.log
wine "$station" --device sim --sim-log "Z:${log//\//\\}" >"$work/station.out" 2>&1 &
station_pid=$!
window=
for _ in $(seq 180); do
  window=$(xdotool search --onlyvisible --name '^Vistaro$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && [ -s "$log" ] && grep -q ' frame ' "$log" 2>/dev/null && break
  sleep 0.5
done
[ -n "$window" ] || fail "no window captioned Vistaro; the station said: $(cat "$work/station.out")"
# The start-up's head commands are over once the first frames come.
sleep 3
# The keyboard to the station window: a click on its face, below the "Adjust" button's group.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 540)) $((Y + 600)) click 1
sleep 0.5

# The codes written to the head's command register while the shell line `keys` runs.
commands_of() {
  local seen
  seen=$(wc -l <"$log")
  bash -c "$1"
  sleep 0.4  # the station hears the last release
  tail -n +$((seen + 1)) "$log" | awk '$2 == "wr" && $3 == 7 { printf "%s ", $4 }'
}
expect() {
  local what=$1 got=$2 want=$3
  [ "$got" = "$want" ] || fail "$what: the head was sent [${got% }], not [${want% }]"
  echo "ok: $what: ${got% }"
}
zoom_stop=3 zoom_in_slow=21 zoom_in_medium=1 up_step=161

held=$(commands_of "xdotool keydown KP_Add; sleep 1.5; xdotool keyup KP_Add")
expect "keypad plus held 1.5 s" "$held" "$zoom_in_medium $zoom_stop "
expect "Up held 1.5 s" "$(commands_of "xdotool keydown Up; sleep 1.5; xdotool keyup Up")" \
  "$up_step $up_step $up_step $up_step "
shifted=$(commands_of "xdotool keydown KP_Add; sleep 0.6; xdotool keydown Shift_L; sleep 0.6;
  xdotool keyup Shift_L; sleep 0.6; xdotool keyup KP_Add")
expect "Shift during a held plus" "$shifted" \
  "$zoom_in_medium $zoom_in_slow $zoom_in_medium $zoom_stop "
kill -0 "$station_pid" 2>/dev/null || fail "the station ended"

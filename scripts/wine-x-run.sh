#!/usr/bin/env bash
# Runs a Windows program under Wine on a display of its own: CTest's emulator for the end-to-end
# tests of the mingw preset, whose programs start vistaro.exe and look at its windows. Each run
# gets a private Xvfb on a free display, stopped again when the program and every Wine process
# it started have ended. The Wine prefix is the end-to-end tests' own
# (build/mingw/wineprefix-e2e, made on first use), apart from the portable suites' one, so that
# the windows, registry and clipboard these tests look at hold nothing of any other test's.
# Wine's debug channels are off, and the .NET and HTML runtimes are not installed.
#   scripts/wine-x-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${VISTARO_E2E_WINEPREFIX:-$root/build/mingw/wineprefix-e2e}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
command -v Xvfb >/dev/null || { echo "wine-x-run: Xvfb is not installed (xvfb)" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
finish() {
  # Wine's server ends a moment after its last process; the display must outlive them all.
  timeout 60 wineserver -w 2>/dev/null || true
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display itself and writes its number, so runs at the same time never race
# for one; -noreset keeps it as it is while one program after the other comes and goes.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && grep -q $'\n' "$work/display" && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
number=$(head -n 1 "$work/display" 2>/dev/null || true)
if [ -z "$number" ]; then
  echo "wine-x-run: Xvfb did not come up:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$number

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Programs started at once wait for the one that makes the prefix.
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wine wineboot --init >/dev/null 2>&1
      # A program that crashes is reported on standard error and ends, as without a display:
      # Wine's crash dialog would wait on the private display for a click that never comes.
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        >/dev/null 2>&1
    fi
  ) 9>"$WINEPREFIX.lock"
fi
status=0
wine "$@" || status=$?
exit "$status"

#!/usr/bin/env bash
# Runs a Windows program under Wine: CTest's emulator for the mingw preset. The Wine prefix is
# the build's own (build/mingw/wineprefix, made on first use), Wine's debug channels are off,
# and the .NET and HTML runtimes, which a console program never needs, are not installed.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${VISTARO_WINEPREFIX:-$root/build/mingw/wineprefix}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The portable suites open no window: no X display for them to find.
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Programs started at once wait for the one that makes the prefix.
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || wine wineboot --init >/dev/null 2>&1
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"

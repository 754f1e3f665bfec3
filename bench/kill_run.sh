#!/usr/bin/env bash
# What a kill at any moment leaves behind: runs the station in its one-picture mode KILLS times
# (default 200) on one picture file and one settings hive, each run killed with SIGKILL at a
# random moment of its start-up, capture, save or close, then checks what a kill must never
# leave: a torn picture or hive, or a temporary file that nobody removes. Ends with one clean run
# and counts what is left beside the picture and the hive.
#   bench/kill_run.sh BUILD_DIR [KILLS]
set -u
build=${1:?usage: bench/kill_run.sh BUILD_DIR [KILLS]}
kills=${2:-200}
station=$build/vistaro
settings=$build/tools/vistaro-settings
[ -x "$station" ] || { echo "kill_run: no station at $station (build it first)" >&2; exit 64; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VISTARO_SOCKET=$work/run/station.sock QT_QPA_PLATFORM=offscreen
hive=$work/registry.reg picture=$work/photo.jpg
run() { "$station" --registry "$hive" --log= --capture-to "$picture" >/dev/null 2>&1; }

run || { echo "kill_run: the first picture failed" >&2; exit 1; }
torn=0 leftovers_max=0 killed=0
for i in $(seq 1 "$kills"); do
  run & pid=$!
  # A moment anywhere in a run of about 3 s: start-up, capture, save, close.
  sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.3f", rand() * 3.2 }')"
  kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
  wait "$pid" 2>/dev/null
  # The picture is whole (a JPEG ends with its end marker) and the hive reads.
  if [ "$(tail -c 2 "$picture" | od -An -tx1 | tr -d ' \n')" != ffd9 ] ||
     ! "$settings" --registry "$hive" show >/dev/null 2>&1; then
    torn=$((torn + 1))
  fi
  left=$(find "$work" -maxdepth 1 -name '.photo.jpg.*' -o -maxdepth 1 -name 'registry.reg.tmp' | wc -l)
  [ "$left" -gt "$leftovers_max" ] && leftovers_max=$left
done
run || echo "kill_run: the run after the kills failed" >&2
after=$(find "$work" -maxdepth 1 -name '.photo.jpg.*' -o -maxdepth 1 -name 'registry.reg.tmp' | wc -l)
echo "kill_run: $kills runs, $killed killed before they ended; torn pictures or hives: $torn;" \
     "temporaries at most $leftovers_max at once during the kills, $after after the next clean run"
[ "$torn" -eq 0 ] && [ "$after" -eq 0 ]

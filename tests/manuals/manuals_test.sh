#!/usr/bin/env bash
# The manual pages say what the programs say of themselves: every option and every exit status
# that a program's --help names appears in its page, the station's page names every fault of
# --sim-faults' list, and each page's ENVIRONMENT names the variables of the station
# (VISTARO_*, XDG_*) that the program's sources read. Only names are compared, never wording.
# Arguments: the build folder, the source.
set -euo pipefail
build=$1
source=$2
status=0
check() {  # program, help text
  local program=$1 help=$2 page=$source/docs/man/$1.1.scd word
  for word in $(grep -oE -- '--[a-z][a-z-]*' <<< "$help" | sort -u); do
    grep -qF -- "*$word*" "$page" || { echo "$page: no $word, which $program --help names"; status=1; }
  done
  for word in $(grep -oE '(^|[ ;,])[0-9]+ [a-z(]' <<< "$(grep -A9 -i 'exit status' <<< "$help")" |
                grep -oE '[0-9]+' | sort -u); do
    grep -qx -- "\*$word\*" "$page" || { echo "$page: no exit status $word"; status=1; }
  done
}
# The variables a program reads are named as string literals in its sources: the station's in
# src/ (less the Windows code), a tool's in its own folder.
environment() {  # program, sources
  local page=$source/docs/man/$1.1.scd section word
  section=$(sed -n '/^# ENVIRONMENT/,/^# [A-Z]/p' "$page")
  for word in $(grep -rhoE --include='*.cpp' --include='*.h' --exclude-dir=win32 \
                  '"(VISTARO|XDG)_[A-Z_]+"' "${@:2}" | tr -d '"' | sort -u); do
    grep -qF -- "*$word*" <<<"$section" ||
      { echo "$page: no $word in ENVIRONMENT, which $1 reads"; status=1; }
  done
}

help=$("$build/vistaro" --help)
check vistaro "$help"
faults=$(grep -E '^      [a-z]' <<<"$help" | sed -E 's/^ +([a-z]+).*/\1/')
[ -n "$faults" ] || { echo "vistaro --help lists no faults"; status=1; }
for word in $faults; do
  grep -qF -- "*$word*" "$source/docs/man/vistaro.1.scd" ||
    { echo "$source/docs/man/vistaro.1.scd: no fault $word, which vistaro --help lists"; status=1; }
done
environment vistaro "$source/src"
environment vistaro-settings "$source/tools/vistaro-settings"
environment vistaro-host "$source/tools/vistaro-host"
environment vistaro-frame "$source/tools/vistaro-frame"
check vistaro-frame "$("$build/tools/vistaro-frame" --help)"
check vistaro-settings "$("$build/tools/vistaro-settings" --help)"
check vistaro-host "$("$build/tools/vistaro-host" --help)"
exit $status

#!/usr/bin/env bash
# The manual pages say what the programs say of themselves: every option and every exit status
# that a program's --help names appears in its page. Arguments: the build folder, the source.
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
check vistaro "$("$build/vistaro" --help)"
check vistaro-frame "$("$build/tools/vistaro-frame" --help)"
check vistaro-settings "$("$build/tools/vistaro-settings" --help)"
check vistaro-host "$("$build/tools/vistaro-host" --help)"
exit $status

#!/usr/bin/env bash
# The bash completions offer what the programs say of themselves: every option (and every
# command of a tool) that a program's --help names, and for the station every fault of the
# simulator's table as --help lists it, with '=' after the ones that need a value. Nothing
# else: an option or fault a completion offers is one the program knows. Only names are
# compared, so that the help's wording may change freely. Arguments: the build folder, the
# source.
set -euo pipefail
build=$1
source=$2
status=0
complaint() { echo "$1"; status=1; }

# The words of a completion's compgen -W lists, one a line; with a pattern, only the lists of
# the case branch that starts with it.
offered() {  # file, [branch]
  local text
  text=$(<"$1")
  [ -z "${2:-}" ] || text=$(sed -n "/^ *$2)/,/;;/p" <<<"$text")
  tr '\n' ' ' <<<"$text" | grep -oE "compgen -W '[^']*'" | sed "s/^compgen -W '//; s/'$//" |
    tr -s ' ' '\n' | sed '/^$/d' | sort -u
}
same() {  # what, the program's words, the completion's words, file
  local word
  for word in $(comm -23 <(sort -u <<<"$2") <(sort -u <<<"$3")); do
    complaint "$4: offers no $1 $word"
  done
}

check() {  # program, help text
  local program=$1 help=$2 file=$source/data/completions/$1 words options known word
  words=$(offered "$file")
  # The options: every --name of the help.
  options=$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
  same option "$options" "$words" "$file"
  # A tool's commands: the first words of the help's lines that explain them, "  name ...".
  if [ "$program" != vistaro ]; then
    same command "$(grep -E '^  [a-z]' <<<"$help" | sed -E 's/^  //; s/  .*//' |
                    tr ',' '\n' | awk '{ print $1 }')" "$words" "$file"
  fi
  # What it offers that the program does not know (every program answers --help).
  known=$(printf '%s\n--help\n' "$options")
  for word in $(grep -oE -- '--[a-z][a-z-]*' "$file" | sort -u); do
    grep -qx -- "$word" <<<"$known" || complaint "$file: offers $word, which $program does not know"
  done
}

help=$("$build/vistaro" --help)
check vistaro "$help"
check vistaro-frame "$("$build/tools/vistaro-frame" --help)"
check vistaro-settings "$("$build/tools/vistaro-settings" --help)"
check vistaro-host "$("$build/tools/vistaro-host" --help)"

# The faults: the lines of --sim-faults' list, "name[=N]  ...", "name=N  ..."; those that
# need a value are offered with their '=', to be followed by the value.
faults=$(grep -E '^      [a-z]' <<<"$help" | sed -E 's/^ +([a-z]+)(=?).*/\1\2/')
[ -n "$faults" ] || complaint "vistaro --help lists no faults"
file=$source/data/completions/vistaro
listed=$(offered "$file" --sim-faults)
same fault "$faults" "$listed" "$file"
for word in $(comm -13 <(sort -u <<<"$faults") <(sort -u <<<"$listed")); do
  complaint "$file: offers the fault $word, which vistaro --help does not list"
done
exit $status

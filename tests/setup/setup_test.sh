#!/usr/bin/env bash
# ./run.sh's set-up as a new user sees it: one line for each phase, only the missing packages
# installed (through sudo when not root), and on a failure the last lines of what failed with
# the path of its whole log. Runs the real run.sh and scripts on a small project of its own in
# place of the station, with apt, sudo and dpkg-query stood in for. Argument: the source.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

tree=$work/tree
mkdir -p "$tree/scripts" "$work/bin"
cp "$source/run.sh" "$tree/"
cp "$source/scripts/setup.sh" "$source/scripts/install-packages.sh" "$tree/scripts/"
cat >"$tree/CMakePresets.json" <<'JSON'
{ "version": 6,
  "configurePresets": [ { "name": "run", "generator": "Ninja", "binaryDir": "${sourceDir}/build/run" } ],
  "buildPresets": [ { "name": "run", "configurePreset": "run" } ] }
JSON
# Three steps: the second says 40 lines and fails unless the file build-ok is there, the third
# runs meanwhile and says its line after that failure; the "station" says what it was given.
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(fake NONE)
file(WRITE ${CMAKE_BINARY_DIR}/vistaro "#!/bin/sh\necho \"station: $*\"\n")
file(CHMOD ${CMAKE_BINARY_DIR}/vistaro PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
add_custom_command(OUTPUT one COMMAND ${CMAKE_COMMAND} -E touch one)
add_custom_command(OUTPUT two DEPENDS one COMMAND sh ${CMAKE_SOURCE_DIR}/step.sh)
add_custom_command(OUTPUT three COMMAND sh ${CMAKE_SOURCE_DIR}/other-step.sh)
add_custom_target(everything ALL DEPENDS two three)
CMAKE
printf '%s\n' "seq -f 'compiler line %g' 40" 'test -e "$(dirname "$0")/build-ok" && touch two' \
  >"$tree/step.sh"
printf '%s\n' 'sleep 1' 'echo the other step says this' 'touch three' >"$tree/other-step.sh"
# Installed are the packages not in $work/missing; apt-get installs by taking them off it and
# fails when $work/apt-fails is there; sudo and apt-get record how they were called.
cat >"$work/bin/dpkg-query" <<EOF2
#!/bin/sh
grep -qx "\$3" "$work/missing" 2>/dev/null || echo 'install ok installed'
EOF2
cat >"$work/bin/sudo" <<EOF2
#!/bin/sh
echo "sudo \$*" >>"$work/calls"
exec "\$@"
EOF2
cat >"$work/bin/apt-get" <<EOF2
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
seq -f 'apt line %g' 50
if [ -e "$work/apt-fails" ]; then echo 'E: Unable to fetch some archives'; exit 100; fi
if [ "\$1" = install ]; then : >"$work/missing"; fi
EOF2
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || exec /usr/bin/id "$@"\n' >"$work/bin/id"
chmod +x "$work/bin/"*

run() {  # arguments of run.sh; its output in $work/out, its status in $code
  code=0
  (cd "$tree" && PATH=$work/bin:$PATH DISPLAY=:99 ./run.sh "$@") >"$work/out" 2>&1 || code=$?
}
has() { grep -qF -- "$1" "$work/out" || fail "$2: no '$1' in:$(printf '\n'; cat "$work/out")"; }
lacks() { ! grep -qxF -- "$1" "$work/out" || fail "$2: '$1' in:$(printf '\n'; cat "$work/out")"; }

# Two packages missing and apt failing: their names, then apt's last lines and its log.
printf 'scdoc\nlibsodium-dev\n' >"$work/missing"
touch "$work/apt-fails"
run --help
[ "$code" -ne 0 ] || fail "a failed installation ended run.sh with 0"
has "setup: installing 2 packages: libsodium-dev scdoc …" "apt fails"
has "E: Unable to fetch some archives" "apt fails"
has "apt line 50" "apt fails"
lacks "apt line 20" "apt fails (only the last lines)"
lacks "setup: configuring build/run …" "apt fails (nothing after it)"
log=$(sed -n 's/.*(all of it: \(.*\)):$/\1/p' "$work/out")
{ [ -f "$log" ] && grep -q 'apt line 3$' "$log"; } || fail "apt fails: no whole log at '$log'"
rm -f "$log" "$work/apt-fails" "$work/calls"

# The installation through sudo, of those two alone; then a build that fails, off a terminal:
# the phases, no status lines, the build's last 30 lines and the log that has them all.
run --help
[ "$code" -ne 0 ] || fail "a failed build ended run.sh with 0"
grep -qx 'sudo apt-get install -y -qq libsodium-dev scdoc' "$work/calls" ||
  fail "not the missing packages alone through sudo:$(printf '\n'; cat "$work/calls")"
has "setup: configuring build/run …" "build fails"
has "setup: building build/run (3 steps) …" "build fails"
has "setup: building build/run failed; the last lines of its output (all of it: $tree/build/run/setup.log):" \
  "build fails"
has "compiler line 40" "build fails"
has "FAILED: two" "build fails (the failed step, before the lines shown)"
lacks "compiler line 10" "build fails (only the last lines)"
lacks "the other step says this" "build fails (the steps that went on)"
lacks "[1/2] Generating one" "build fails (status lines off a terminal)"
lacks "station: --help" "build fails (the station started)"
grep -qx 'compiler line 1' "$tree/build/run/setup.log" || fail "build fails: no whole log"

# Nothing missing: no installation; a build that succeeds starts the station with the arguments.
rm -f "$work/calls"
touch "$tree/build-ok"
run --help
[ "$code" -eq 0 ] || fail "a good build ended run.sh with $code"
[ ! -e "$work/calls" ] || fail "apt called with nothing missing: $(cat "$work/calls")"
has "setup: built build/run in" "good build"
has "station: --help" "good build"
lacks "compiler line 40" "good build (the build's output)"
run --help
has "setup: build/run is up to date" "second run"
# Without a display run.sh takes a picture in place of the window, but not for --version.
(cd "$tree" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" ./run.sh --version) \
  >"$work/out" 2>&1 || fail "--version without a display: run.sh failed"
has "station: --version" "--version without a display"
lacks "station: --capture-to vistaro-photo.jpg --version" "--version without a display"

# On a terminal the build's progress is ninja's status line, written over itself.
rm -rf "$tree/build"
(cd "$tree" && PATH=$work/bin:$PATH DISPLAY=:99 script -qec './run.sh --version' /dev/null) \
  >"$work/out" 2>&1 || fail "on a terminal: run.sh failed"
grep -qF $'\r\033[K[3/3] ' "$work/out" ||
  fail "on a terminal: no status line in:$(cat -v "$work/out")"
has "station: --version" "on a terminal"
exit $status

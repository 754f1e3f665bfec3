#!/usr/bin/env bash
# The Debian package as an administrator meets it: built by ./package.sh, checked by lintian,
# installed with apt, its programs run from /usr/bin, its manual pages, menu entry and
# metadata found and valid, the menu entry started on a private X server, and purged again in
# every outcome, leaving no installed file behind. Needs root (or sudo) and apt; refuses to
# touch a vistaro package that was installed before it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
say() { echo "package test: $*"; }
fail() { echo "package test: FAILED: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' vistaro 2>/dev/null | grep -q ' installed'; }
# The stations this test started: those of the installed program. Other stations on the machine
# (a user's, the other tests', which run beside this one) are not this test's to end.
installed_stations() {
  local pid
  for pid in $(pgrep -x vistaro || true); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != /usr/bin/vistaro ] || echo "$pid"
  done
}

if installed; then
  fail "a vistaro package is already installed here; remove it first (this test installs and purges its own)"
fi

# What the checks use.
tools=(lintian desktop-file-utils appstream man-db libgtk-3-bin xvfb xdotool)
"$root/scripts/install-packages.sh" "package test" "${tools[@]}"

work=$(mktemp -d)
listing=$work/installed-files
xvfb_pid=
cleanup() {
  local status=$?
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  installed_stations | xargs -r kill -TERM 2>/dev/null || true
  if installed; then
    DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq vistaro >/dev/null || status=1
  fi
  if [ -s "$listing" ]; then
    local left
    left=$(while read -r path; do [ ! -f "$path" ] || echo "$path"; done < "$listing")
    if [ -n "$left" ]; then
      echo "package test: FAILED: left behind after the purge:" >&2
      echo "$left" >&2
      status=1
    fi
  fi
  rm -rf "$work"
  [ "$status" -eq 0 ] && say "passed" || true
  exit "$status"
}
trap cleanup EXIT

say "building"
"$root/package.sh"
debs=("$root"/vistaro_*_amd64.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no package was made"

say "lintian"
lintian --no-tag-display-limit "$deb" > "$work/lintian" 2>&1 || true
if grep -q '^E:' "$work/lintian"; then cat "$work/lintian" >&2; fail "lintian reports errors"; fi
grep '^W:' "$work/lintian" || say "no lintian warnings"

say "installing $(basename "$deb")"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$deb" >/dev/null
dpkg-query -L vistaro > "$listing"

# A user of our own: nothing of the machine's user is read or written.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.local/state
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY VISTARO_REGISTRY VISTARO_LOG VISTARO_SOCKET QT_QPA_PLATFORM

say "the installed programs"
/usr/bin/vistaro --version | grep -qx "vistaro [0-9.]*" || fail "vistaro --version"
for tool in vistaro-frame vistaro-settings vistaro-host; do
  /usr/bin/$tool --version | grep -qx "$tool [0-9.]*" || fail "$tool --version"
done
/usr/bin/vistaro --capture-to "$work/face.jpg" > "$work/capture.out" || fail "vistaro --capture-to"
[ "$(head -c 2 "$work/face.jpg" | od -An -tx1 | tr -d ' ')" = ffd8 ] || fail "no JPEG picture written"
/usr/bin/vistaro-settings show > "$work/settings" || fail "vistaro-settings show"
grep -q '^Capture Type = ' "$work/settings" || fail "vistaro-settings show printed no settings"

say "manual pages, menu entry, metadata, completions"
for program in vistaro vistaro-frame vistaro-settings vistaro-host; do
  man -w "$program" | grep -q "/usr/share/man/man1/$program.1.gz" || fail "man -w $program"
  [ -f "/usr/share/bash-completion/completions/$program" ] || fail "no completion of $program"
done
desktop-file-validate /usr/share/applications/org.vistaro.Vistaro.desktop || fail "desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/org.vistaro.Vistaro.metainfo.xml > /dev/null ||
  fail "AppStream metadata"
for size in 16 24 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x$size/apps/vistaro.png" ] || fail "no $size-pixel icon"
done

say "starting Vistaro from the menu"
rm -f "$XDG_CONFIG_HOME/vistaro/registry.reg"  # the close routine must write it again
display=
for n in $(seq 90 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=:$n; break; }
done
[ -n "$display" ] || fail "no free X display"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry > /dev/null 2>&1 && break; sleep 0.1; done
gtk-launch org.vistaro.Vistaro > "$work/launch.log" 2>&1 || { cat "$work/launch.log" >&2; fail "gtk-launch"; }
window=
for _ in $(seq 300); do
  # The window manager finds the window by the class the entry names.
  window=$(xdotool search --class '^Vistaro$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window of class Vistaro (the entry's StartupWMClass) appeared"
[ "$(xdotool getwindowname "$window")" = Vistaro ] || fail "the window is not titled Vistaro"
installed_stations | xargs -r kill -TERM
for _ in $(seq 300); do [ -n "$(installed_stations)" ] || break; sleep 0.1; done
[ -z "$(installed_stations)" ] || fail "the station did not close on SIGTERM"
[ -f "$XDG_CONFIG_HOME/vistaro/registry.reg" ] || fail "the station closed without saving its settings"

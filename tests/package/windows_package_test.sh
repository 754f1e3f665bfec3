#!/usr/bin/env bash
# The Windows packages as a station owner meets them, under Wine in a prefix of this test's own:
# the zip holds the programs and their documents; the setup program, run silently, installs
# them under Program Files with a Start-menu entry and an entry in the list of installed
# programs, the installed station answers --version, and the silent uninstall takes all of it
# away again but the user's settings.
#   tests/package/windows_package_test.sh FOLDER    (where ./package.sh windows wrote them)
set -euo pipefail
folder=$(cd "${1:-.}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -nE 's/^project\(vistaro VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
zip=$folder/vistaro-$version-windows-x64.zip
setup=$folder/vistaro-$version-setup.exe
fail() { echo "windows-package-test: FAIL: $*" >&2; exit 1; }
ok() { echo "windows-package-test: ok: $*"; }
[ -f "$zip" ] || fail "$zip is missing (./package.sh windows)"
[ -f "$setup" ] || fail "$setup is missing (./package.sh windows)"

# The zip: exactly these files, in one folder.
expected="Vistaro/LICENSE.txt
Vistaro/README-Windows.txt
Vistaro/host-integration.md
Vistaro/host_win32.c
Vistaro/vistaro-frame.exe
Vistaro/vistaro-host.exe
Vistaro/vistaro-settings.exe
Vistaro/vistaro.exe"
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
[ "$listed" = "$expected" ] || fail "the zip holds:
$listed"
unzip -p "$zip" Vistaro/README-Windows.txt | head -n 1 | grep -q '^## Windows' ||
  fail "README-Windows.txt is not the README's Windows part"
ok "the zip holds the four programs, the licence, the README's Windows part and the guide"

export WINEPREFIX
WINEPREFIX=$(mktemp -d)/prefix
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k 2>/dev/null || true; rm -rf "$(dirname "$WINEPREFIX")"' EXIT
wine wineboot --init >/dev/null 2>&1
drive=$WINEPREFIX/drive_c
installed="$drive/Program Files/Vistaro"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Vistaro.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vistaro'

# The station's settings from before: a reinstall keeps them.
wine reg add 'HKCU\Software\Vistaro' /v PackageTestKeeps /t REG_DWORD /d 7 /f >/dev/null 2>&1

cp "$setup" "$drive/setup.exe"
wine 'C:\setup.exe' /S || fail "the silent setup ended with $?"
for file in vistaro.exe vistaro-settings.exe vistaro-frame.exe vistaro-host.exe LICENSE.txt \
            README-Windows.txt host-integration.md host_win32.c uninstall.exe; do
  [ -f "$installed/$file" ] || fail "$file is not installed"
done
[ -f "$shortcut" ] || fail "no Start-menu entry Vistaro.lnk"
wine reg query "$uninstall_key" /v DisplayName 2>/dev/null | grep -q 'Vistaro' ||
  fail "no entry in the list of installed programs"
wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | grep -q "$version" ||
  fail "the installed programs' entry does not say $version"
said=$(wine 'C:\Program Files\Vistaro\vistaro.exe' --version 2>&1 | tr -d '\r')
echo "$said" | grep -q "$version" || fail "vistaro.exe --version said: $said"
ok "installed: the files, the Start-menu entry, the uninstall entry; vistaro.exe --version: $said"

# The uninstaller copies itself away and runs from there: wait for its work to be done.
wine 'C:\Program Files\Vistaro\uninstall.exe' /S || fail "the silent uninstall ended with $?"
for _ in $(seq 120); do [ -e "$installed" ] || break; sleep 0.5; done
wineserver -w 2>/dev/null || true
[ ! -e "$installed" ] || fail "left behind: $(ls "$installed")"
[ ! -e "$shortcut" ] || fail "the Start-menu entry is still there"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is still there"
wine reg query 'HKCU\Software\Vistaro' /v PackageTestKeeps 2>/dev/null | grep -q '0x7' ||
  fail "the station's settings went with the uninstall"
ok "uninstalled: no file, shortcut or entry left; the station's settings kept"

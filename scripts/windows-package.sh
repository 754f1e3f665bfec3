#!/usr/bin/env bash
# The Windows packages of a mingw build: a zip of the programs and their documents, and a setup
# program made with NSIS (packaging/windows/vistaro.nsi) that installs them. Both are written
# whole or not at all: they are made in a folder of their own and moved into OUTPUT at the end.
#   scripts/windows-package.sh BUILD OUTPUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
output=$(cd "$2" && pwd)
version=$(sed -nE 's/^project\(vistaro VERSION ([0-9.]+).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "windows-package: no version in CMakeLists.txt" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/Vistaro
mkdir -p "$stage"
for program in vistaro.exe tools/vistaro-settings.exe tools/vistaro-frame.exe \
               tools/vistaro-host.exe; do
  [ -f "$build/$program" ] || { echo "windows-package: $build/$program is not built" >&2; exit 1; }
  cp "$build/$program" "$stage/"
done
# Text files as Notepad reads them: CRLF line ends.
crlf() { sed 's/$/\r/' "$1" >"$2"; }
crlf "$root/LICENSE" "$stage/LICENSE.txt"
# The README's Windows part, from its heading to the next one.
awk '/^## Windows$/ { on = 1 } /^## / && !/^## Windows$/ { on = 0 } on' "$root/README.md" \
  >"$work/README-Windows.md"
[ -s "$work/README-Windows.md" ] || { echo "windows-package: no Windows part in README.md" >&2; exit 1; }
crlf "$work/README-Windows.md" "$stage/README-Windows.txt"
crlf "$root/docs/host-integration.md" "$stage/host-integration.md"
crlf "$root/docs/examples/host_win32.c" "$stage/host_win32.c"

zip=vistaro-$version-windows-x64.zip
setup=vistaro-$version-setup.exe
(cd "$work" && zip -q -r -X "$zip" Vistaro)
# The setup's own icon is the station's; it is no file the setup installs.
cp "$build/src/frontend/win32/vistaro.ico" "$stage/vistaro.ico"
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$work/$setup" \
  "$root/packaging/windows/vistaro.nsi"
mv "$work/$zip" "$output/$zip"
mv "$work/$setup" "$output/$setup"
echo "$output/$zip"
echo "$output/$setup"

#!/usr/bin/env bash
# What the Windows build needs, all from Debian: the MinGW-w64 cross compiler and Wine from its
# packages, and libjpeg-turbo, libsodium and GoogleTest built static for Windows from Debian's
# own sources into build/windows-deps/prefix. A prefix that is there and complete is reused.
# No prebuilt Windows binary from anywhere else.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# dpkg-dev unpacks source packages; autoconf, automake and libtool make libsodium's configure,
# which its Debian source leaves to the build, as Debian's own build does. rsvg-convert
# (librsvg2-bin) draws the station's icon and icotool (icoutils) puts its sizes into the .ico
# of vistaro.exe; the end-to-end tests run the station under Wine on a private Xvfb (xvfb,
# scripts/wine-x-run.sh).
scripts/install-packages.sh windows cmake ninja-build pkg-config dpkg-dev googletest \
  autoconf automake libtool g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 \
  librsvg2-bin icoutils xvfb

deps=$root/build/windows-deps
prefix=$deps/prefix
toolchain=$root/cmake/mingw-w64-x86_64.cmake
# Bumped whenever what goes into the prefix changes, so an older cache is rebuilt.
recipe=1
if [ "$(cat "$prefix/.recipe" 2>/dev/null)" = "$recipe" ]; then
  echo "windows-deps: reusing $prefix"
  exit 0
fi
rm -rf "$deps"
mkdir -p "$deps/src" "$prefix"
sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo

# Debian's source packages for the machine's own suites: a deb-src twin of each deb entry, in a
# file of its own that is removed again. apt reads it into lists and a cache of our own, so the
# machine's package lists stay exactly as they were.
entry=/etc/apt/sources.list.d/vistaro-windows-deps.sources
remove_entry() { $sudo rm -f "$entry"; }
trap remove_entry EXIT
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ "$f" = "$entry" ] || sed -E 's/^Types:.*/Types: deb-src/' "$f"
    echo
  done
  if [ -f /etc/apt/sources.list ]; then
    # One-line entries: "deb [options] URI suite components".
    sed -nE 's/^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+)[[:space:]]+([^[:space:]]+)[[:space:]]+(.*)$/Types: deb-src\nURIs: \2\nSuites: \3\nComponents: \4\n/p' \
      /etc/apt/sources.list
  fi
} | $sudo tee "$entry" >/dev/null
mkdir -p "$deps/apt/lists/partial" "$deps/apt/cache/archives/partial"
apt_own=(-o "Dir::Etc::SourceList=$entry" -o "Dir::Etc::SourceParts=/dev/null"
         -o "Dir::State::Lists=$deps/apt/lists" -o "Dir::Cache=$deps/apt/cache"
         -o "APT::Sandbox::User=root")
apt-get "${apt_own[@]}" update -qq
(cd "$deps/src" && apt-get "${apt_own[@]}" source -qq libjpeg-turbo libsodium >/dev/null)
remove_entry
trap - EXIT
rm -rf "$deps/apt"

jobs=$(nproc)
jpeg=$(find "$deps/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)
sodium=$(find "$deps/src" -maxdepth 1 -type d -name 'libsodium-*' | head -1)
echo "windows-deps: building $(basename "$jpeg"), $(basename "$sodium"), googletest $(dpkg-query -W -f='${Version}' googletest)"

# libjpeg-turbo with its C code paths (its SIMD needs nasm; the results are the same).
nice cmake -S "$jpeg" -B "$deps/build/jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF \
  -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=ON -Wno-dev >/dev/null
nice cmake --build "$deps/build/jpeg" -j "$jobs" --target install >/dev/null

# libsodium: autotools; no stack protector, which would need libssp linked into every program.
(cd "$sodium" && autoreconf -fi >/dev/null 2>&1)
mkdir -p "$deps/build/sodium"
(cd "$deps/build/sodium" &&
 nice "$sodium/configure" -q --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared \
   --enable-static --disable-ssp CC=x86_64-w64-mingw32-gcc-posix >/dev/null &&
 nice make -s -j "$jobs" >/dev/null 2>&1 && make -s install >/dev/null)

# GoogleTest and GoogleMock from the sources Debian's googletest package installs.
nice cmake -S /usr/src/googletest -B "$deps/build/googletest" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON >/dev/null
nice cmake --build "$deps/build/googletest" -j "$jobs" --target install >/dev/null

rm -rf "$deps/build" "$deps/src"
echo "$recipe" >"$prefix/.recipe"
echo "windows-deps: $prefix ready"

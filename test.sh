#!/usr/bin/env bash
# Sets up what the project needs on Debian 12, builds it and runs the whole test suite.
#   ./test.sh            dev build (build/dev) and CTest
#   ./test.sh asan       the same under AddressSanitizer + UndefinedBehaviorSanitizer (build/asan)
#   ./test.sh windows    the Windows build (MinGW-w64, build/mingw) and its suites under Wine
set -euo pipefail
cd "$(dirname "$0")"
preset=${1:-dev}
if [ "$preset" = windows ]; then
  scripts/windows-deps.sh
  cmake --preset mingw >/dev/null
  nice cmake --build --preset mingw
  ctest --preset mingw -j "$(nproc)"
  exit
fi
scripts/setup.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"

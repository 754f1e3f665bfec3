#!/usr/bin/env bash
# Sets up what the project needs on Debian 12, builds it and runs the whole test suite.
#   ./test.sh            dev build (build/dev) and CTest
#   ./test.sh asan       the same under AddressSanitizer + UndefinedBehaviorSanitizer (build/asan)
set -euo pipefail
cd "$(dirname "$0")"
preset=${1:-dev}
scripts/setup.sh "$preset"
ctest --preset "$preset" -j "$(nproc)"

#!/usr/bin/env bash
# Builds one fuzz target (the `fuzz` preset: clang, ASan + UBSan, libFuzzer) and runs it for a
# number of seconds on one core, starting from its seeds in fuzz/seeds/TARGET and a corpus that
# grows outside the repository (build/fuzz-corpus/TARGET, or $VISTARO_FUZZ_CORPUS). A crash
# leaves its input in build/fuzz-artifacts/TARGET. The last lines give the executions, the
# executions per second and the coverage reached.
#
#   fuzz/run.sh fuzz_hive_reader 600
#   fuzz/run.sh --list
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--list" ]; then
  ls fuzz/seeds
  exit 0
fi
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: fuzz/run.sh TARGET [SECONDS]   (targets: fuzz/run.sh --list)" >&2
  exit 64
fi
target=$1
seconds=${2:-60}
if [ ! -d "fuzz/seeds/$target" ]; then
  echo "fuzz/run.sh: no target '$target' (no fuzz/seeds/$target); targets: $(ls fuzz/seeds | tr '\n' ' ')" >&2
  exit 64
fi

if [ ! -f build/fuzz/build.ninja ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake --preset fuzz "${launcher[@]}" >/dev/null
fi
cmake --build build/fuzz --target "$target"

corpus=${VISTARO_FUZZ_CORPUS:-build/fuzz-corpus/$target}
artifacts=build/fuzz-artifacts/$target
mkdir -p "$corpus" "$artifacts"
log=build/fuzz-artifacts/$target.log

extra=()
case $target in
  # One station serves many runs and its fakes keep a record of them, so every run ends with
  # more memory than it began with; libFuzzer would take that for a leak and scan for one after
  # each run, at a tenth of the speed. Leaks are the memcheck run's to find (ctest -L memcheck).
  fuzz_station_frames) extra=(-detect_leaks=0) ;;
esac

# New inputs go to the first folder only: the seeds stay as they are in the repository.
set +e
started=$(date +%s)
"build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" -rss_limit_mb=2048 -timeout=10 "${extra[@]}" \
  "$corpus" "fuzz/seeds/$target" 2>&1 | tee "$log" | grep -E '^#[0-9]+.*(pulse|DONE)|ERROR|SUMMARY|Test unit written' >&2
status=${PIPESTATUS[0]}
elapsed=$(( $(date +%s) - started ))
set -e

executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | sed -n 's/.*cov: \([0-9]*\).*ft: \([0-9]*\).*/\1 edges, \2 features/p')
echo "$target: ${executions:-?} executions in ${elapsed} s, ${rate:-?} per second, coverage ${coverage:-?}, exit ${status}"
exit "$status"

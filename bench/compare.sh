#!/usr/bin/env bash
# The preview's frame path (the link's decoder + BGR24 conversion) against TurboJPEG on the same
# 720 x 480 frames: the simulator's frame at quality 75 and a detailed photograph-like picture
# at quality 75 and 90. Per frame: timings with TurboJPEG's SIMD and without it
# (JSIMD_FORCENONE=1), the ratios, and the instruction counts of one frame under callgrind.
#
#   bench/compare.sh [BUILD_DIR [FRAME...]]   default build/dev and the frames sim photo75
#                                             photo90; needs bench_frame_decode built there
#
# Environment: REPETITIONS (default 10). Our path runs in the widest vector form the CPU has;
# the SSE2 form's instruction count is given too (what an SSE2-only CPU runs). Timings are the medians of the repetitions, CPU time
# of the process, so that other load on the machine disturbs them less than wall time. On a
# shared machine the instruction counts are the steady figure; the timings move by several per
# cent from run to run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
shift || true
frames=("$@")
[ ${#frames[@]} -gt 0 ] || frames=(sim photo75 photo90)
bin="$build/bench/bench_frame_decode"
reps=${REPETITIONS:-10}
if [ ! -x "$bin" ]; then
  echo "compare.sh: $bin not found; build the benchmarks first (cmake --build $build)" >&2
  exit 66
fi

# Median CPU times in microseconds from Google Benchmark's CSV output, as "name median" lines.
# The benchmarks of one call run in one process with their repetitions interleaved at random,
# so that load from elsewhere on the machine falls on ours and TurboJPEG's alike.
medians() {
  local filter=$1
  shift
  "$@" "$bin" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"$/ { n = $1; gsub(/"/, "", n); sub(/_median$/, "", n); printf "%s %.1f\n", n, $4 }'
}
pick() { awk -v want="$1" '$1 == want { print $2 }'; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
count() {  # instructions executed inside OneFrame<which> for one frame
  local which=$1 frame=$2
  shift 2
  "$@" valgrind --tool=callgrind --callgrind-out-file="$tmp/cg.$which" \
    --toggle-collect=OneFrameVistaro --toggle-collect=OneFrameTurbo \
    "$bin" --one-frame "$which" "$frame" >/dev/null 2>&1
  awk '/^totals:/ { print $2 }' "$tmp/cg.$which"
}

for frame in "${frames[@]}"; do
  all=$(medians "^(BM_VistaroDecodeConvert|BM_VistaroDecode|BM_VistaroConvert|BM_TurboJpegBgrBottomUp)/$frame\$")
  ours=$(pick "BM_VistaroDecodeConvert/$frame" <<<"$all")
  decode=$(pick "BM_VistaroDecode/$frame" <<<"$all")
  convert=$(pick "BM_VistaroConvert/$frame" <<<"$all")
  turbo=$(pick "BM_TurboJpegBgrBottomUp/$frame" <<<"$all")
  turbo_nosimd=$(medians "^BM_TurboJpegBgrBottomUp/$frame\$" env JSIMD_FORCENONE=1 |
    pick "BM_TurboJpegBgrBottomUp/$frame")
  "$bin" --write-frame "$tmp/frame.jpg" "$frame"
  echo "== $frame: 720 x 480, $(stat -c %s "$tmp/frame.jpg") bytes; median CPU time of $reps repetitions (us per frame)"
  printf '  %-46s %9s\n' "vistaro decode + BGR24 conversion" "$ours" \
    "  of which decode to packed 4:2:2" "$decode" \
    "  of which BGR24 conversion" "$convert" \
    "TurboJPEG, SIMD (BGR, bottom-up, accurate DCT)" "$turbo" \
    "TurboJPEG, no SIMD (JSIMD_FORCENONE=1)" "$turbo_nosimd"
  awk -v o="$ours" -v t="$turbo" -v n="$turbo_nosimd" 'BEGIN {
    printf "  ratio vistaro / TurboJPEG SIMD    %6.2f   (target <= 0.80)\n", o / t
    printf "  ratio vistaro / TurboJPEG no SIMD %6.2f\n", o / n
  }'
  if command -v valgrind >/dev/null; then
    ir_ours=$(count vistaro "$frame")
    ir_turbo=$(count turbo "$frame")
    ir_nosimd=$(count turbo "$frame" env JSIMD_FORCENONE=1)
    ir_sse2=$(count vistaro "$frame" env VISTARO_SIMD_FORM=sse2)
    echo "  instructions for one frame (valgrind --tool=callgrind)"
    printf '    %-44s %12s\n' "vistaro decode + BGR24 conversion" "$ir_ours" \
      "TurboJPEG, SIMD" "$ir_turbo" "TurboJPEG, no SIMD" "$ir_nosimd" \
      "vistaro, SSE2 form (VISTARO_SIMD_FORM=sse2)" "$ir_sse2"
    awk -v o="$ir_ours" -v t="$ir_turbo" -v n="$ir_nosimd" 'BEGIN {
      printf "    ratio vistaro / TurboJPEG SIMD    %6.2f   (target <= 0.90)\n", o / t
      printf "    ratio vistaro / TurboJPEG no SIMD %6.2f\n", o / n
    }'
  else
    echo "  valgrind not installed: no instruction counts"
  fi
done

#!/usr/bin/env bash
# Checks the layering that the compiler cannot see:
#  - the portable core includes no Qt and no operating-system header: its angle-bracket
#    includes are the C++ standard library, SIMD intrinsics, libjpeg and libsodium (the
#    simulator's live sources in src/sim/live, GStreamer and V4L2, are an adapter of its own,
#    built only on Linux);
#  - no quoted include of the core reaches across a library's line the wrong way: a core file
#    includes no header of the simulator, the face finder's adapters, the POSIX or Win32 adapters, the tone, the Qt front
#    end, the application layer, the test fakes or the tools (the simulator and the fakes
#    include their own headers, and each may include the core's);
#  - the station's header (station/kelda_dlg.h) is included only by the station library's own
#    files (src/station), the application layer that creates the station, and tests, benchmarks
#    and fuzz targets;
#  - every include between two top-level folders of src/ points down their order (the POSIX and
#    Windows adapters and the tone under src/platform stand above the libraries they adapt).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

core_dirs=(src/camera src/head src/ui src/framing src/imaging src/settings src/resources
           src/station src/sim src/testing)
mapfile -t core < <(git ls-files "${core_dirs[@]}" 'src/platform/*.h' 'src/platform/*.cpp' |
                    grep -E '\.(h|cpp)$' | grep -v '^src/platform/.*/' | grep -v '^src/sim/live/')
allowed='^(([a-z_]+)|([a-z0-9]*intrin\.h)|jpeglib\.h|jerror\.h|sodium\.h)$'
for f in "${core[@]}"; do
  while IFS= read -r header; do
    if ! [[ "$header" =~ $allowed ]]; then
      echo "check-includes: $f includes <$header>, which the portable core may not" >&2
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>.*/\1/p' "$f")
done

# Quoted includes: the folders above the core, or beside it, that a core file may not reach.
# "sim/" and "testing/" stay open to the simulator's and the fakes' own files.
above=(sim face platform/posix platform/win32 platform/tone frontend app testing tools
       vistaro-frame vistaro-settings vistaro-host)
for f in "${core[@]}"; do
  home=${f#src/}
  home=${home%%/*}
  while IFS= read -r header; do
    for folder in "${above[@]}"; do
      [ "$folder" = "$home" ] && continue
      case "$header" in
        "$folder"/*)
          echo "check-includes: $f includes \"$header\", a header the core may not reach" >&2
          status=1 ;;
      esac
    done
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$f")
done

# The station's header, outside the station library.
while IFS= read -r f; do
  case "$f" in
    src/station/* | src/app/* | tests/* | bench/* | fuzz/*) continue ;;
  esac
  echo "check-includes: $f includes station/kelda_dlg.h but is not part of the station library" >&2
  status=1
done < <(git grep -l '#include "station/kelda_dlg.h"' -- src tools fuzz)

# The folders' order, highest first; an include may only name a folder at or below its own.
order=(frontend app station testing sim face adapters resources ui framing head imaging settings camera
       platform)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
while IFS= read -r f; do
  case "$f" in
    src/platform/posix/* | src/platform/win32/* | src/platform/tone/*) from=adapters ;;
    *) from=${f#src/} from=${from%%/*} ;;
  esac
  while IFS= read -r header; do
    case "$header" in
      platform/posix/* | platform/win32/* | platform/tone/*) to=adapters ;;
      */*) to=${header%%/*} ;;
      *) continue ;;  # a generated header (version.h)
    esac
    if [ -z "${rank[$from]:-}" ] || [ -z "${rank[$to]:-}" ]; then
      echo "check-includes: $f includes $header: src/$from or src/$to is not in the folders' order" >&2
      status=1
    elif [ "${rank[$from]}" -gt "${rank[$to]}" ]; then
      echo "check-includes: $f includes $header, which runs up from src/$from to src/$to" >&2
      status=1
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/p' "$f")
done < <(git ls-files --cached --others --exclude-standard src | grep -E '\.(h|cpp)$')

[ "$status" -eq 0 ] && echo "check-includes: ${#core[@]} core files, no quoted include across the line, station header in place, folders in order"
exit "$status"

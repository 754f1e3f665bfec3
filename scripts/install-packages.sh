#!/usr/bin/env bash
# Installs those of the given Debian packages that are missing (apt, with sudo when not root).
#   scripts/install-packages.sh WHO PACKAGE...    WHO prefixes the lines it prints
# It says how many it installs and which; apt's own output goes to a log file that is removed
# again when the installation succeeds, and whose last lines are shown when it fails.
set -euo pipefail
who=$1
shift
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0
count="${#missing[@]} packages"
[ ${#missing[@]} -gt 1 ] || count="1 package"
echo "$who: installing $count: ${missing[*]} …"
sudo=; [ "$(id -u)" -eq 0 ] || sudo=sudo
log=$(mktemp "${TMPDIR:-/tmp}/install-packages.XXXXXX.log")
if ! { $sudo apt-get update -qq &&
       DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; } >"$log" 2>&1
then
  echo "$who: installing the packages failed; the last lines of apt's output (all of it: $log):" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
rm -f "$log"

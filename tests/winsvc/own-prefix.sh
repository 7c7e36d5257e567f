#!/usr/bin/env bash
# own-prefix.sh NAME [--cdrom d,e,...] [--exec] -- PROGRAM [ARGS...]
# Runs PROGRAM on Wine in a throwaway copy of the test run's prefix, so that
# drive changes (which need a wineserver restart) never reach the shared one.
# With --exec PROGRAM is a host command that runs with WINEPREFIX set to the copy.
set -euo pipefail
source "$(dirname "$0")/../../scripts/wine-env.sh"
wine_ensure

name=$1; shift
cdroms=""
if [ "${1:-}" = --cdrom ]; then cdroms=$2; shift 2; fi
direct=""
if [ "${1:-}" = --exec ]; then direct=1; shift; fi
[ "${1:-}" = -- ] && shift

shared=$WINEPREFIX
copy=$TESMORA_WINE_DIR/prefix-$name
export WINEPREFIX=$copy
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$copy"; }
trap cleanup EXIT
cleanup

# Hard links make the copy cheap; the registry files are real copies, so that
# writes to one prefix never show in the other.
cp -al "$shared" "$copy"
for reg in "$shared"/*.reg; do
  cp --remove-destination "$reg" "$copy/"
done

wine reg delete 'HKLM\Software\Wine\Drives' /f >/dev/null 2>&1 || true
for letter in ${cdroms//,/ }; do
  mkdir -p "$copy/cdrom-$letter"
  ln -sfn "../cdrom-$letter" "$copy/dosdevices/$letter:"
  wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d cdrom /f >/dev/null
done
# Drive types are read when the wineserver starts.
wineserver -w

if [ -n "$direct" ]; then
  "$@"
else
  wine "$@"
fi

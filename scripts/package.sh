#!/usr/bin/env bash
# Makes the release archive Tesmora-VERSION.zip: Tesmora.exe and the English
# and German user's guides as Windows text files, VERSION being the file
# version in the exe's version resource. Prints its SHA-256 and path.
#   bash scripts/package.sh [--exe FILE] [--out DIR]
# Without --exe it builds build/Tesmora.exe first; DIR defaults to build/.
set -euo pipefail
usage() { echo "usage: $0 [--exe FILE] [--out DIR]" >&2; exit 2; }
exe= out=
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --exe) exe=$(realpath -m -- "$2") ;;
    --out) out=$(realpath -m -- "$2") ;;
    *) usage ;;
  esac
  shift 2
done
cd "$(dirname "$0")/.."

if [ -z "$exe" ]; then
  bash scripts/build.sh
  exe=$PWD/build/Tesmora.exe
fi
out=${out:-$PWD/build}
guide_de=docs/ANLEITUNG.md
if [ ! -f "$guide_de" ]; then
  echo "package: the German user's guide $guide_de is missing" >&2
  exit 1
fi
mkdir -p "$out"
python3 scripts/make_archive.py "$exe" README.md "$guide_de" "$out"

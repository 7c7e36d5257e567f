#!/usr/bin/env bash
# Sets up, builds and starts Tesmora on Wine, in a private prefix under build/.
# Without a display it runs on Xvfb, saves a screenshot and closes the window.
set -euo pipefail
cd "$(dirname "$0")/.."
# glibc keeps the locale archive a process first opened: the rest runs in
# a fresh process, which sees the locales that setup may just have made.
if [ -z "${TESMORA_SET_UP:-}" ]; then
  bash scripts/setup.sh
  TESMORA_SET_UP=1 exec bash scripts/run.sh
fi
unset TESMORA_SET_UP
bash scripts/build.sh
export TESMORA_WINE_DIR="$PWD/build/wine-run"
had_display=${DISPLAY:-}
source scripts/wine-env.sh
wine_ensure

if [ -n "$had_display" ]; then
  exec wine build/Tesmora.exe
fi

wine build/Tesmora.exe &
title='Tesmora - '
for _ in $(seq 1 100); do
  geometry=$(xwininfo -root -tree | grep "\"$title" | head -1 | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1 || true)
  [ -n "$geometry" ] && break
  sleep 0.1
done
if [ -z "$geometry" ]; then
  echo "run: the window did not appear" >&2
  exit 1
fi
sleep 1   # let it paint
mkdir -p build/screenshots
shot="$PWD/build/screenshots/run.png"
import -window root -crop "$geometry" +repage "$shot"
wineserver -k
bash scripts/wine-prefix.sh stop
echo "Tesmora ran on Xvfb; the window closed. Screenshot: $shot"

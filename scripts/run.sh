#!/usr/bin/env bash
# Sets up and builds Tesmora, then runs it on Wine with the real VLC: in a
# private prefix under build/ (build/wine-run), the tests' sample disc is
# CD-ROM drive D: and a VLC.EXE that hands its command line over to the Linux
# VLC stands where Tesmora looks for VLC.
# With a display: Tesmora starts with D: selected; Play shows the Linux VLC's
# window, Convert writes to the prefix's desktop.
# Without one: on Xvfb it converts title 2 with method 3 as a user would,
# prints what came out, saves a screenshot of the window, and fails when the
# file is missing or unusable.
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
# The hand-over and the driver build while the prefix and the disc are made.
cmake --build build -j"$(nproc)" --target handover_vlc run_driver >build/run-tools.log 2>&1 &
builder=$!
export TESMORA_WINE_DIR="$PWD/build/wine-run"
had_display=${DISPLAY:-}
source scripts/wine-env.sh
wine_ensure

# The sample disc in D:, a CD-ROM drive from the next wineserver on.
run_dir=$PWD/build/run
disc=$run_dir/disc
if [ ! -f "$disc/VIDEO_TS/VIDEO_TS.IFO" ]; then
  rm -rf "$disc" "$disc-work"
  python3 tests/media/discs.py sample "$disc" >/dev/null
fi
ln -sfn "$disc" "$WINEPREFIX/dosdevices/d:"
wine reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

if ! wait "$builder"; then
  cat build/run-tools.log >&2
  exit 1
fi
vlc_dir="$WINEPREFIX/drive_c/Program Files/VideoLAN/VLC"
mkdir -p "$vlc_dir"
cp build/tests/realvlc/handover_vlc.exe "$vlc_dir/VLC.EXE"
cp build/tests/realvlc/vlc-handover.sh "$vlc_dir/"
desktop=$(ls -d "$WINEPREFIX"/drive_c/users/*/Desktop | grep -v /Public/ | head -1)
winpath() { local p=$1; echo "Z:${p//\//\\}"; }
export E2E_TESMORA; E2E_TESMORA=$(winpath "$PWD/build/Tesmora.exe")

if [ -n "$had_display" ]; then
  wine reg add 'HKCU\SOFTWARE\Tavrin\Tesmora' /v DriveInt /t REG_DWORD /d 1 /f >/dev/null 2>&1
  echo "Tesmora starts with the sample disc in D: (titles of 4, 6 and 8 s)."
  echo "Play and Convert run the Linux VLC; outputs go to the prefix's desktop:"
  echo "  $desktop"
  echo "What VLC.EXE ran: $vlc_dir/handover.log"
  exec wine build/Tesmora.exe
fi

# No display: VLC without its interface, on the Xvfb that wine_ensure made.
export TESMORA_VLC_HEADLESS=1
marks=$run_dir/marks
rm -rf "$marks"
mkdir -p "$marks" build/screenshots
shot=$PWD/build/screenshots/run.png
rm -f "$shot"
wine build/tests/realvlc/run_driver.exe "$(winpath "$marks")" >"$run_dir/driver.log" 2>&1 &
driver=$!
while kill -0 "$driver" 2>/dev/null && [ ! -e "$marks/shot" ]; do sleep 0.1; done
if [ -e "$marks/shot" ]; then
  geometry=$(xwininfo -root -tree | grep '"Tesmora - ' | head -1 |
             grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1 || true)
  sleep 0.5   # let it paint
  [ -n "$geometry" ] && import -window root -crop "$geometry" +repage "$shot"
  : >"$marks/shot.done"
fi
status=0
wait "$driver" || status=$?
# A VLC that the driver gave up on ends here.
[ -s "$vlc_dir/vlc.pid" ] && kill "$(cat "$vlc_dir/vlc.pid")" 2>/dev/null || true
tr -d '\r' <"$run_dir/driver.log" | grep -v '^output: ' || true
wineserver -k 2>/dev/null || true
bash scripts/wine-prefix.sh stop

output="$desktop/Tesmora-Transcoded.mp4"
[ -f "$shot" ] && echo "Screenshot of the window: $shot" || echo "run: no screenshot was taken" >&2
echo "What VLC.EXE ran: $vlc_dir/handover.log"
if [ "$status" -ne 0 ] || [ ! -f "$output" ]; then
  echo "run: Tesmora made no output file ($output)" >&2
  exit 1
fi
size=$(stat -c %s "$output")
if [ "$size" -lt 2048 ] || ! ffprobe -v error "$output" >/dev/null 2>&1; then
  echo "run: $output is not usable ($size bytes)" >&2
  exit 1
fi
field() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=nw=1:nk=1 "$output" | head -1; }
echo "Tesmora converted title 2 of the sample disc in D: with method 3 (MP4/H.264 at DVD size):"
echo "  file:       $output"
printf "  size:       %'d bytes\n" "$size"
format() { ffprobe -v error -show_entries "format$1" -of default=nw=1:nk=1 "$output"; }
brand=$(format _tags=major_brand)
echo "  container:  $(format =format_name)${brand:+ (brand $brand)}"
echo "  video:      $(field v:0 stream=codec_name), $(field v:0 stream=width)x$(field v:0 stream=height)"
echo "  audio:      $(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$output" | paste -sd, -)"
printf '  duration:   %.2f s\n' "$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$output")"

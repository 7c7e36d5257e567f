#!/usr/bin/env bash
# Runs one group of end-to-end tests in a Wine prefix, wineserver and Xvfb of
# its own, so that groups running side by side never share a desktop.
#   run-group.sh NAME DRIVES LANG PROGRAM [ARGS...]
# DRIVES: "none", or drive letters that become CD-ROM drives with an empty
# VIDEO_TS ("d", "de"), or such items separated by commas, each with what it
# holds: "d=FOLDER" puts FOLDER into the drive, "d=sample" (or sets, sets20,
# one) a sample disc that the sample_discs fixture made under <build>/media,
# "d=series@LABEL" such a disc with a volume label of the group's own (a
# folder that links to the disc's VIDEO_TS and holds Wine's .windows-label;
# LABEL may be empty, but holds no comma),
# "d=fuse:sample" such a disc behind a FUSE file system whose reads wait as
# the test tells it (tests/e2e/fuse_drive.py), a drive that is slow or never
# answers ("d=sample,e,f=/tmp/disc"). The test finds the control and the log
# of drive D's in E2E_FUSE_D_CONTROL and E2E_FUSE_D_LOG; without a /dev/fuse
# it may open or python3-fusepy the group is skipped (exit code 77).
# PROGRAM runs on Wine with E2E_TESMORA and E2E_FAKE_VLC set; PROGRAM
# "screenshot" instead photographs the window into <build>/screenshots/NAME.png.
set -euo pipefail
name=$1 drives=$2 lang=$3; shift 3
here=$(cd "$(dirname "$0")" && pwd)
: "${TESMORA_BUILD:?}"
source "$here/../../scripts/wine-env.sh"   # the base prefix, made by the wine fixture
base=$WINEPREFIX
wine_ensure_prefix

group=$TESMORA_BUILD/e2e/$name
# A FUSE drive left mounted by a run that was killed.
while read -r _ m _; do
  case $m in "$group"/*) fusermount3 -u -z "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true ;; esac
done </proc/mounts
rm -rf "$group"
mkdir -p "$group"
# Hard links make the copy instant; the registry files are copied for real so
# that writes in one copy never reach another. A Wine program in the base
# may save its registry meanwhile, whose temporary file is gone before cp
# reads it: then the copy is made again.
for try in 1 2 3 4 5; do
  cp -al "$base" "$group/prefix" 2>"$group/cp.err" && break
  [ "$try" = 5 ] && { cat "$group/cp.err" >&2; exit 2; }
  rm -rf "$group/prefix"; sleep 0.2
done
for f in "$base"/*.reg; do cp --remove-destination "$f" "$group/prefix/"; done
export WINEPREFIX=$group/prefix
export LANG=$lang

exec 3>"$group/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
xvfb=$!
fuse_pids=() fuse_mounts=()
cleanup() {
  # A read that waits holds its process until it is answered: ending the
  # file system answers every one of them, and the mount goes with it.
  for pid in "${fuse_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  for m in "${fuse_mounts[@]}"; do
    fusermount3 -u "$m" 2>/dev/null || fusermount3 -u -z "$m" 2>/dev/null || true
  done
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM INT
for _ in $(seq 1 100); do [ -s "$group/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$group/display")"

winpath() { local p=$1; echo "Z:${p//\//\\}"; }

# Drive d as a FUSE mount of a sample disc at mountpoint.
mount_fuse_drive() {
  local d=$1 sample=$2 mountpoint=$3
  if [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then
    echo "run-group: $name skipped: no /dev/fuse that this user may open, so no slow or stuck drive can be made here"
    exit 77
  fi
  if ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    echo "run-group: $name skipped: python3-fusepy is not installed"
    exit 77
  fi
  local control=$group/fuse-$d.control log=$group/fuse-$d.log
  mkdir -p "$mountpoint"
  printf 'source=%s\ndelay=0\n' "$TESMORA_BUILD/media/$sample" >"$control"
  : >"$log"
  /usr/bin/python3 "$here/fuse_drive.py" "$mountpoint" "$control" "$log" \
    >"$group/fuse-$d.out" 2>&1 &
  fuse_pids+=($!)
  disown  # its end, by cleanup, needs no notice
  fuse_mounts+=("$mountpoint")
  for _ in $(seq 1 100); do [ -d "$mountpoint/VIDEO_TS" ] && break; sleep 0.05; done
  [ -d "$mountpoint/VIDEO_TS" ] || { echo "run-group: FUSE drive $d not mounted" >&2; cat "$group/fuse-$d.out" >&2; exit 2; }
  local upper=${d^^}
  export "E2E_FUSE_${upper}_CONTROL=$(winpath "$control")" "E2E_FUSE_${upper}_LOG=$(winpath "$log")"
}

if [ "$drives" != none ]; then
  if [[ $drives == *[=,]* ]]; then
    IFS=, read -ra items <<<"$drives"
  else
    items=()
    for ((i = 0; i < ${#drives}; i++)); do items+=("${drives:i:1}"); done
  fi
  for item in "${items[@]}"; do
    d=${item%%=*} holds=${item#*=}
    [ "$holds" = "$item" ] && holds=
    disc=$group/disc-$d
    case $holds in
      "") mkdir -p "$disc/VIDEO_TS" ;;
      /*) disc=$holds ;;
      fuse:*)
        mount_fuse_drive "$d" "${holds#fuse:}" "$disc"
        ;;
      *@*)
        sample=$TESMORA_BUILD/media/${holds%%@*}
        [ -d "$sample/VIDEO_TS" ] || { echo "run-group: no sample disc $sample" >&2; exit 2; }
        # Before the wineserver below starts: it keeps a label once read.
        mkdir -p "$disc"
        ln -sfn "$sample/VIDEO_TS" "$disc/VIDEO_TS"
        printf '%s' "${holds#*@}" >"$disc/.windows-label"
        ;;
      *)
        disc=$TESMORA_BUILD/media/$holds
        [ -d "$disc/VIDEO_TS" ] || { echo "run-group: no sample disc $disc" >&2; exit 2; }
        ;;
    esac
    ln -sfn "$disc" "$WINEPREFIX/dosdevices/$d:"
    wine reg add 'HKLM\Software\Wine\Drives' /v "$d:" /d cdrom /f >/dev/null 2>&1
  done
  # The drive type takes effect with the next wineserver.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
fi

export E2E_TESMORA; E2E_TESMORA=$(winpath "$TESMORA_BUILD/Tesmora.exe")
export E2E_FAKE_VLC; E2E_FAKE_VLC=$(winpath "$TESMORA_BUILD/tests/e2e/fake_vlc.exe")

if [ "$1" = screenshot ]; then
  shift
  # Optional saved values, NAME=VALUE, to show a fuller window.
  for kv in "$@"; do
    wine reg add 'HKCU\SOFTWARE\Tavrin\Tesmora' /v "${kv%%=*}" /t REG_DWORD /d "${kv#*=}" /f >/dev/null 2>&1
  done
  wine "$TESMORA_BUILD/Tesmora.exe" &
  geometry=
  for _ in $(seq 1 200); do
    geometry=$(xwininfo -root -tree | grep '"Tesmora - ' | head -1 | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1 || true)
    [ -n "$geometry" ] && break
    sleep 0.1
  done
  [ -n "$geometry" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }
  sleep 1   # let it paint
  mkdir -p "$TESMORA_BUILD/screenshots"
  shot=$TESMORA_BUILD/screenshots/$name.png
  import -window root -crop "$geometry" +repage "$shot"
  echo "screenshot: $shot ($geometry)"
  # The Parameters box, 80,125 in the client area (the frame adds 3,22):
  # cyan text on the dark grey of the stock brush.
  box=(-crop 440x80+88+150 +repage)
  grey=$(convert "$shot" "${box[@]}" -format '%[pixel:p{5,75}]' info:)
  cyan=$(convert "$shot" "${box[@]}" -unique-colors txt: | grep -c '#00FFFF' || true)
  if [ "$grey" != "srgb(64,64,64)" ] || [ "$cyan" -eq 0 ]; then
    echo "screenshot: the Parameters box is not cyan on dark grey ($grey, cyan $cyan)" >&2
    exit 1
  fi
  exit 0
fi

status=0
wine "$@" || status=$?
# The pictures the program took, as PNG.
for shot in "$TESMORA_BUILD"/screenshots/*.bmp; do
  [ -e "$shot" ] || continue
  convert "$shot" "${shot%.bmp}.png" && rm -f "$shot"
done
exit "$status"

#!/bin/bash
# The Linux half of the hand-over VLC.EXE beside it (see HandOver.cpp): runs
# the Linux VLC with the arguments that VLC.EXE mapped, waits for it and
# leaves its exit code where VLC.EXE looks for it.
#
# VLC refuses to run as root: started as root, it runs VLC as nobody, with a
# HOME of its own and root's access to files (CAP_DAC_OVERRIDE), so that it
# reads and writes where the Windows program's user could.
# VLC's own interface when there is a display; none, and no picture or sound
# when playing, when there is none or TESMORA_VLC_HEADLESS is set (a display
# made for the run, such as Xvfb).
set -u
run=${TESMORA_HANDOVER_RUN:?}
log=${TESMORA_HANDOVER_LOG:?}
here=$(cd "$(dirname "$0")" && pwd)
exec 2>>"$log"
echo $$ >"$run.pid"

args=()
if ! mapfile -d '' -t args <"$run.args"; then
  echo "no arguments in $run.args" >&2
  echo 1 >"$run.code.tmp" && mv "$run.code.tmp" "$run.code"
  exit 1
fi
converting=
for a in "${args[@]}"; do
  case $a in :sout=* | --sout=*) converting=1 ;; esac
done
if [ -n "${DISPLAY:-}" ] && [ -z "${TESMORA_VLC_HEADLESS:-}" ]; then
  options=(--no-qt-privacy-ask)
else
  options=(-I dummy --no-interact)
  [ -n "$converting" ] || options+=(--vout=dummy --aout=dummy)
fi

as_vlc_user=()
home=
if [ "$(id -u)" -eq 0 ]; then
  home=$(mktemp -d /tmp/tesmora-vlc-home.XXXXXX)
  environment=(PATH=/usr/bin:/bin HOME="$home" LANG="${LANG:-C.UTF-8}")
  if [ -n "${DISPLAY:-}" ]; then
    environment+=(DISPLAY="$DISPLAY")
    cookie=${XAUTHORITY:-${HOME:-/root}/.Xauthority}
    if [ -r "$cookie" ]; then
      cp "$cookie" "$home/.Xauthority"
      environment+=(XAUTHORITY="$home/.Xauthority")
    fi
  fi
  chown -R 65534:65534 "$home"
  as_vlc_user=(setpriv --reuid=65534 --regid=65534 --clear-groups
               --inh-caps=+dac_override --ambient-caps=+dac_override env -i "${environment[@]}")
fi

command=("${as_vlc_user[@]}" vlc "${options[@]}" "${args[@]}")
{
  printf 'linux:'
  printf ' %q' "${command[@]}"
  printf '\n'
} >>"$log"
"${command[@]}" </dev/null >"$here/vlc-output.log" 2>&1 &
vlc=$!
echo "$vlc" >"$here/vlc.pid"
echo "vlc pid $vlc" >>"$log"
wait "$vlc"
code=$?
rm -f "$here/vlc.pid"
[ -n "$home" ] && rm -rf "$home"
echo "exit code $code" >>"$log"
echo "$code" >"$run.code.tmp" && mv "$run.code.tmp" "$run.code"

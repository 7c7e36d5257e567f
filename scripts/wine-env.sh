# Sourced by the scripts that run Windows programs on Wine for the tests.
# Everything lives in a private prefix under the build folder, never ~/.wine.

repo_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${TESMORA_BUILD:=$repo_dir/build}"
: "${TESMORA_WINE_DIR:=$TESMORA_BUILD/wine}"
export TESMORA_BUILD TESMORA_WINE_DIR
export WINEPREFIX="${TESMORA_WINEPREFIX:-$TESMORA_WINE_DIR/prefix}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
# English unless a test asks for another user locale.
export LANG="${TESMORA_LANG:-en_US.UTF-8}"
unset LC_ALL LC_MESSAGES LANGUAGE

# Starts one Xvfb for the whole run when there is no display, and reuses it.
wine_ensure_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  mkdir -p "$TESMORA_WINE_DIR"
  local file="$TESMORA_WINE_DIR/display"
  exec 8>"$TESMORA_WINE_DIR/display.lock"
  flock 8
  if [ -s "$file" ] && xdpyinfo -display "$(cat "$file")" >/dev/null 2>&1; then
    DISPLAY=$(cat "$file"); export DISPLAY
    flock -u 8; return 0
  fi
  local n
  for n in $(seq 90 250); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    echo $! >"$TESMORA_WINE_DIR/xvfb.pid"
    local i
    for i in $(seq 1 100); do
      xdpyinfo -display ":$n" >/dev/null 2>&1 && break
      sleep 0.1
    done
    echo ":$n" >"$file"
    DISPLAY=":$n"; export DISPLAY
    flock -u 8; return 0
  done
  flock -u 8
  echo "wine-env: no free X display" >&2
  return 1
}

# Debian's Wine puts no fonts into a prefix, and a dialog drawn with the
# stand-in font is wider than on Windows and cuts labels off; fonts-wine has
# Windows' own (Tahoma, MS Sans Serif, Marlett, System, ...).
wine_copy_fonts() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  [ -f "$fonts/tahoma.ttf" ] && return 0
  mkdir -p "$fonts"
  cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts/"
}

# Makes the prefix on first use: a 32-bit Windows with a virtual desktop
# (no window manager waits) at 96 dots per inch, with Windows' fonts. A prefix
# made before the fonts were copied gets them on its next use.
wine_ensure_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
    wineserver -w
    # Wine links the profile's folders to $HOME; what the program writes to
    # the desktop belongs in the prefix, not in the user's home.
    local folder
    for folder in "$WINEPREFIX"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos,Templates}; do
      if [ -L "$folder" ]; then rm "$folder"; mkdir "$folder"; fi
    done
  fi
  wine_copy_fonts
  flock -u 9
}

wine_ensure() {
  wine_ensure_display && wine_ensure_prefix
}

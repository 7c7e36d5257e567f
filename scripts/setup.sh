#!/usr/bin/env bash
# Installs what building and testing Tesmora needs, from Debian's packages only.
# Does nothing slow when everything is already there.
set -euo pipefail

packages=(
  cmake make
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  googletest
  wine wine32:i386
  xvfb xauth x11-utils imagemagick
  locales
  vlc-bin vlc-plugin-base
  ffmpeg dvdauthor
  clang python3 procps
)

missing=()
for p in "${packages[@]}"; do
  name=${p%%:*}; arch=${p#*:}
  [ "$arch" = "$p" ] && arch=""
  q=$name${arch:+:$arch}
  if ! dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The German interface is tested under a Swiss German user locale.
if ! locale -a 2>/dev/null | grep -qi '^de_CH\.utf-\?8$'; then
  echo "setup: generating de_CH.UTF-8 and en_GB.UTF-8"
  for l in "de_CH.UTF-8 UTF-8" "en_GB.UTF-8 UTF-8" "en_US.UTF-8 UTF-8"; do
    grep -qx "$l" /etc/locale.gen 2>/dev/null || echo "$l" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
echo "setup: all tools present"

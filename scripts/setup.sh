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
  # run.sh with a display: without them the Linux VLC shows no window of its
  # own (it falls back to a console interface) and no picture.
  vlc-plugin-qt vlc-plugin-video-output
  ffmpeg dvdauthor lsdvd
  fonts-wine
  # clang's sanitizer runtimes are only recommended, which apt leaves out here.
  clang libclang-rt-14-dev python3 procps
  # The e2e tests' drives that are slow or never answer.
  fuse3 python3-fusepy
  # The browser that judges the MP4 outputs (tests/browser and tests/mp4).
  chromium
)

# The user locales the tests run Wine under: English, and Swiss German for
# the German interface.
locales=(en_US.UTF-8 en_GB.UTF-8 de_CH.UTF-8)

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

# apt, debconf and the packages' scripts print notes and warnings on a fresh
# machine that need no action; their output is shown only when a step fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: failed: $*" >&2
    cat "$log" >&2
    exit 1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    quietly "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  quietly "${sudo_cmd[@]}" apt-get update -qq
  # Through env, because sudo drops the caller's environment.
  quietly "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

locale_present() {
  # locale -a spells them en_US.utf8.
  locale -a 2>/dev/null | grep -qix "${1%%.*}\.utf-\?8"
}
absent=()
for l in "${locales[@]}"; do
  locale_present "$l" || absent+=("$l")
done
if [ ${#absent[@]} -gt 0 ]; then
  echo "setup: generating ${absent[*]}"
  for l in "${absent[@]}"; do
    grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null ||
      echo "$l UTF-8" | quietly "${sudo_cmd[@]}" tee -a /etc/locale.gen
  done
  quietly "${sudo_cmd[@]}" locale-gen
  for l in "${absent[@]}"; do
    if ! locale_present "$l"; then
      echo "setup: $l is still missing after locale-gen" >&2
      exit 1
    fi
  done
fi
echo "setup: all tools present"

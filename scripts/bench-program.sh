#!/usr/bin/env bash
# Measures Tesmora.exe beside an empty dialog program built by the same
# toolchain, in one run on Wine (a prefix and Xvfb of their own):
# the exe's size, the time from process start to the window being shown
# (median of 5 starts), and the CPU time and peak memory of the program's
# Wine process over 10 s, Tesmora while a fake VLC plays, the empty dialog idle.
#   bash scripts/bench-program.sh [BUILD-DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
cmake --build "$build" -j8 --target Tesmora e2e_driver bench_probe >/dev/null
export TESMORA_BUILD=$build
tick=$(getconf CLK_TCK)

# cpu_ticks PID: user + system time of a process, in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
peak_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

# linux_pid NAME PREFIX: the Wine process of NAME running in PREFIX.
linux_pid() {
  local pid
  for pid in $(pgrep -f "$1"); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$2"; then
      echo "$pid"; return 0
    fi
  done
  return 1
}

measure() {  # measure LABEL EXE TITLE-PREFIX [play]
  local label=$1 exe=$2 title=$3 mode=${4:-}
  local group=$build/e2e/bench-$label
  local out=$group.log
  rm -rf "$out" "$group"   # no marker of an earlier run
  bash tests/e2e/run-group.sh "bench-$label" none en_US.UTF-8 \
    "$build/tests/e2e/bench_probe.exe" "Z:${exe//\//\\}" "$title" 5 10 $mode >"$out" 2>&1 &
  local runner=$!
  local bench=$group/prefix/drive_c/bench
  for _ in $(seq 1 600); do [ -e "$bench/start" ] && break; sleep 0.1; done
  local pid=
  for _ in $(seq 1 50); do
    pid=$(linux_pid "$(basename "$exe")" "$group/prefix") && break
    sleep 0.1
  done
  [ -n "$pid" ] || { echo "bench: no Wine process for $label" >&2; exit 1; }
  local t0; t0=$(cpu_ticks "$pid")
  for _ in $(seq 1 300); do [ -e "$bench/end" ] && break; sleep 0.1; done
  local t1; t1=$(cpu_ticks "$pid")
  local peak; peak=$(peak_kb "$pid")
  touch "$bench/read"
  wait "$runner"
  local median
  median=$(awk '/^window_ms/ {print $2}' "$out" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '%-14s %9d B %10s ms %8.2f s %8d kB\n' "$label" "$(stat -c %s "$exe")" "$median" \
    "$(awk -v a="$t0" -v b="$t1" -v t="$tick" 'BEGIN {print (b - a) / t}')" "$peak"
}

printf '%-14s %11s %13s %10s %11s\n' program "exe size" "to window" "CPU 10 s" "peak RSS"
measure tesmora "$build/Tesmora.exe" "Tesmora - " play
measure empty-dialog "$build/tests/e2e/empty_dialog.exe" "Empty - "

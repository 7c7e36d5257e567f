#!/usr/bin/env bash
# Measures the processor time Tesmora spends while VLC runs: a child that
# sleeps SECONDS is waited for with the program's blocking wait and, for
# comparison, with a zero-time-out polling loop. Runs on Wine in a throwaway
# copy of the build's prefix, with a wineserver of its own, so that the
# server's share can be told apart.
#   scripts/bench-runner.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = --inside ]; then
  build=$2; seconds=$3
  bench=$build/tests/winsvc/winsvc_runner_bench.exe
  child=$(winepath -w "$build/tests/winsvc/winsvc_report_child.exe")
  ticks=$(getconf CLK_TCK)
  cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

  wineserver -k 2>/dev/null || true
  wineserver -f -p &
  server=$!
  wine cmd /c exit >/dev/null 2>&1   # brings up the prefix's services before measuring
  sleep 2
  for mode in block poll; do
    wine "$bench" "$mode" "$child" "$seconds" >"$TESMORA_WINE_DIR/bench-$mode.txt" &
    pid=$!
    # The wine process is the program itself. Its first second is start-up;
    # from then on it only waits.
    sleep 1
    first=$(cpu_ticks "$pid"); first_server=$(cpu_ticks "$server"); first_at=$(date +%s.%N)
    seen=$first; seen_server=$first_server; seen_at=$first_at
    while kill -0 "$pid" 2>/dev/null; do
      now=$(cpu_ticks "$pid" 2>/dev/null) || break
      seen=$now; seen_server=$(cpu_ticks "$server"); seen_at=$(date +%s.%N)
      sleep 0.1
    done
    wait "$pid" || true
    line=$(tr -d '\r' <"$TESMORA_WINE_DIR/bench-$mode.txt")
    echo "$line"
    awk -v p="$((seen - first))" -v s="$((seen_server - first_server))" -v t="$ticks" \
        -v a="$first_at" -v b="$seen_at" 'BEGIN {
      w = b - a
      printf "  /proc over %.1f s of waiting: program %.2f s (%.2f %%), wineserver %.2f s (%.2f %%)\n",
             w, p / t, 100 * p / t / w, s / t, 100 * s / t / w }'
  done
  wineserver -k 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  exit 0
fi

build=$(cd "${1:-$repo/build}" && pwd)
seconds=${2:-10}
cmake --build "$build" --target winsvc_runner_bench winsvc_report_child >/dev/null
export TESMORA_BUILD=$build
"$repo/tests/winsvc/own-prefix.sh" bench --exec -- "$repo/scripts/bench-runner.sh" --inside "$build" "$seconds"

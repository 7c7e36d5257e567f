#!/usr/bin/env bash
# Measures Tesmora.exe beside floors built by the same toolchain, in one
# run on Wine (a prefix and Xvfb of their own): an empty dialog, and the same
# window with Tesmora's 22 controls but none of its start-up work, built with
# MinGW's C start-up and, as Tesmora is, without it (controls-floor-bare).
# For each: the exe's size; the time from process start to the window being
# shown (median of RUNS starts, the programs taking turns); the processor time
# of its Wine process up to the window, from the window to the end of the
# stretch, and over the stretch itself (Tesmora: the fake VLC running SECONDS
# after a click on Play, and once more after a click on Convert with the fake
# VLC's web interface answering; the floors: idle as long); its peak memory.
# The probe and the fake VLC wait at each mark until this script has read
# /proc, so every figure starts and ends at its mark.
# Drive D: holds the series disc (episodes, their "play all" title and a
# duplicate), which every start reads and classifies, E: a disc of 20 title
# sets; last, the time from a drive choice to the lists naming the disc, RUNS
# times for each of the series, the 20 sets and a disc of 2 sets, the script
# putting each into the drive about to be chosen.
# Convert runs twice: the fake VLC answering with a new position at every
# question, and with the same one (the questions' own cost); it records each
# question, and their number and the connections they came on are printed.
# TESMORA_EXE=FILE measures that exe in Tesmora's place (a variant build;
# RELABELS 0 for one that names the discs otherwise).
#   bash scripts/bench-program.sh [BUILD-DIR] [RUNS] [SECONDS] [RELABELS]
#   (build, 11, 10, RUNS)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
runs=${2:-11}
seconds=${3:-10}
relabels=${4:-$runs}
cmake --build "$build" -j8 --target Tesmora e2e_driver bench_probe controls_floor \
  controls_floor_bare >/dev/null
for disc in series sets sets20; do
  [ -f "$build/media/$disc/VIDEO_TS/VIDEO_TS.IFO" ] ||
    python3 tests/media/discs.py "$disc" "$build/media/$disc" >/dev/null
done
export TESMORA_BUILD=$build
# Other work on the machine shows in every figure: how busy its processors
# were over the run (this one's own work included) goes along.
busy_ticks() {
  local cpu fields
  read -r cpu fields </proc/stat
  read -ra fields <<<"$fields"
  printf -v "$1" '%d' $((fields[0] + fields[1] + fields[2] + fields[5] + fields[6] + fields[7]))
  printf -v "$2" '%d' $((fields[3] + fields[4]))
}
busy_ticks busy_before idle_before
tick=$(getconf CLK_TCK)

tesmora=$(realpath "${TESMORA_EXE:-$build/Tesmora.exe}")
labels=(tesmora tesmora-convert tesmora-convert-still empty-dialog controls-floor controls-floor-bare)
declare -A exe=([tesmora]=$tesmora [tesmora-convert]=$tesmora [tesmora-convert-still]=$tesmora
                [empty-dialog]=$build/tests/e2e/empty_dialog.exe
                [controls-floor]=$build/tests/e2e/controls_floor.exe
                [controls-floor-bare]=$build/tests/e2e/controls_floor_bare.exe)
declare -A title=([tesmora]="Tesmora - " [tesmora-convert]="Tesmora - "
                  [tesmora-convert-still]="Tesmora - " [empty-dialog]="Empty - "
                  [controls-floor]="Controls - " [controls-floor-bare]="Controls - ")
declare -A mode=([tesmora]=play [tesmora-convert]=convert [tesmora-convert-still]=convert-still
                 [empty-dialog]=idle
                 [controls-floor]=idle [controls-floor-bare]=idle)

group=$build/e2e/bench
out=$build/e2e/bench.log
marks=$group/prefix/drive_c/bench
rm -rf "$out" "$group"   # no mark of an earlier run
mkdir -p "$build/e2e"

# A sleep without a fork: a read that times out on a pipe nobody writes.
exec {nap_fd}<> <(:)
nap() { read -r -t "$1" -u "$nap_fd" _ || true; }

probe_args=()
for l in "${labels[@]}"; do
  probe_args+=("$l" "Z:${exe[$l]//\//\\}" "${title[$l]}" "${mode[$l]}")
done
bash tests/e2e/run-group.sh bench "d=series,e=sets20" en_US.UTF-8 "$build/tests/e2e/bench_probe.exe" \
  "$runs" "$seconds" "$relabels" "${probe_args[@]}" >"$out" 2>&1 &
runner=$!

# wait_mark NAME SECONDS: polls every 2 ms, so a mark is seen at once.
wait_mark() {
  local i limit=$(($2 * 500))
  for ((i = 0; i < limit; i++)); do
    [ -e "$marks/$1" ] && return 0
    ((i % 500 == 0)) && ! kill -0 "$runner" 2>/dev/null && break
    nap 0.002
  done
  echo "bench: no mark $1 (see $out)" >&2
  exit 1
}
ack() { : >"$marks/$1.ack"; }

# ticks PID VAR: user + system time of the process in clock ticks, without a
# fork. The fields after the name: state is 3, utime 14, stime 15.
ticks() {
  local stat fields
  read -r stat <"/proc/$1/stat"
  read -ra fields <<<"${stat##*) }"
  printf -v "$2" '%d' $((fields[11] + fields[12]))
}
# run_ns PID VAR: nanoseconds on a processor, summed over the live threads;
# finer than the ticks, but blind to threads that have ended, so the thread
# list goes along (VAR_tids) to tell whether two readings can be compared.
run_ns() {
  local task line sum=0 tids=
  for task in /proc/$1/task/*; do
    read -r line <"$task/schedstat" || continue
    sum=$((sum + ${line%% *}))
    tids+=${task##*/},
  done
  printf -v "$2" '%d' "$sum"
  printf -v "${2}_tids" '%s' "$tids"
}
# read_cpu PID NAME: both readings at a mark.
read_cpu() { ticks "$1" "tk_$2"; run_ns "$1" "ns_$2"; }
ms() { awk -v n="$1" 'BEGIN {printf "%.1f", n / 1e6}'; }
peak_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }

# linux_pid NAME: the Wine process whose own program is NAME in this prefix.
# The probe's command line names the program too, so the first word decides.
linux_pid() {
  local pid arg0
  for pid in $(pgrep -f "$1"); do
    IFS= read -r -d '' arg0 <"/proc/$pid/cmdline" 2>/dev/null || true
    arg0=${arg0##*[\\/]}
    [ "${arg0,,}" = "${1,,}" ] || continue
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$group/prefix"; then
      echo "$pid"; return 0
    fi
  done
  return 1
}

declare -A up shown_to_end stretch peak up_ms shown_to_end_ms stretch_ms
for l in "${labels[@]}"; do
  wait_mark "$l-started" 600
  pid=
  for _ in $(seq 1 100); do pid=$(linux_pid "$(basename "${exe[$l]}")") && break; nap 0.02; done
  [ -n "$pid" ] || { echo "bench: no Wine process for $l" >&2; exit 1; }
  wait_mark "$l-shown" 60;  read_cpu "$pid" shown; ack "$l-shown"
  wait_mark "$l-start" 60;  read_cpu "$pid" start; ack "$l-start"
  wait_mark "$l-end" $((seconds + 60)); read_cpu "$pid" end; ack "$l-end"
  wait_mark "$l-peak" 60;   peak[$l]=$(peak_kb "$pid"); ack "$l-peak"
  up[$l]=$tk_shown
  shown_to_end[$l]=$((tk_end - tk_shown))
  stretch[$l]=$((tk_end - tk_start))
  up_ms[$l]=$(ms "$ns_shown")
  shown_to_end_ms[$l]=$(ms $((ns_end - ns_shown)))
  stretch_ms[$l]=$(ms $((ns_end - ns_start)))
  [ "$ns_shown_tids" = "$ns_end_tids" ] || shown_to_end_ms[$l]+="?"
  [ "$ns_start_tids" = "$ns_end_tids" ] || stretch_ms[$l]+="?"
done
# The discs for the drive choices: each swap-K mark names a drive and a disc.
for ((k = 1; ; k++)); do
  while [ ! -e "$marks/swap-$k" ] && kill -0 "$runner" 2>/dev/null; do nap 0.002; done
  [ -e "$marks/swap-$k" ] || break
  read -r drive disc <"$marks/swap-$k"
  disc=${disc%$'\r'}   # the probe writes a Windows text file
  ln -sfn "$build/media/$disc" "$group/prefix/dosdevices/$drive:"
  ack "swap-$k"
done
wait "$runner" || { echo "bench: the probe failed (see $out)" >&2; exit 1; }

# median LABEL: of the window_ms lines; range LABEL: lowest-highest.
starts() { awk -v l="$1" '$1 == "window_ms" && $2 == l && NF == 3 {print $3}' "$out" | sort -n; }
median() { starts "$1" | awk '{a[NR] = $1} END {print NR ? a[int((NR + 1) / 2)] : "-"}'; }
range() { starts "$1" | awk 'NR == 1 {lo = $1} {hi = $1} END {print NR ? lo "-" hi : "-"}'; }
sec() { awk -v t="$1" -v k="$tick" 'BEGIN {printf "%.2f", t / k}'; }

busy_ticks busy_after idle_after
awk -v b=$((busy_after - busy_before)) -v i=$((idle_after - idle_before)) -v n="$(nproc)" \
  'BEGIN {printf "The machine over the run: %.1f of %d processors busy on average.\n", n * b / (b + i), n}'
printf '%d starts each, stretch %d s. CPU of the Wine process: s from /proc/PID/stat (1 tick = %s s),\n' \
  "$runs" "$seconds" "$(sec 1)"
printf '(ms) from the threads'"'"' schedstat, "?" where the threads changed between the marks.\n'
printf '%-21s %7s %9s %13s %14s %16s %14s %8s\n' program "exe B" "window ms" "range ms" \
  "CPU up" "CPU shown-end" "CPU run" "peak kB"
for l in "${labels[@]}"; do
  printf '%-21s %7d %9s %13s %5s %8s %5s %10s %5s %8s %8d\n' "$l" "$(stat -c %s "${exe[$l]}")" \
    "$(median "$l")" "$(range "$l")" "$(sec "${up[$l]}")" "(${up_ms[$l]})" \
    "$(sec "${shown_to_end[$l]}")" "(${shown_to_end_ms[$l]})" \
    "$(sec "${stretch[$l]}")" "(${stretch_ms[$l]})" "${peak[$l]}"
done
for floor in empty-dialog controls-floor controls-floor-bare; do
  awk -v a="$(median tesmora)" -v b="$(median "$floor")" -v f="$floor" \
    'BEGIN {printf "tesmora / %-19s %.2f\n", f, a / b}'
done
for disc in series sets20 sets; do
  awk -v d="$disc" '$1 == "relabel_ms" && $2 == d {print $3}' "$out" | sort -n |
    awk -v d="$disc" '{a[NR] = $1} END {if (NR) printf "drive choice to relabelled lists, %-7s %s ms (range %s-%s)\n", d ":", a[int((NR + 1) / 2)], a[1], a[NR]}'
done
# The Convert stretches' questions, from the fake VLC's record of them.
for l in tesmora-convert tesmora-convert-still; do
  awk -v l="$l" '/^--- / {n++; c[$NF] = 1}
    END {k = 0; for (i in c) k++; printf "%s: %d questions on %d connections\n", l, n, k}' "$marks/$l-http.txt"
done
echo "window ms: median and range of the starts. CPU up: from the process's start to its window"
echo "shown; CPU shown-end: from there to the end of the stretch (tesmora: Play, starting VLC, the"
echo "wait); CPU run: tesmora from the fake VLC's start to its exit, the floors idle as long; peak:"
echo "VmHWM at the end. CPU and peak are of the one start with the stretch. tesmora-convert: the"
echo "same with Convert, asking the fake VLC's web interface for its position once a second (no"
echo "starts of its own); tesmora-convert-still: the same position at every question, so the"
echo "window shows it once. controls-floor-bare: the controls floor built as Tesmora is (link-time"
echo "optimised, no C start-up). Last, the questions of each Convert stretch and the connections"
echo "they came on."

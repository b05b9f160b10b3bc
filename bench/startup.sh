#!/usr/bin/env bash
# The desktop program's start-up, measured as a whole process under Xvfb:
#  - time from exec to the first painted window (zorvik --quit-after-first-paint),
#    the median of RUNS runs (goal: under 300 ms);
#  - the same with 500 images in the dump folder, which the capture history
#    lists and makes thumbnails of on a worker, run in turn with the empty
#    folder's runs (goal: within 10 % of an empty folder: start-up never
#    waits for them);
#  - peak memory (maximum resident set) with a full-screen dump shown
#    (goal: under 60 MB).
# Usage: bench/startup.sh [path/to/zorvik]   (default: build/src/gui/zorvik)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
gui=${1:-${ZORVIK_GUI:-$root/build/src/gui/zorvik}}
samples=${ZORVIK_SAMPLES:-$root/../shared/samples}
runs=${RUNS:-20}

if [ -z "${ZORVIK_BENCH_IN_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "startup.sh: xvfb-run is not installed" >&2; exit 1; }
  exec env ZORVIK_BENCH_IN_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$gui"
fi
[ -x "$gui" ] || { echo "startup.sh: no program at $gui (build it first)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data QT_QPA_PLATFORM=xcb

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Two homes: one whose default dump folder (~/Zorvik) is empty, one with 500
# screen-sized images in it (a sample's picture when zorvik-cli and the
# samples are there, else a small PNG made here).
empty_home=$tmp/empty full_home=$tmp/full
mkdir -p "$empty_home/Zorvik" "$full_home/Zorvik"
cli=$(dirname "$gui")/../cli/zorvik-cli
picture=$tmp/picture.png
if [ -x "$cli" ] && [ -f "$samples/hp8563e_print.pcl" ]; then
  "$cli" decode "$samples/hp8563e_print.pcl" -o "$picture" >/dev/null
else
  printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x01\0\0\0\0\x37\x6e\xf9\x24\0\0\0\nIDATx\x9cc`\0\0\0\x02\0\x01\xe5\x27\xde\xfc\0\0\0\0IEND\xaeB`\x82' >"$picture"
fi
for n in $(seq -w 1 500); do cp "$picture" "$full_home/Zorvik/Screendump0$n.png"; done

# start_ms HOME: one start-up to first paint with that home, in ms.
start_ms() {
  local start
  start=$(now_ms)
  HOME=$1 "$gui" --quit-after-first-paint >/dev/null 2>&1
  echo $(( $(now_ms) - start ))
}

# The two are measured in turn, run by run, so that whatever else the
# machine does weighs on both alike.
start_ms "$empty_home" >/dev/null # warm the file cache
start_ms "$full_home" >/dev/null
empty_times=() full_times=()
for _ in $(seq "$runs"); do
  empty_times+=("$(start_ms "$empty_home")")
  full_times+=("$(start_ms "$full_home")")
done

# summary TIMES...: "median M ms, min m ms, max x ms"; median TIMES...: M.
summary() {
  local sorted
  mapfile -t sorted < <(printf '%s\n' "$@" | sort -n)
  echo "median ${sorted[$# / 2]} ms, min ${sorted[0]} ms, max ${sorted[$# - 1]} ms"
}
median() {
  local sorted
  mapfile -t sorted < <(printf '%s\n' "$@" | sort -n)
  echo "${sorted[$# / 2]}"
}
empty_ms=$(median "${empty_times[@]}")
full_ms=$(median "${full_times[@]}")
echo "start-up to first paint: $(summary "${empty_times[@]}") ($runs runs; goal < 300 ms)"
echo "start-up with 500 images in the dump folder: $(summary "${full_times[@]}") ($(( (full_ms - empty_ms) * 100 / (empty_ms > 0 ? empty_ms : 1) )) % over an empty folder; goal within 10 %)"
export HOME=$empty_home

# A full-screen dump: the largest of the samples (480 rows), or an empty
# window when the samples are not there.
dump=$samples/tek_tds420a_thinkjet.pcl
[ -f "$dump" ] || dump=""
/usr/bin/time -f %M -o "$tmp/peak" "$gui" --quit-after-first-paint ${dump:+"$dump"} >/dev/null 2>&1
peak_kb=$(tail -1 "$tmp/peak")
echo "peak memory with ${dump:-no} dump shown: $((peak_kb / 1024)) MB ($peak_kb KiB; goal < 60 MB)"

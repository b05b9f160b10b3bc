#!/usr/bin/env bash
# The desktop program's start-up, measured as a whole process under Xvfb:
#  - time from exec to the first painted window (zorvik --quit-after-first-paint),
#    the median of RUNS runs (goal: under 300 ms);
#  - the same with 500 images in the dump folder, which the capture history
#    lists and makes thumbnails of on a worker (goal: within 10 % of an
#    empty folder: start-up never waits for them);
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
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data QT_QPA_PLATFORM=xcb
mkdir -p "$HOME"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# median_start: the median start-up to first paint over RUNS runs, in ms;
# also sets min_ms and max_ms.
median_start() {
  "$gui" --quit-after-first-paint >/dev/null 2>&1 # warm the file cache
  local times=() start sorted
  for _ in $(seq "$runs"); do
    start=$(now_ms)
    "$gui" --quit-after-first-paint >/dev/null 2>&1
    times+=($(( $(now_ms) - start )))
  done
  sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  min_ms=${sorted[0]} max_ms=${sorted[runs - 1]} median_ms=${sorted[runs / 2]}
}

median_start
empty_ms=$median_ms
echo "start-up to first paint: median $empty_ms ms, min $min_ms ms, max $max_ms ms ($runs runs; goal < 300 ms)"

# The default dump folder (~/Zorvik) with 500 screen-sized images: a
# sample's picture when zorvik-cli and the samples are there, else a small
# PNG made here.
cli=$(dirname "$gui")/../cli/zorvik-cli
mkdir -p "$HOME/Zorvik"
picture=$tmp/picture.png
if [ -x "$cli" ] && [ -f "$samples/hp8563e_print.pcl" ]; then
  "$cli" decode "$samples/hp8563e_print.pcl" -o "$picture" >/dev/null
else
  printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x01\0\0\0\0\x37\x6e\xf9\x24\0\0\0\nIDATx\x9cc`\0\0\0\x02\0\x01\xe5\x27\xde\xfc\0\0\0\0IEND\xaeB`\x82' >"$picture"
fi
for n in $(seq -w 1 500); do cp "$picture" "$HOME/Zorvik/Screendump0$n.png"; done
median_start
full_ms=$median_ms
echo "start-up with 500 images in the dump folder: median $full_ms ms, min $min_ms ms, max $max_ms ms ($(( (full_ms - empty_ms) * 100 / (empty_ms > 0 ? empty_ms : 1) )) % over an empty folder; goal within 10 %)"
rm -rf "$HOME/Zorvik"

# A full-screen dump: the largest of the samples (480 rows), or an empty
# window when the samples are not there.
dump=$samples/tek_tds420a_thinkjet.pcl
[ -f "$dump" ] || dump=""
/usr/bin/time -f %M -o "$tmp/peak" "$gui" --quit-after-first-paint ${dump:+"$dump"} >/dev/null 2>&1
peak_kb=$(tail -1 "$tmp/peak")
echo "peak memory with ${dump:-no} dump shown: $((peak_kb / 1024)) MB ($peak_kb KiB; goal < 60 MB)"

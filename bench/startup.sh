#!/usr/bin/env bash
# The desktop program's start-up, measured as a whole process under Xvfb:
#  - time from exec to the first painted window (zorvik --quit-after-first-paint),
#    the median of RUNS runs (goal: under 300 ms);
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

"$gui" --quit-after-first-paint >/dev/null 2>&1 # warm the file cache
times=()
for _ in $(seq "$runs"); do
  start=$(now_ms)
  "$gui" --quit-after-first-paint >/dev/null 2>&1
  times+=($(( $(now_ms) - start )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "start-up to first paint: median $((sorted[runs / 2])) ms, min ${sorted[0]} ms, max ${sorted[runs - 1]} ms ($runs runs; goal < 300 ms)"

# A full-screen dump: the largest of the samples (480 rows), or an empty
# window when the samples are not there.
dump=$samples/tek_tds420a_thinkjet.pcl
[ -f "$dump" ] || dump=""
/usr/bin/time -f %M -o "$tmp/peak" "$gui" --quit-after-first-paint ${dump:+"$dump"} >/dev/null 2>&1
peak_kb=$(tail -1 "$tmp/peak")
echo "peak memory with ${dump:-no} dump shown: $((peak_kb / 1024)) MB ($peak_kb KiB; goal < 60 MB)"

#!/usr/bin/env bash
# zorvik-cli convert of 300 files, 100 copies of each of the three
# 640-pixel real print-outs, to PNG: the wall time per file (the median of
# RUNS runs of the whole batch, divided by 300) and the peak resident
# memory. Goal: at most 2 ms per file on a 2-core machine. -j is the
# default (the number of processors) unless JOBS is set.
#
# Usage: bench/convert.sh [ZORVIK_CLI] [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-${ZORVIK_CLI:-$root/build/src/cli/zorvik-cli}}
runs=${2:-5}
samples=${ZORVIK_SAMPLES:-$root/../shared/samples}
copies=100

[ -x "$cli" ] || { echo "convert: no zorvik-cli at $cli" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "convert: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
for name in hp8563e_print tek_tds420a_thinkjet advantest_r3273_mono; do
  if [ ! -f "$samples/$name.pcl" ]; then
    echo "convert: no sample at $samples/$name.pcl, skipped"
    exit 0
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out" "$work/config"
for name in hp8563e_print tek_tds420a_thinkjet advantest_r3273_mono; do
  for ((i = 0; i < copies; i++)); do
    cp "$samples/$name.pcl" "$work/in/$name-$i.pcl"
  done
done
files=$(ls "$work/in" | wc -l)
jobs=()
[ -n "${JOBS:-}" ] && jobs=(-j "$JOBS")
# The stored settings of whoever runs the bench are left out.
export XDG_CONFIG_HOME=$work/config

times=()
for ((r = 0; r < runs; r++)); do
  rm -f "$work/out"/*
  start=$(date +%s%N)
  "$cli" convert "$work/in"/*.pcl -d "$work/out" "${jobs[@]}" >/dev/null
  end=$(date +%s%N)
  times+=($(((end - start) / 1000)))
done
/usr/bin/time -f "%M" -o "$work/rss" "$cli" convert "$work/in"/*.pcl -d "$work/out" "${jobs[@]}" >/dev/null
peak=$(tail -n 1 "$work/rss")
[ "$(ls "$work/out" | wc -l)" -eq "$files" ] || { echo "convert: not every file was converted" >&2; exit 1; }

printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" -v files="$files" -v peak="$peak" '
  { t[NR] = $1 }
  END {
    median = t[int((n + 1) / 2)] / 1000
    printf "zorvik-cli convert, %d files to PNG: median %.1f ms, %.3f ms per file (goal 2 ms), peak %.1f MiB\n",
           files, median, median / files, peak / 1024
  }'

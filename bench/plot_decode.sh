#!/usr/bin/env bash
# zorvik-cli decode of a 20,000-vector plot (40 traces of 500 vectors in
# eight pens and ten labels, as an analyser plots a busy screen) to a
# 1600 x 1200 PNG, timed as a whole process beside hp2xx, Debian's HP-GL
# converter (aliased and monochrome), at the same size: the median wall
# and processor times over RUNS runs and the peak resident memory of each.
# Goal: faster than hp2xx. The process floor (/bin/true) is shown too,
# because on a busy or virtual machine process start-up alone takes a good
# part of it; on a busy machine compare the processor times.
#
# Usage: bench/plot_decode.sh [ZORVIK_CLI] [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-${ZORVIK_CLI:-$root/build/src/cli/zorvik-cli}}
runs=${2:-20}

[ -x "$cli" ] || { echo "plot_decode: no zorvik-cli at $cli" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "plot_decode: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
plot=$work/busy.hpgl

# The plot: each trace one PD of 500 pairs across the paper.
awk 'BEGIN {
  printf "IN;SP1;"
  for (t = 0; t < 40; t++) {
    printf "PU;SP%d;PA250,%d;PD", 1 + t % 8, 1000 + t * 150
    for (i = 1; i <= 500; i++) {
      y = 1000 + t * 150 + 400 * sin(i * 0.07 + t) * cos(i * 0.013)
      printf "%d,%d%s", 250 + i * 20, y, (i < 500 ? "," : ";\n")
    }
  }
  printf "PU;SP1;SI.19,.27;"
  for (r = 0; r < 10; r++)
    printf "PA300,%d;LBMKR 1.5000 GHZ -23.4 DBM\003", 300 + r * 700
  printf "PU;SP0;\n"
}' >"$plot"

# measure LABEL COMMAND...: over RUNS runs under /usr/bin/time, the median
# wall time, the median processor time (user and system: what the work
# costs, whatever else the machine is doing) and the largest maximum
# resident set size.
measure() {
  local label=$1
  shift
  : >"$work/times"
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/one" "$@" >/dev/null 2>&1
    tail -n 1 "$work/one" >>"$work/times"
  done
  local m=$(((runs + 1) / 2)) wall cpu peak
  wall=$(awk '{ print $1 * 1000 }' "$work/times" | sort -n | sed -n "${m}p")
  cpu=$(awk '{ print ($2 + $3) * 1000 }' "$work/times" | sort -n | sed -n "${m}p")
  peak=$(awk '$4 > p { p = $4 } END { print p / 1024 }' "$work/times")
  printf '%-34s wall %7.1f ms   cpu %7.1f ms   peak %6.2f MiB\n' "$label" "$wall" "$cpu" "$peak"
}

echo "plot: $(grep -o ',' "$plot" | wc -l) numbers, 20,000 vectors, $(wc -c <"$plot") bytes"
measure "/bin/true (process floor)" /bin/true
measure "zorvik-cli decode -o out.png" "$cli" decode "$plot" -o "$work/out.png"
if command -v hp2xx >/dev/null; then
  # 1600 x 1200 pixels at 100 dpi.
  measure "hp2xx -m png (1600 x 1200)" hp2xx -q -m png -d 100 -w 406.4 -h 304.8 \
    -f "$work/hp2xx.png" "$plot"
else
  echo "hp2xx is not installed (apt-get install hp2xx): no comparison"
fi

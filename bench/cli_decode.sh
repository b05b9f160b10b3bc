#!/usr/bin/env bash
# zorvik-cli decode of a real print-out to PNG, timed as a whole process:
# the median wall time over RUNS runs and the peak resident memory.
# Goals: under 25 ms and under 20 MiB. The process floor (/bin/true) and
# the program's bare start-up (--help) are shown beside it, because on a
# busy or virtual machine process start-up alone can exceed the goal.
#
# Usage: bench/cli_decode.sh [ZORVIK_CLI] [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-${ZORVIK_CLI:-$root/build/src/cli/zorvik-cli}}
runs=${2:-20}
samples=${ZORVIK_SAMPLES:-$root/../shared/samples}
sample=$samples/hp8563e_print.pcl

[ -x "$cli" ] || { echo "cli_decode: no zorvik-cli at $cli" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "cli_decode: /usr/bin/time is missing (Debian package time)" >&2; exit 2; }
if [ ! -f "$sample" ]; then
  echo "cli_decode: no sample at $sample, skipped"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# measure LABEL COMMAND...: median wall time of direct runs, then the
# largest maximum resident set size of as many runs under /usr/bin/time.
measure() {
  local label=$1
  shift
  local times=() peak=0 start end rss
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
    rss=$(tail -n 1 "$work/rss")
    ((rss > peak)) && peak=$rss
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v label="$label" -v peak="$peak" -v n="$runs" '
    { t[NR] = $1 }
    END { printf "%-34s median %7.2f ms   peak %6.2f MiB\n", label, t[int((n + 1) / 2)] / 1000, peak / 1024 }'
}

measure "/bin/true (process floor)" /bin/true
measure "zorvik-cli --help (start-up)" "$cli" --help
measure "zorvik-cli decode -o out.png" "$cli" decode "$sample" -o "$work/out.png"
measure "zorvik-cli decode -o out.gif" "$cli" decode "$sample" -o "$work/out.gif"
# JPEG is written by Qt's writer; PNG and GIF by our own.
measure "zorvik-cli decode -o out.jpg" "$cli" decode "$sample" -o "$work/out.jpg"

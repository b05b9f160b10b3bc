#!/usr/bin/env bash
# Latency: how long a capture takes from a print's last byte to its image on
# disk. zorvik-sim prints every PRINT_EVERY seconds and says when the last
# byte of each print was written to its line (--log-sent); zorvik-cli
# capture saves each print as a numbered image. For each of N prints
# (default 20) the latency is the image's modification time less that
# moment; the script prints each one and their median, and checks that
# every print got its own image.
#
# The simulator's prints end with a form feed, an end mark: they are saved
# after the settle time. With --classic the capture runs in the classic
# mode instead (the setting ClassicPicture), which waits for the quiet rule
# in 2 s ticks, and the prints come every 20 s.
#
# Usage: bench/latency.sh [--classic] [N]   (ZORVIK_CLI, ZORVIK_SIM and
#        PRINT_EVERY override the defaults; LATENCY_KEEP=1 keeps the files)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${ZORVIK_CLI:-$root/build/src/cli/zorvik-cli}
sim=${ZORVIK_SIM:-$root/build/sim/zorvik-sim}
classic=""
if [ "${1:-}" = "--classic" ]; then
  classic=1
  shift
fi
prints=${1:-20}
print_every=${PRINT_EVERY:-$([ -n "$classic" ] && echo 20 || echo 3)}

[ -x "$cli" ] || { echo "latency: no zorvik-cli at $cli (build it first)" >&2; exit 2; }
[ -x "$sim" ] || { echo "latency: no zorvik-sim at $sim (build it first)" >&2; exit 2; }
[[ $prints =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/latency.sh [--classic] [N]" >&2; exit 2; }

tmp=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${LATENCY_KEEP:-}" ]; then
    echo "latency: files kept in $tmp"
  else
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT
mkdir -p "$tmp/home" "$tmp/config/Tovrane" "$tmp/dumps"
if [ -n "$classic" ]; then
  printf '[Settings]\nClassicPicture=true\n' >"$tmp/config/Tovrane/Zorvik.conf"
fi

"$sim" --log-sent --print-every "$print_every" >"$tmp/sim.out" 2>"$tmp/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$tmp/sim.out" ] && break
  sleep 0.05
done
port=$(head -n 1 "$tmp/sim.out")
[ -n "$port" ] || { echo "latency: zorvik-sim gave no pty" >&2; exit 1; }

# One print more than measured: the capture may switch on in the middle of
# the first, which then is not a whole print.
wanted=$((prints + 1))
timeout $((60 + 2 * wanted * ${print_every%.*})) \
  env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$cli" capture --port "$port" \
  --pattern "$tmp/dumps/d%04d.png" --dumps "$wanted" >"$tmp/cli.out" 2>"$tmp/cli.err" ||
  { echo "latency: the capture failed:" >&2; cat "$tmp/cli.err" >&2; exit 1; }
kill "$sim_pid" 2>/dev/null
wait "$sim_pid" 2>/dev/null || true
sim_pid=""

mapfile -t saved <"$tmp/cli.out"
mapfile -t sent < <(sed -n 's/^zorvik-sim: print \([0-9]*\) sent at \([0-9.]*\)$/\1 \2/p' "$tmp/sim.err")
[ "${#saved[@]}" -eq "$wanted" ] ||
  { echo "latency: $wanted images expected, ${#saved[@]} saved" >&2; exit 1; }

# Each image belongs to the last print sent before it was written.
latencies=()
for image in "${saved[@]:1}"; do
  written=$(stat -c %.9Y "$image")
  last=""
  for line in "${sent[@]}"; do
    at=${line#* }
    if awk -v a="$at" -v w="$written" 'BEGIN { exit !(a <= w) }'; then last=$at; fi
  done
  [ -n "$last" ] || { echo "latency: no print was sent before $image" >&2; exit 1; }
  [ "$last" != "${previous:-}" ] || { echo "latency: two images for one print" >&2; exit 1; }
  previous=$last
  latencies+=("$(awk -v w="$written" -v a="$last" 'BEGIN { printf "%.3f", w - a }')")
done

mode=$([ -n "$classic" ] && echo "classic (quiet rule, 2 s ticks)" || echo "with end marks")
echo "latency $mode, last byte to image, $prints prints (s): ${latencies[*]}"
printf '%s\n' "${latencies[@]}" | sort -n |
  awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
                           printf "median %.3f s, min %.3f s, max %.3f s\n", m, v[1], v[NR] }'

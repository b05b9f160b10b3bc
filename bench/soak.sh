#!/usr/bin/env bash
# Soak: zorvik-cli capture takes N dumps (default 300) from zorvik-sim, which
# prints every PRINT_EVERY seconds (default 0.2), polling every TICK_MS
# milliseconds (default 10, the shortest period allowed). Then it checks:
#  - every image equals the simulator's print: consecutive prints, one
#    image each, none lost or merged (the print is decoded by
#    zorvik-cli decode -o from the simulator's --write-print; the PNGs are
#    compared byte for byte, and pixel for pixel with ImageMagick when the
#    bytes differ);
#  - zorvik-cli's resident memory (VmRSS) at the end is within 2 MiB of its
#    memory after the first dump;
#  - no file is left behind: the dump folder holds the N images and nothing
#    else, the settings folder no temporary or lock file.
# Prints its figures; exit 1 when a check fails.
#
# Usage: bench/soak.sh [N]   (ZORVIK_CLI, ZORVIK_SIM, TICK_MS, PRINT_EVERY
#                             override the defaults; SOAK_KEEP=1 keeps the
#                             images and logs in the temporary folder)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${ZORVIK_CLI:-$root/build/src/cli/zorvik-cli}
sim=${ZORVIK_SIM:-$root/build/sim/zorvik-sim}
dumps=${1:-300}
tick_ms=${TICK_MS:-10}
print_every=${PRINT_EVERY:-0.2}
rss_limit_kib=2048

[ -x "$cli" ] || { echo "soak: no zorvik-cli at $cli (build it first)" >&2; exit 2; }
[ -x "$sim" ] || { echo "soak: no zorvik-sim at $sim (build it first)" >&2; exit 2; }
[[ $dumps =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/soak.sh [N]" >&2; exit 2; }

tmp=$(mktemp -d)
sim_pid="" cli_pid=""
cleanup() {
  [ -n "$cli_pid" ] && kill "$cli_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  wait 2>/dev/null
  if [ -n "${SOAK_KEEP:-}" ]; then
    echo "soak: files kept in $tmp"
  else
    rm -rf "$tmp"
  fi
}
trap cleanup EXIT
mkdir -p "$tmp/home" "$tmp/config" "$tmp/dumps" "$tmp/expect"
# zorvik-cli runs with its own settings store and home folder.
run_cli() { env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$cli" "$@"; }

rss_kib() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$1/status" 2>/dev/null; }
lines() { local n=0; [ -f "$1" ] && n=$(wc -l <"$1"); echo "$n"; }

# The simulator, and its pty's path from its first line.
"$sim" --print-every "$print_every" >"$tmp/sim.out" 2>"$tmp/sim.err" &
sim_pid=$!
for _ in $(seq 100); do
  [ -s "$tmp/sim.out" ] && break
  sleep 0.05
done
port=$(head -n 1 "$tmp/sim.out")
[ -n "$port" ] || { echo "soak: zorvik-sim gave no pty" >&2; exit 1; }

start=$(date +%s%N)
env HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" "$cli" capture --port "$port" \
  --pattern "$tmp/dumps/dump%04d.png" --dumps "$dumps" --tick-ms "$tick_ms" \
  >"$tmp/cli.out" 2>"$tmp/cli.err" &
cli_pid=$!

# Memory: after the first dump, then the last reading before the program
# ends (taken after the second-last dump at the latest), and the peak.
# A capture that has not ended by the deadline (four print periods a dump
# and a minute) is stopped and counts as failed.
rss_first="" rss_last="" rss_peak=0 overdue=""
deadline_s=$(awk -v n="$dumps" -v p="$print_every" 'BEGIN { printf "%d", 60 + 4 * n * p }')
while kill -0 "$cli_pid" 2>/dev/null; do
  if (($(date +%s%N) - start > deadline_s * 1000000000)); then
    overdue=1
    kill "$cli_pid"
    break
  fi
  saved=$(lines "$tmp/cli.out")
  if rss=$(rss_kib "$cli_pid") && [ -n "$rss" ]; then
    ((rss > rss_peak)) && rss_peak=$rss
    [ -z "$rss_first" ] && ((saved >= 1)) && rss_first=$rss
    ((saved >= 1)) && rss_last=$rss && rss_last_at=$saved
  fi
  sleep 0.05
done
cli_status=0
wait "$cli_pid" || cli_status=$?
cli_pid=""
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
kill "$sim_pid" && wait "$sim_pid" || true
sim_pid=""

failures=()
[ -z "$overdue" ] || failures+=("the capture had not ended after $deadline_s s and was stopped")
[ "$cli_status" -eq 0 ] || failures+=("zorvik-cli capture ended with status $cli_status: $(tail -n 3 "$tmp/cli.err" | tr '\n' ' ')")
# The images in the order they were saved, as zorvik-cli named them.
mapfile -t images <"$tmp/cli.out"
saved=${#images[@]}
[ "$saved" -eq "$dumps" ] || failures+=("$saved dumps saved, $dumps wanted")

# The print that image i shows. The simulator's timer runs from its start,
# so the first image may show any of its first prints: find which one.
expected() { # print number -> expected PNG
  local png=$tmp/expect/print$1.png
  if [ ! -f "$png" ]; then
    "$sim" --write-print "$tmp/expect/print.pcl" --print-number "$1"
    run_cli decode "$tmp/expect/print.pcl" -o "$png" >/dev/null
  fi
  echo "$png"
}
pixel_only=0 # equal pictures whose files differ
same_picture() { # a.png b.png
  cmp -s "$1" "$2" && return 0
  local ae
  ae=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [ "$ae" = "0" ] && pixel_only=$((pixel_only + 1))
}
first_print=""
if ((saved > 0)) && [ -f "${images[0]}" ]; then
  for n in $(seq 1 10); do
    if same_picture "${images[0]}" "$(expected "$n")"; then
      first_print=$n
      break
    fi
  done
fi
equal=0 unequal=() pixel_only=0
if [ -n "$first_print" ]; then
  for ((i = 0; i < saved; i++)); do
    print=$((first_print + i))
    if [ -f "${images[i]}" ] && same_picture "${images[i]}" "$(expected "$print")"; then
      equal=$((equal + 1))
    else
      unequal+=("$(basename "${images[i]}")/print$print")
    fi
  done
else
  failures+=("the first image is none of the simulator's first 10 prints")
fi
((${#unequal[@]} == 0)) || failures+=("${#unequal[@]} images differ from their print: ${unequal[*]:0:10}")

# Files left behind: anything in the dump folder but the saved images,
# anything in the settings and home folders but the settings file.
in_folder=$(find "$tmp/dumps" -type f | wc -l)
extra_dumps=$(find "$tmp/dumps" -type f | sort | comm -23 - <(printf '%s\n' "${images[@]}" | sort) |
  sed "s|$tmp/||")
extra_settings=$(find "$tmp/config" "$tmp/home" -type f ! -name '*.conf' | sed "s|$tmp/||")
[ -z "$extra_dumps" ] || failures+=("left in the dump folder: $(echo $extra_dumps)")
[ -z "$extra_settings" ] || failures+=("left in the settings or home folder: $(echo $extra_settings)")

rss_diff=""
if [ -n "$rss_first" ] && [ -n "$rss_last" ]; then
  rss_diff=$((rss_last - rss_first))
  ((${rss_diff#-} <= rss_limit_kib)) ||
    failures+=("memory moved by $rss_diff KiB between the first dump and the end (limit $rss_limit_kib)")
else
  failures+=("no memory reading after the first dump")
fi
skipped=$(grep -c "print skipped" "$tmp/sim.err" || true)

echo "soak: $saved of $dumps dumps in $((elapsed_ms / 1000)).$(printf '%03d' $((elapsed_ms % 1000))) s" \
  "(tick $tick_ms ms, a print every $print_every s), zorvik-cli exit $cli_status"
echo "  images equal to their print: $equal of $saved ($((equal - pixel_only)) byte for byte;" \
  "first image = print ${first_print:-?}, then consecutive); prints the simulator skipped: $skipped"
echo "  VmRSS after the first dump ${rss_first:-?} KiB, at the end ${rss_last:-?} KiB" \
  "(after dump ${rss_last_at:-?}), change ${rss_diff:-?} KiB (limit ±$rss_limit_kib), peak $rss_peak KiB"
echo "  dump folder: $in_folder files, other than the saved images: $(echo ${extra_dumps:-none});" \
  "settings and home: $(echo ${extra_settings:-nothing else})"
if ((${#failures[@]} > 0)); then
  printf '  FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "  all checks passed"

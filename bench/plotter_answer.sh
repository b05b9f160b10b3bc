#!/usr/bin/env bash
# Plotter answers after a large plot: how long zorvik-cli capture --plotter
# takes to answer OS; sent right after a plot of SIZE_MB megabytes (default
# 20). A Python script plays a LAN adapter in device mode: it takes the
# capture's connection, sends the plot as fast as the capture reads it,
# then OS;, and times the answer from the question's last byte. The plot
# is read once as it arrives, so the answer should come within a poll
# period or two (the Plotter mode polls every 10 ms here), not after the
# whole plot has been read again.
#
# Usage: bench/plotter_answer.sh [SIZE_MB [RUNS]]   (ZORVIK_CLI overrides the
#        program; RUNS defaults to 3, and each run's time and their median
#        are printed)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${ZORVIK_CLI:-$root/build/src/cli/zorvik-cli}
size_mb=${1:-20}
runs=${2:-3}
[ -x "$cli" ] || { echo "plotter_answer: no zorvik-cli at $cli (build it first)" >&2; exit 2; }
[[ $size_mb =~ ^[1-9][0-9]*$ && $runs =~ ^[1-9][0-9]*$ ]] ||
  { echo "usage: bench/plotter_answer.sh [SIZE_MB [RUNS]]" >&2; exit 2; }
command -v python3 >/dev/null || { echo "plotter_answer: python3 is needed" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/config/Tovrane" "$tmp/dumps"

times=()
for run in $(seq "$runs"); do
  took=$(python3 - "$cli" "$tmp" "$size_mb" <<'PY'
import os, socket, subprocess, sys, time
cli, tmp, size_mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(1)
port = listener.getsockname()[1]
env = dict(os.environ, HOME=tmp + "/home", XDG_CONFIG_HOME=tmp + "/config")
capture = subprocess.Popen(
    [cli, "capture", "--port", "127.0.0.1:%d" % port, "--plotter", "--tick-ms", "10",
     "--pattern", tmp + "/dumps/p%04d.svg"],
    env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
line, _ = listener.accept()
line.recv(4096)  # the set-up lines
pairs = []
i = 0
size = size_mb << 20
body = bytearray(b"IN;SP1;PU100,100;PD")
while len(body) < size:
    body += b"%d,%d," % (100 + i % 9000, 7000 if i % 2 else 100)
    i += 1
body[-1:] = b";PU;"
line.sendall(body)
line.sendall(b"OS;")
asked = time.monotonic()
answer = b""
while not answer.endswith(b"\r\n"):
    answer += line.recv(64)
print("%.3f" % (time.monotonic() - asked))
capture.terminate()
capture.wait(timeout=120)
PY
)
  echo "run $run: OS answered $took s after the question (${size_mb} MB plot)"
  times+=("$took")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "median: $median s"

#!/usr/bin/env bash
# zorvik-cli convert of 300 files in every printer language Zorvik reads but
# PostScript: copies of the real print-outs (PCL, Epson ESC/P 9- and
# 24-pin, ESC/P2 raster mono and colour, the DPU-411, BMP, PCX, TIFF and the
# HP-GL plot) in turn, to PNG. Gives the wall time per file (the median of
# RUNS runs of the whole batch, divided by 300; goal: under 2 ms per file on
# a 2-core machine), then the same for the EPS print-outs on their own,
# which Ghostscript renders (reported, no goal). -j is the default unless
# JOBS is set.
#
# Usage: bench/convert_languages.sh [ZORVIK_CLI] [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-${ZORVIK_CLI:-$root/build/src/cli/zorvik-cli}}
runs=${2:-5}
samples=${ZORVIK_SAMPLES:-$root/../shared/samples}
total=300

[ -x "$cli" ] || { echo "convert_languages: no zorvik-cli at $cli" >&2; exit 2; }
prints=(hp8563e_print.pcl tek_tds420a_thinkjet.pcl advantest_r3273_mono.pcl
        tek_tds420a_laserjet.pcl advantest_r3273_color.pcl tek_tds420a_epson9.esc_p
        advantest_r3273_epson24_mono.esc_p advantest_r3273_escp2_raster_mono.esc_p_rast
        advantest_r3273_escp2_raster_colour.esc_p_rast tek_tds420a_dpu411.prtcap
        tek_tds420a_screen.bmp tek_tds420a_screen.pcx tek_tds420a_screen.tiff
        rs_audio_analyzer_plot.hpgl)
for name in "${prints[@]}"; do
  if [ ! -f "$samples/$name" ]; then
    echo "convert_languages: no sample at $samples/$name, skipped"
    exit 0
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/eps" "$work/out" "$work/config"
for ((i = 0; i < total; i++)); do
  name=${prints[i % ${#prints[@]}]}
  cp "$samples/$name" "$work/in/$i-$name"
done
jobs=()
[ -n "${JOBS:-}" ] && jobs=(-j "$JOBS")
# The stored settings of whoever runs the bench are left out.
export XDG_CONFIG_HOME=$work/config

# The median wall time of RUNS conversions of the files in folder, in ms.
median_ms() {
  local folder=$1 count=$2 times=()
  for ((r = 0; r < runs; r++)); do
    rm -f "$work/out"/*
    local start end
    start=$(date +%s%N)
    "$cli" convert "$folder"/* -d "$work/out" "${jobs[@]}" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
    [ "$(ls "$work/out" | wc -l)" -eq "$count" ] ||
      { echo "convert_languages: not every file was converted" >&2; exit 1; }
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" '{ t[NR] = $1 } END { print t[int((n + 1) / 2)] / 1000 }'
}

median=$(median_ms "$work/in" "$total")
awk -v m="$median" -v n="$total" 'BEGIN {
  printf "zorvik-cli convert, %d files in 14 printer languages to PNG: median %.1f ms, %.3f ms per file (goal 2 ms)\n", n, m, m / n }'

if command -v gs >/dev/null && [ -f "$samples/tek_tds420a_mono_image.eps" ]; then
  for ((i = 0; i < 10; i++)); do
    cp "$samples/tek_tds420a_mono_image.eps" "$work/eps/image-$i.eps"
    cp "$samples/tek_tds420a_colour_plot.eps" "$work/eps/plot-$i.eps"
  done
  median=$(median_ms "$work/eps" 20)
  awk -v m="$median" 'BEGIN {
    printf "zorvik-cli convert, 20 EPS files through Ghostscript: median %.0f ms, %.1f ms per file\n", m, m / 20 }'
else
  echo "convert_languages: no gs or no EPS sample, PostScript not measured"
fi

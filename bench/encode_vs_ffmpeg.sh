#!/usr/bin/env bash
# Encodes one generated source (640x480, 30 fps, stereo 44.1 kHz) into four
# Theora/Vorbis profiles with the engine (fwencode) and with one ffmpeg process
# writing the same four outputs, and prints wall time, CPU time and peak memory
# of both. A second, 10-minute source shows how the engine's memory grows with
# the length of the source.
#
#   bench/encode_vs_ffmpeg.sh [SECONDS] [LONG_SECONDS]     (defaults 60 and 600)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
command -v /usr/bin/time >/dev/null || { apt-get install -y -qq time >/dev/null; }

seconds=${1:-60}
long=${2:-600}
work=$(mktemp -d /var/tmp/fwbench-XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DFW_BUILD_BENCH=ON -DFW_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j"$(nproc)" --target fwencode >/dev/null
fwencode=build/bench/bench/fwencode

make_source() {  # seconds path
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x480:rate=30:duration=$1" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$1" -ac 2 \
    -c:v libx264 -preset ultrafast -crf 23 -pix_fmt yuv420p -c:a aac -b:a 128k "$2"
}

# Prints "wall cpu peak_kib" of a command.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/time"
}

profiles=(Tiny:160x120:15:100:32 Small:320x240:25:300:64 Medium:480x360:25:600:96 Large:640x480:30:1000:128)

engine() {  # source
  measure "$fwencode" --tmp "$work" "$1" "$work/out.fwf" "${profiles[@]}"
}

ffmpeg_four() {  # source
  local args=(-v error -y -i "$1")
  local p name size fps vb ab rate channels
  for p in "${profiles[@]}"; do
    IFS=: read -r name size fps vb ab <<<"$p"
    if [ "$ab" -le 40 ]; then rate=22050; else rate=44100; fi
    channels=2
    args+=(-map 0:v -map 0:a -s "${size/x/:}" -r "$fps" -c:v libtheora -b:v "${vb}k"
           -c:a libvorbis -b:a "${ab}k" -ar "$rate" -ac "$channels" "$work/$name.ogg")
  done
  measure ffmpeg "${args[@]}"
}

make_source "$seconds" "$work/source.mp4"
read -r ew ec em < <(engine "$work/source.mp4")
read -r fw fc fm < <(ffmpeg_four "$work/source.mp4")
make_source "$long" "$work/long.mp4"
read -r lw lc lm < <(engine "$work/long.mp4")

awk -v s="$seconds" -v l="$long" -v ew="$ew" -v ec="$ec" -v em="$em" -v fw="$fw" -v fc="$fc" -v fm="$fm" \
    -v lw="$lw" -v lc="$lc" -v lm="$lm" 'BEGIN {
  printf "%-30s %10s %10s %10s\n", s " s source, 4 profiles", "wall s", "cpu s", "peak MiB"
  printf "%-30s %10.2f %10.2f %10.1f\n", "engine (fwencode)", ew, ec, em / 1024
  printf "%-30s %10.2f %10.2f %10.1f\n", "one ffmpeg process", fw, fc, fm / 1024
  printf "%-30s %10.2f %10.2f %10.2f\n", "engine / ffmpeg", ew / fw, ec / fc, em / fm
  printf "%-30s %10.2f %10.2f %10.1f\n", "engine, " l " s source", lw, lc, lm / 1024
  printf "%-30s %32.2f\n", "peak memory, long / short", lm / em
}'

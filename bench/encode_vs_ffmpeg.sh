#!/usr/bin/env bash
# Times the engine (fwencode) on a generated source (640x480, 30 fps, stereo
# 44.1 kHz) and prints wall time, CPU time and peak memory.
#
#   bench/encode_vs_ffmpeg.sh [SECONDS] [LONG_SECONDS]     (defaults 60 and 600)
#     Four profiles against one ffmpeg process writing the same four outputs:
#     once with ffmpeg's own defaults, once with the engine's codec settings
#     (a key frame every 64 frames; the sound's bit rate held between the same
#     minimum and maximum), so the CPU the engine's own code costs shows apart
#     from what its settings cost. A second, long source shows how the engine's
#     memory grows with the length of the source.
#
#   bench/encode_vs_ffmpeg.sh nine [SECONDS] [RUNS]        (defaults 60 and 3)
#     Nine profiles, 160x120 up to 640x480, against the largest of them alone,
#     runs alternating; prints each pair and the ratio of the medians.
#     With BUSY=N in the environment, N processor-bound loops run beside every
#     run, as another program would on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
command -v /usr/bin/time >/dev/null || { apt-get install -y -qq time >/dev/null; }

mode=four
if [ "${1:-}" = nine ]; then
  mode=nine
  shift
fi
seconds=${1:-60}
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

engine() {  # source profile...
  local source=$1
  shift
  measure "$fwencode" --tmp "$work" "$source" "$work/out.fwf" "$@"
}

if [ "$mode" = nine ]; then
  runs=${2:-3}
  nine=(Tiny:160x120:15:100:32 Mobile:176x144:15:150:32 Small:320x240:25:300:64 Wide:384x288:25:400:64
        Medium:480x360:25:600:96 Large:512x384:25:700:96 Big:560x420:30:800:128 Huge:608x456:30:900:128
        Full:640x480:30:1000:128)
  make_source "$seconds" "$work/source.mp4"
  trap 'jobs -p | xargs -r kill; rm -rf "$work"' EXIT
  for ((i = 0; i < ${BUSY:-0}; i++)); do
    (while :; do :; done) &
  done
  printf "%-24s %10s %10s %10s\n" "$seconds s source${BUSY:+, $BUSY busy loops}" "wall s" "cpu s" "peak MiB"
  : >"$work/nine"
  : >"$work/one"
  for ((run = 1; run <= runs; run++)); do
    read -r w c m < <(engine "$work/source.mp4" "${nine[@]}")
    echo "$w $c $m" >>"$work/nine"
    printf "%-24s %10.2f %10.2f %10.1f\n" "nine profiles, run $run" "$w" "$c" "$((m / 1024))"
    read -r w c m < <(engine "$work/source.mp4" "${nine[8]}")
    echo "$w $c $m" >>"$work/one"
    printf "%-24s %10.2f %10.2f %10.1f\n" "largest alone, run $run" "$w" "$c" "$((m / 1024))"
  done
  median() { sort -n -k1,1 "$1" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
  awk -v n="$(median "$work/nine")" -v o="$(median "$work/one")" \
    'BEGIN { printf "%-24s %10.2f\n", "nine / largest (wall)", n / o }'
  exit 0
fi

long=${2:-600}
profiles=(Tiny:160x120:15:100:32 Small:320x240:25:300:64 Medium:480x360:25:600:96 Large:640x480:30:1000:128)

ffmpeg_four() {  # source same_settings(0|1)
  local args=(-v error -y -i "$1")
  local p name size fps vb ab rate channels same=()
  for p in "${profiles[@]}"; do
    IFS=: read -r name size fps vb ab <<<"$p"
    if [ "$ab" -le 40 ]; then rate=22050; else rate=44100; fi
    channels=2
    [ "$2" = 1 ] && same=(-g 64 -minrate "${ab}k" -maxrate "${ab}k")
    args+=(-map 0:v -map 0:a -s "${size/x/:}" -r "$fps" -c:v libtheora -b:v "${vb}k"
           -c:a libvorbis -b:a "${ab}k" -ar "$rate" -ac "$channels" "${same[@]}" "$work/$name.ogg")
  done
  measure ffmpeg "${args[@]}"
}

make_source "$seconds" "$work/source.mp4"
read -r ew ec em < <(engine "$work/source.mp4" "${profiles[@]}")
read -r fw fc fm < <(ffmpeg_four "$work/source.mp4" 0)
read -r sw sc sm < <(ffmpeg_four "$work/source.mp4" 1)
make_source "$long" "$work/long.mp4"
read -r lw lc lm < <(engine "$work/long.mp4" "${profiles[@]}")

awk -v s="$seconds" -v l="$long" -v ew="$ew" -v ec="$ec" -v em="$em" -v fw="$fw" -v fc="$fc" -v fm="$fm" \
    -v sw="$sw" -v sc="$sc" -v sm="$sm" -v lw="$lw" -v lc="$lc" -v lm="$lm" 'BEGIN {
  printf "%-34s %10s %10s %10s\n", s " s source, 4 profiles", "wall s", "cpu s", "peak MiB"
  printf "%-34s %10.2f %10.2f %10.1f\n", "engine (fwencode)", ew, ec, em / 1024
  printf "%-34s %10.2f %10.2f %10.1f\n", "one ffmpeg process", fw, fc, fm / 1024
  printf "%-34s %10.2f %10.2f %10.1f\n", "one ffmpeg process, same settings", sw, sc, sm / 1024
  printf "%-34s %10.2f %10.2f %10.2f\n", "engine / ffmpeg", ew / fw, ec / fc, em / fm
  printf "%-34s %10.2f %10.2f %10.2f\n", "engine / ffmpeg, same settings", ew / sw, ec / sc, em / sm
  printf "%-34s %10.2f %10.2f %10.1f\n", "engine, " l " s source", lw, lc, lm / 1024
  printf "%-34s %32.2f\n", "peak memory, long / short", lm / em
}'

#!/usr/bin/env bash
# Bytes read from the source by a one-second clip far into a file of some
# 100 MB, in each container: the whole job (its probe, then the picture's and
# the sound's branch, each of which seeks on its own), as fwencode runs it.
# The reads are counted with strace, on the source's own descriptors only.
#
#   bench/clip_reads.sh [START] [FWENCODE]      (defaults 100 and build/bench/bench/fwencode)
#
# Each source is ten seconds of 640x480 noise at about 7 Mbit/s repeated 11
# times without re-encoding, with 110 s of sound; the clip is START to START+1.
# Making the sources takes a minute or two; they live in a folder of
# FW_BENCH_DIR (default /var/tmp) and are removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

start=${1:-100}
fwencode=${2:-build/bench/bench/fwencode}
if [ -z "${2:-}" ]; then
  cmake --preset bench >/dev/null
  cmake --build build/bench -j4 --target fwencode >/dev/null
fi
command -v strace >/dev/null || { echo "strace is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
work=$(mktemp -d "${FW_BENCH_DIR:-/var/tmp}/fwreads-XXXXXX")
trap 'rm -rf "$work"' EXIT

# name  extension  picture codec  sound codec and container options
sources=(
  "MP4|mp4|mpeg4|-c:a aac"
  "Matroska with cues|mkv|mpeg4|-c:a libvorbis"
  "Matroska without cues|mkv|mpeg4|-c:a libvorbis -live 1"
  "WebM with cues|webm|libvpx|-c:a libvorbis"
  "WebM without cues|webm|libvpx|-c:a libvorbis -live 1"
  "MPEG-TS|ts|mpeg2video|-c:a mp2"
  "FLV|flv|flv|-c:a libmp3lame -ar 44100"
  "AVI|avi|mpeg4|-c:a libmp3lame"
  "MPEG-PS|mpg|mpeg2video|-c:a mp2 -f vob"
  "Ogg|ogg|libtheora|-c:a libvorbis"
)

printf '%-24s %10s %10s\n' container "file MB" "read MB"
i=0
for row in "${sources[@]}"; do
  IFS='|' read -r name extension picture sound <<<"$row"
  i=$((i + 1))
  chunk=$work/chunk$i.$extension
  source=$work/source$i.$extension
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x480:rate=25:duration=10 -vf noise=alls=20:allf=t \
    -g 50 -c:v "$picture" -b:v 7M -minrate 7M -maxrate 7M -bufsize 2M -an "$chunk"
  # shellcheck disable=SC2086 # the sound's options are words
  ffmpeg -nostdin -v error -y -stream_loop 10 -i "$chunk" -f lavfi -i "sine=duration=110" \
    -map 0:v -map 1:a -c:v copy $sound "$source"
  rm -f "$chunk"
  # One log a thread (-ff), so that no read is split across lines.
  strace -ff -y -e trace=read,pread64 -o "$work/reads" \
    "$fwencode" --clip "$start" "$((start + 1))" --ogg --tmp "$work" "$source" "$work" p:160x120:25:200:64 \
    >/dev/null 2>"$work/err" || { echo "$name: fwencode failed" >&2; cat "$work/err" >&2; }
  # Lines such as: 123  read(5</var/tmp/.../source1.mkv>, "..."..., 65536) = 65536
  read_bytes=$(awk -v path="<$source>" 'index($0, path) && $NF ~ /^[0-9]+$/ { sum += $NF } END { print sum + 0 }' \
    "$work"/reads.*)
  printf '%-24s %10.1f %10.1f\n' "$name" "$(($(stat -c %s "$source")))e-6" "${read_bytes}e-6"
  rm -f "$source" "$work"/reads.* "$work"/*.ogg
done

#!/usr/bin/env bash
# Installs the Debian 12 packages Framewell builds, runs and tests with, when any
# is missing. Needs root (or sudo) only when something has to be installed.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libogg-dev libvorbis-dev libtheora-dev libxml2-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libavdevice-dev libsdl2-dev
  libwxgtk3.2-dev libwxgtk-media3.2-dev
  # GObject, under the toolkit's windows: the program and the window tests reach a
  # message box's window through it.
  libglib2.0-dev
  libgtest-dev libbenchmark-dev
  ffmpeg xvfb xauth valgrind
  # bench/clip_reads.sh counts the bytes a clip reads with it.
  strace
  # The window tests run under a window manager, as on a desktop (tests/support/under-window-manager.sh).
  openbox
  clang-format clang-tidy
  # scripts/check-tidy.sh reads the compile commands with it.
  python3
  gstreamer1.0-plugins-base
  # The source preview: decoders and demuxers for the inputs the program accepts
  # (MPEG-4, H.264, MPEG-2, MJPEG, MP3, AAC; AVI, MP4/MOV, MPEG, FLV) and a video sink for X11.
  gstreamer1.0-libav gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-x
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root (or install sudo) to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Sets up this Debian 12 machine, builds Framewell and starts it. Without a display it
# only builds, and says how to start the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

# The source preview plays through GStreamer's base plug-ins; without them the program
# still runs, with a blank preview.
preview=gstreamer1.0-plugins-base
if ! dpkg-query -W -f='${Status}' "$preview" 2>/dev/null | grep -q 'install ok installed'; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null && sudo=sudo
  echo "Installing: $preview"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$preview" ||
    echo "Could not install $preview: the source preview will stay blank." >&2
fi

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFW_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"

program=build/release/app/framewell
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $program. There is no display here, so it was not started;" >&2
  echo "start it from a desktop session, or headless with: xvfb-run -a $program" >&2
  exit 0
fi
exec "$program"

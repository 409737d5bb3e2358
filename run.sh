#!/usr/bin/env bash
# Sets up this Debian 12 machine, builds Framewell and starts it. Without a display it
# only builds, and says how to start the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"

program=build/release/app/framewell
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Built $program. There is no display here, so it was not started;" >&2
  echo "start it from a desktop session, or headless with: xvfb-run -a $program" >&2
  exit 0
fi
exec "$program"

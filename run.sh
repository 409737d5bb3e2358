#!/usr/bin/env bash
# Sets up this Debian 12 machine, builds Framewell and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DFW_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
echo "Built the engine library in build/release; the program itself is not built yet."

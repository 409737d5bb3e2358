#!/usr/bin/env bash
# Sets up this Debian 12 machine, checks the formatting and the layers (and tries the
# checks on planted offences), runs clang-tidy over the code (scripts/check-tidy.sh, on
# the asan build), and runs every test.
# Every suite but the window tests runs under ThreadSanitizer first (the toolkit's own libraries are not
# instrumented, so in windows it would report only their internals); the XML suite
# under valgrind (in a build without sanitizers: the system libxml2 is not
# instrumented, so only valgrind sees bad reads inside it); then the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, whose CTest summary is the last thing printed. The window
# tests start their own X display (xvfb-run) and leave pictures of the main window and
# the About box in build/asan/screenshots. Every build here treats a compiler warning as an error.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# Formatting and the layers are checked before anything is built: a change that only
# needs `clang-format -i`, or an include that reaches up a layer, fails here, in a second.
# Then the checks themselves are tried on planted offences, in a few seconds.
scripts/check-format.sh
scripts/check-layers.sh
scripts/test-checks.sh

jobs=$(nproc)
# The builds are CMakePresets.json's presets, so a developer gets the same tree with
# `cmake --preset NAME` (CONTRIBUTING.md). The tsan preset builds only the suites run here:
# the window test binaries and the program itself are built under AddressSanitizer below.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

cmake --preset plain >/dev/null
cmake --build --preset plain -j"$jobs"
ctest --preset plain

# The benchmarks are built here too (not run), so a change that breaks them fails here.
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
# clang-tidy reads the asan build's compile commands; it runs before the suites so that
# their summary stays the last thing printed.
scripts/check-tidy.sh build/asan
ctest --preset asan -j"$jobs"

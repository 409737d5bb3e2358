#!/usr/bin/env bash
# Sets up this Debian 12 machine, checks the formatting and the layers, and runs every
# test. Every suite but the window tests runs under ThreadSanitizer first (the toolkit's own libraries are not
# instrumented, so in windows it would report only their internals); the XML suite
# under valgrind (in a build without sanitizers: the system libxml2 is not
# instrumented, so only valgrind sees bad reads inside it); then the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, whose CTest summary is the last thing printed. The window
# tests start their own X display (xvfb-run) and leave pictures of the main window and
# the About box in build/asan/screenshots. Every build treats a compiler warning as an error.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# Formatting and the layers are checked before anything is built: a change that only
# needs `clang-format -i`, or an include that reaches up a layer, fails here, in a second.
scripts/check-format.sh
scripts/check-layers.sh

jobs=$(nproc)
cmake -S . -B build/tsan -DFW_SANITIZE=thread -DCMAKE_BUILD_TYPE=Debug -DFW_WERROR=ON >/dev/null
# Only the suites run here: the window test binaries and the program itself are built
# under AddressSanitizer below.
cmake --build build/tsan -j"$jobs" --target engine_tests xml_tests platform_tests security_tests app_core_tests
ctest --test-dir build/tsan -j"$jobs" --output-on-failure --label-exclude gui

cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Debug -DFW_WERROR=ON >/dev/null
cmake --build build/plain -j"$jobs" --target xml_tests
ctest --test-dir build/plain -L valgrind --output-on-failure

# The benchmarks are built here too (not run), so a change that breaks them fails here.
cmake -S . -B build/asan -DFW_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug -DFW_WERROR=ON -DFW_BUILD_BENCH=ON >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan -j"$jobs" --output-on-failure

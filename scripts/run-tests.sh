#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test:
#   1. the full build (application, modules, tests, benchmarks) and its tests;
#   2. our code under AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. the thread hand-over tests (named ...ThreadSafety...) under ThreadSanitizer;
#   4. the WAV/AIFF reader under libFuzzer for a bounded time;
#   5. the models library with CMake's default generator (Unix Makefiles), which unlike Ninja creates no
#      output folders by itself.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-debian.sh

jobs=$(nproc)
# Tests never touch the real home folder.
export PYRAVIN_HOME="${PYRAVIN_HOME:-$(mktemp -d)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAVIN_BUILD_TESTS=ON -DPYRAVIN_BUILD_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPYRAVIN_WITH_JUCE=OFF \
    -DPYRAVIN_BUILD_BENCH=OFF -DPYRAVIN_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAVIN_WITH_JUCE=OFF \
    -DPYRAVIN_BUILD_BENCH=OFF -DPYRAVIN_TSAN=ON
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" -R ThreadSafety --output-on-failure --no-tests=ignore

bash tools/fuzz/run-audio-file-fuzzer.sh 60

cmake -S . -B build-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAVIN_WITH_JUCE=OFF \
    -DPYRAVIN_BUILD_TESTS=OFF -DPYRAVIN_BUILD_BENCH=OFF
cmake --build build-make -j "$jobs" --target pyravin_models

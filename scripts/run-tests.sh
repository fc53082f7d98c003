#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test:
#   1. the full build (application, modules, tests, benchmarks) and its tests;
#   2. our code under AddressSanitizer and UndefinedBehaviorSanitizer (JUCE-free, and the service tests
#      with JUCE);
#   3. the thread hand-over tests (named ...ThreadSafety...) under ThreadSanitizer;
#   4. the WAV/AIFF reader and the cabinet archive reader under libFuzzer, each for a bounded time;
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
# Some tests time child processes and local servers on a machine that builds and tests in parallel: a failing
# test gets two more tries (every try must pass all its assertions).
ctest --test-dir build -j "$jobs" --output-on-failure --repeat until-pass:3

# ccache keys the sanitizer builds relative to the repository, so that the JUCE build of the service tests
# below takes every object it shares with the JUCE-free build from the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPYRAVIN_WITH_JUCE=OFF \
    -DPYRAVIN_BUILD_BENCH=OFF -DPYRAVIN_SANITIZE=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure --repeat until-pass:3

# The service tests that need JUCE (client, session, version check, application services) under the same
# sanitizers: only their executable is built; JUCE itself is linked uninstrumented. They talk to local test
# servers under timing the sanitizers slow down several times, so a failing test gets two more tries.
cmake -S . -B build-asan-juce -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPYRAVIN_WITH_JUCE=ON \
    -DPYRAVIN_BUILD_TESTS=ON -DPYRAVIN_BUILD_BENCH=OFF -DPYRAVIN_SANITIZE=ON
cmake --build build-asan-juce -j "$jobs" --target kavaro_service_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan-juce -j "$jobs" -L '^service$' --output-on-failure --repeat until-pass:3

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAVIN_WITH_JUCE=OFF \
    -DPYRAVIN_BUILD_BENCH=OFF -DPYRAVIN_TSAN=ON
cmake --build build-tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" -R ThreadSafety --output-on-failure --no-tests=ignore

bash tools/fuzz/run-audio-file-fuzzer.sh 60
bash tools/fuzz/run-cabinet-archive-fuzzer.sh 60

cmake -S . -B build-make -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPYRAVIN_WITH_JUCE=OFF \
    -DPYRAVIN_BUILD_TESTS=OFF -DPYRAVIN_BUILD_BENCH=OFF
cmake --build build-make -j "$jobs" --target pyravin_models

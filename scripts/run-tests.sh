#!/usr/bin/env bash
# Sets up a Debian machine, builds everything and runs every test:
#   1. the full build (application, modules, tests, benchmarks) and its tests;
#   2. our code under AddressSanitizer and UndefinedBehaviorSanitizer (JUCE-free, and the service tests
#      with JUCE);
#   3. the thread hand-over tests (named ...ThreadSafety...) under ThreadSanitizer;
#   4. the WAV/AIFF reader and the cabinet archive reader under libFuzzer, each for a bounded time;
#   5. the curve tables with CMake's default generator (Unix Makefiles), which unlike Ninja creates no
#      output folders by itself.
# The sanitizer builds compile only the test programs they run, and start at the lowest priority beside the
# tests of the stage before them. A test that fails fails the run: nothing is tried twice. At the end (also
# after a failure) it prints the wall time of each stage's steps.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# One compiler cache keyed relative to the checkout for every build: a clone in another folder finds what an
# earlier clone compiled, and the JUCE build of the service tests takes every object it shares with the
# JUCE-free build from the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# Tests never touch the real home folder, nor what an earlier run left; the fuzzers work in this run's own
# temporary folder.
run_folder="$(mktemp -d)"
export PYRAVIN_HOME="$run_folder/home"
mkdir -p "$PYRAVIN_HOME"

# Wall time of each step, per stage, in the order they ran.
stages=()
declare -A seconds_of=()
current=""
current_start=0

# step STAGE PHASE COMMAND...: runs the command as one timed step (PHASE: configure, build, test or run).
step() {
    local stage=$1 phase=$2
    shift 2
    if [[ ! " ${stages[*]} " == *" $stage "* ]]; then
        stages+=("$stage")
    fi
    current="$stage ($phase)"
    current_start=$SECONDS
    printf '\n===== %s: %s\n' "$stage" "$phase"
    "$@"
    seconds_of["$stage,$phase"]=$((SECONDS - current_start))
    current=""
}

# A build started beside the tests of the stage before its own, at the lowest priority: the tests keep the cores
# they ask for (the GUI tests wait on their X servers much of the time) and the build takes what they leave.
# The build's own step then waits for it and builds whatever is left, so a background build that failed fails
# there, with its errors printed again. It stays in this process's session: the scheduler weighs nice values
# within a session only.
beside_pid=""
beside_log=""

# build_beside ARGS...: starts cmake --build ARGS in the background.
build_beside() {
    beside_log="$run_folder/beside-build.log"
    nice -n 19 cmake --build "$@" >"$beside_log" 2>&1 &
    beside_pid=$!
}

# build_after_beside ARGS...: waits for the background build, prints its output and builds what is left.
build_after_beside() {
    if [ -n "$beside_pid" ]; then
        wait "$beside_pid" || true
        beside_pid=""
        cat "$beside_log"
    fi
    cmake --build "$@"
}

duration() {
    if [ -n "${1:-}" ]; then
        printf '%d:%02d' $(($1 / 60)) $(($1 % 60))
    fi
}

summary() {
    local status=$?
    set +e
    # A step still running did not pass, whatever ended it.
    if [ -n "$current" ] && [ "$status" -eq 0 ]; then
        status=1
    fi
    printf '\n===== Wall time per stage (min:s), %d jobs\n' "$jobs"
    printf '%-22s %10s %10s %10s %10s %10s\n' stage configure build test run total
    local stage phase total
    for stage in "${stages[@]}"; do
        total=0
        for phase in configure build test run; do
            total=$((total + ${seconds_of["$stage,$phase"]:-0}))
        done
        printf '%-22s %10s %10s %10s %10s %10s\n' "$stage" "$(duration "${seconds_of["$stage,configure"]:-}")" \
            "$(duration "${seconds_of["$stage,build"]:-}")" "$(duration "${seconds_of["$stage,test"]:-}")" \
            "$(duration "${seconds_of["$stage,run"]:-}")" "$(duration "$total")"
    done
    printf '%-22s %54s\n' "all" "$(duration "$SECONDS")"
    if [ "$status" -ne 0 ]; then
        if [ -n "$current" ]; then
            printf '\nFAILED: %s, after %s (exit status %d)\n' "$current" "$(duration $((SECONDS - current_start)))" \
                "$status"
        else
            printf '\nFAILED (exit status %d)\n' "$status"
        fi
    else
        printf '\nAll stages passed.\n'
    fi
    if [ -n "$beside_pid" ]; then
        # cmake's ninja stops the compilers it started.
        pkill -TERM -P "$beside_pid"
        kill "$beside_pid" 2>/dev/null
        wait "$beside_pid" 2>/dev/null
    fi
    rm -rf "$run_folder"
    exit "$status"
}
trap summary EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

sanitizer_env=(env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1)

step setup run bash scripts/setup-debian.sh --tests

# A JACK server that was killed leaves its entry in JACK's shared-memory registry, which holds eight servers and
# reclaims an entry only for a server of the same name; the tests name their servers after their process, so
# eight such kills would refuse every later server ("Too many servers already active"). With no JACK server
# running, the registry and the segments it listed are stale: they are removed, and the first server makes them
# anew.
if ! pgrep -x jackd >/dev/null && ! pgrep -x jackdbus >/dev/null; then
    find /dev/shm -maxdepth 1 -user "$(id -u)" \( -name 'jack-shm-registry' -o -name 'jack-[0-9]*' \
        -o -name 'jack_sem.*' \) -delete 2>/dev/null || true
fi

# Every build here carries line tables only (-g1): sanitizer reports and backtraces still name file and line,
# and the compiler takes a quarter less time than with full debug information (half less for sanitized code).
# Every build is a unity build: each target's sources are compiled several to a file, so that the JUCE and
# GoogleTest headers are parsed once for all of them (cmake/PyravinTargets.cmake, pyravin_compile_alone).
optimised_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON)

stage=full
# The tests' own sources at -O1 (PYRAVIN_TEST_COMPILE_OPTIONS): the sanitizer stages run the JUCE-free ones at
# -O1 as well, and the program and libraries they test stay at -O2.
step $stage configure cmake -S . -B build -G Ninja "${optimised_flags[@]}" -DPYRAVIN_BUILD_TESTS=ON \
    -DPYRAVIN_BUILD_BENCH=ON -DPYRAVIN_TEST_COMPILE_OPTIONS=-O1
step $stage build cmake --build build -j "$jobs"

# AddressSanitizer and UndefinedBehaviorSanitizer over the JUCE-free build, assertions on, at -O1 (the
# sanitizers' own advice: a small cost in compile time, several times faster tests than -O0). It compiles
# beside the full build's tests.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1"
    -DCMAKE_UNITY_BUILD=ON -DPYRAVIN_BUILD_TESTS=ON -DPYRAVIN_BUILD_BENCH=OFF -DPYRAVIN_SANITIZE=ON)
step asan configure cmake -S . -B build-asan -G Ninja -DPYRAVIN_WITH_JUCE=OFF "${sanitizer_flags[@]}"
build_beside build-asan -j "$jobs" --target test-programs
step full test ctest --test-dir build -j "$jobs" --output-on-failure --no-tests=error

stage=asan
step $stage build build_after_beside build-asan -j "$jobs" --target test-programs
step $stage test "${sanitizer_env[@]}" ctest --test-dir build-asan -j "$jobs" --output-on-failure --no-tests=error

# The service tests that need JUCE (client, session, version check, application services) under the same
# sanitizers: only their executable is built; JUCE itself is linked uninstrumented.
stage=asan-juce
step $stage configure cmake -S . -B build-asan-juce -G Ninja -DPYRAVIN_WITH_JUCE=ON "${sanitizer_flags[@]}"
step $stage build cmake --build build-asan-juce -j "$jobs" --target kavaro_service_tests

# ThreadSanitizer at -O1: only the test sources holding ThreadSafety tests are compiled (beside the service
# tests, which mostly wait on their local servers), and only those tests run.
tsan_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON)
step tsan configure cmake -S . -B build-tsan -G Ninja "${tsan_flags[@]}" -DPYRAVIN_WITH_JUCE=OFF \
    -DPYRAVIN_BUILD_TESTS=ON -DPYRAVIN_BUILD_BENCH=OFF -DPYRAVIN_TSAN=ON -DPYRAVIN_TESTS_CONTAINING=ThreadSafety
build_beside build-tsan -j "$jobs" --target test-programs
step asan-juce test "${sanitizer_env[@]}" ctest --test-dir build-asan-juce -j "$jobs" -L '^service$' \
    --output-on-failure --no-tests=error

stage=tsan
step $stage build build_after_beside build-tsan -j "$jobs" --target test-programs
step $stage test env "TSAN_OPTIONS=halt_on_error=1 suppressions=$PWD/tests/support/ThreadSanitizerSuppressions.txt" ctest --test-dir build-tsan -j "$jobs" -R ThreadSafety \
    --output-on-failure --no-tests=error

# The two fuzzers side by side, each on one core for 60 s; a failing one prints its whole log.
fuzz() {
    local logs="$run_folder/fuzz" status=0 name
    mkdir -p "$logs"
    local -A pid_of=()
    for name in audio-file cabinet-archive; do
        TMPDIR="$logs" bash "tools/fuzz/run-$name-fuzzer.sh" 60 >"$logs/$name.log" 2>&1 &
        pid_of[$name]=$!
    done
    for name in audio-file cabinet-archive; do
        if wait "${pid_of[$name]}"; then
            printf -- '--- %s fuzzer passed:\n' "$name"
            tail -n 2 "$logs/$name.log"
        else
            status=1
            printf -- '--- %s fuzzer FAILED:\n' "$name"
            cat "$logs/$name.log"
        fi
    done
    return "$status"
}
step fuzz run fuzz

stage=makefiles
step $stage configure cmake -S . -B build-make -G "Unix Makefiles" "${optimised_flags[@]}" \
    -DPYRAVIN_WITH_JUCE=OFF -DPYRAVIN_BUILD_TESTS=OFF -DPYRAVIN_BUILD_BENCH=OFF
step $stage build cmake --build build-make -j "$jobs" --target curve-tables

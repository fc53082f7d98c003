#!/usr/bin/env bash
# Builds the JSON reader's libFuzzer harness with clang (address and undefined-behaviour sanitizers) and runs
# it for the given number of seconds (default 60) from a small seed corpus. Usage: run-json-fuzzer.sh [seconds]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
work="${TMPDIR:-/tmp}/pyravin-json-fuzz"
mkdir -p "$work/corpus"
core="$root/modules/pyravin_core"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/modules" \
    "$root/tools/fuzz/JSONParserFuzzer.cpp" "$core"/json/*.cpp "$core"/text/*.cpp "$core"/variant/*.cpp \
    "$core/services/Result.cpp" -o "$work/json-fuzzer"
printf '{ "a" : [ 1, 2.5, "x\\u00e9\\n", true, null, { "b" : -7 } ] }' > "$work/corpus/object"
printf '[ "\\\\n", 1e-07, 2147483648, "\\ud83c\\udfb8" ]' > "$work/corpus/array"
cd "$work"
./json-fuzzer -max_total_time="${1:-60}" -max_len=4096 corpus

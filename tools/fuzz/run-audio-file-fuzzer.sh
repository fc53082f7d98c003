#!/usr/bin/env bash
# Builds the WAV/AIFF reader's libFuzzer harness with clang (address and undefined-behaviour sanitizers) and
# runs it for the given number of seconds (default 60) from a seed corpus of small files written by sox.
# Usage: run-audio-file-fuzzer.sh [seconds]
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
work="${TMPDIR:-/tmp}/pyravin-audio-file-fuzz"
mkdir -p "$work/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root/modules" \
    "$root/tools/fuzz/AudioFileFuzzer.cpp" "$root/modules/pyravin_audio/files/AudioFile.cpp" \
    "$root/modules/pyravin_core/streams/CFileUtils.cpp" -o "$work/audio-file-fuzzer"

seed() { sox -D -n -r "$1" -c "$2" "${@:3}" synth 0.0005 sine 440; }
seed 44100 2 -b 16 "$work/corpus/pcm16.wav"
seed 48000 1 -b 24 "$work/corpus/extensible24.wav"
seed 44100 3 -b 8 "$work/corpus/three8.wav"
seed 96000 1 -e floating-point -b 32 "$work/corpus/float.wav"
seed 44100 2 -b 16 "$work/corpus/pcm16.aiff"
seed 22050 1 -b 24 "$work/corpus/pcm24.aiff"
seed 48000 2 -e floating-point -b 32 "$work/corpus/fl32.aifc"

cd "$work"
./audio-file-fuzzer -max_total_time="${1:-60}" -max_len=4096 corpus

#!/usr/bin/env bash
# Proves that the program runs on older x86-64 processors: under QEMU's user-mode emulator (Debian's
# qemu-user package, /usr/bin/qemu-x86_64) with two processor models,
#   Haswell-noTSX  AVX2 and FMA, no AVX-512
#   Nehalem        SSE4.2, no AVX, no FMA
# it runs the test programs that hold the instruction-set forms and the models' tests (each form the
# emulated processor lacks is skipped, and the test's output says so), and renders a plucked string through
# each of the render tool's models, compared with the native render: bit-identical, or within the bound
# cpu_compat_report.py states. Prints a summary and exits non-zero on any failure.
#
# Usage: tools/cpu-compat/run-under-qemu.sh [BUILD_DIR]      (default: build)
# Build first: cmake --build BUILD_DIR --target pyravin_dsp_tests pyravin_models_tests marrowind-render
# Environment: CPU_MODELS (default "Haswell-noTSX Nehalem"), JOBS (emulated runs side by side, default 2),
# PLUCK_SECONDS (the rendered signal's length, default 0.5), OUTPUT_DIR (logs and renders; default a new
# temporary folder, kept).
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
qemu="${QEMU:-qemu-x86_64}"
cpus="${CPU_MODELS:-Haswell-noTSX Nehalem}"
jobs="${JOBS:-2}"
seconds="${PLUCK_SECONDS:-0.5}"
python=/usr/bin/python3
report="$root/tools/cpu-compat/cpu_compat_report.py"
out="${OUTPUT_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/cpu-compat.XXXXXX")}"
mkdir -p "$out"

command -v "$qemu" >/dev/null || { echo "run-under-qemu: $qemu not found (Debian: apt-get install qemu-user)" >&2; exit 2; }
"$python" -c "import numpy" 2>/dev/null || { echo "run-under-qemu: $python has no numpy (python3-numpy)" >&2; exit 2; }

dsp_tests="$build/tests/pyravin_dsp/pyravin_dsp_tests"
models_tests="$build/tests/src/pyravin_models_tests"
render="$build/tools/render/marrowind-render"
for program in "$dsp_tests" "$models_tests" "$render"; do
    [ -x "$program" ] || { echo "run-under-qemu: $program not built (see the usage at the top of $0)" >&2; exit 2; }
done

# The programs and their filters. The DSP tests run whole (the skewed filter chains, the polyphase passes,
# the FFT). The models' tests run whole but for three suites that hold no instruction-set form and no model
# and take long under the emulator: the cabinet generator, the graphic equaliser's filter design and the
# tuner's onset detection.
models_filter="-CabinetGenerator.*:GraphicEqualiserFilters.*:GuitarTunerOnset.*"
programs=("pyravin_dsp_tests|$dsp_tests|*" "pyravin_models_tests|$models_tests|$models_filter")

# The models, as --list names them, and their native renders.
mapfile -t models < <("$render" --list | sed -n '/^models/,/^chain models/p' | sed -n 's/^  \(.*\)$/\1/p' |
    sed 's/ (oversampled)$//')
[ "${#models[@]}" -gt 0 ] || { echo "run-under-qemu: the render tool lists no models" >&2; exit 2; }
file_of() { echo "$1" | sed 's/[^A-Za-z0-9]\{1,\}/_/g'; }
mkdir -p "$out/native"
"$render" --pluck "$out/pluck.wav" --rate 48000 --seconds "$seconds" >/dev/null
for model in "${models[@]}"; do
    "$render" --model "$model" --input "$out/pluck.wav" --output "$out/native/$(file_of "$model").wav" \
        --rate 48000 >/dev/null
done

# One processor model: every test program, then every render; logs in $out/CPU.
run_cpu() {
    local cpu="$1" dir="$out/$1" entry name program filter status model
    mkdir -p "$dir"
    for entry in "${programs[@]}"; do
        IFS='|' read -r name program filter <<<"$entry"
        status=0
        (cd "$(dirname "$program")" && "$qemu" -cpu "$cpu" "$program" --gtest_filter="$filter" \
            --gtest_output="json:$dir/$name.json") >"$dir/$name.raw" 2>&1 || status=$?
        echo "$status" >"$dir/$name.status"
        # The emulator warns once per feature of the model it does not emulate; those lines are dropped.
        grep -v "^qemu-x86_64: warning: TCG doesn't support" "$dir/$name.raw" >"$dir/$name.log" || true
    done
    for model in "${models[@]}"; do
        "$qemu" -cpu "$cpu" "$render" --model "$model" --input "$out/pluck.wav" \
            --output "$dir/$(file_of "$model").wav" --rate 48000 >"$dir/render-$(file_of "$model").log" 2>&1 || true
    done
}

start=$(date +%s)
echo "run-under-qemu: ${#programs[@]} test programs and ${#models[@]} models under $cpus; logs in $out"
running=0
for cpu in $cpus; do
    run_cpu "$cpu" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=0
echo
echo "== Tests under the emulator"
for cpu in $cpus; do
    for entry in "${programs[@]}"; do
        IFS='|' read -r name program filter <<<"$entry"
        "$python" "$report" tests "$cpu" "$name" "$out/$cpu/$name.json" "$out/$cpu/$name.log" \
            "$(cat "$out/$cpu/$name.status" 2>/dev/null || echo unknown)" || failed=1
    done
done
echo
echo "== The render tool's models against the native run (${seconds} s plucked string at 48 kHz)"
for cpu in $cpus; do
    "$python" "$report" renders "$cpu" "$out/native" "$out/$cpu" "${models[@]}" || failed=1
done
echo
echo "run-under-qemu: $(($(date +%s) - start)) s; $([ "$failed" = 0 ] && echo "all passed" || echo "FAILED")"
exit "$failed"

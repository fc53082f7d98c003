#!/usr/bin/python3
"""The summary of run-under-qemu.sh: the emulated test runs and the render comparisons.

    cpu_compat_report.py tests CPU NAME JSON LOG EXIT-STATUS
        one test program's run: tests passed, skipped and failed (from GoogleTest's JSON report), the forms
        its notes say were not run; exit status 1 when a test failed or the program ended without its report
    cpu_compat_report.py renders CPU NATIVE-DIR EMULATED-DIR MODEL...
        each model's render under the emulator against the native one: bit-identical, or the largest
        difference; exit status 1 when a file is missing or differs by more than the bound below

Renders are 32-bit float WAV files. Where the processor lacks fused multiply-add, the models' circuit solvers
take their forms without it (rounded once more), and the C library other forms of exp, log and pow: the
solvers' doubles differ by rounding, which the Newton iterations (stopping within their tolerance, not on the
solution) carry to a few 1e-9 of the signal at most (1.9e-9 measured on a 2 s pluck); in the file that shows as
that, or as one unit in the last place of a 32-bit float where it moves a sample's rounding (at most 2^-23 of
the peak). The bound is four such units at the peak, 2^-21 of it (about 5e-7): far below anything audible,
and any larger difference is a fault.
"""

import json
import re
import sys

import numpy

RENDER_BOUND = 2.0**-21


def read_float_wav(path):
    """The samples of a WAV file of 32-bit floats (format 3, or an extensible one holding them)."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], int.from_bytes(data[position + 4:position + 8], "little")
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            fmt = (int.from_bytes(body[0:2], "little"), int.from_bytes(body[14:16], "little"))
        elif chunk == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no format or data chunk")
    if fmt[0] not in (3, 0xFFFE) or fmt[1] != 32:
        raise ValueError(f"{path}: not 32-bit float samples")
    return numpy.frombuffer(samples, dtype="<f4")


def tests(cpu, name, report_path, log_path, exit_status):
    lines = []
    try:
        with open(log_path, errors="replace") as log:
            lines = [line.rstrip("\n") for line in log]
    except OSError:
        pass
    notes = [line for line in lines if line.startswith("[   NOTE   ]")]
    try:
        with open(report_path) as report:
            report = json.load(report)
    except (OSError, ValueError):
        # No report: the program died (an illegal instruction ends it with status 132). What ran until then.
        ended = [line for line in lines if line.startswith(("[       OK ]", "[  FAILED  ]", "[  SKIPPED ]"))]
        started = [line for line in lines if line.startswith("[ RUN      ]")]
        print(f"{cpu:14} {name:22} DIED with status {exit_status} after {len(ended)} tests "
              f"({sum(1 for line in ended if 'FAILED' in line)} failed), in "
              f"{started[-1][12:].strip() if len(started) > len(ended) else 'no test'} (see {log_path})")
        return 1
    passed = skipped = failed = 0
    failed_names = []
    for suite in report.get("testsuites", []):
        for test in suite.get("testsuite", []):
            if test.get("failures"):
                failed += 1
                failed_names.append(f"{suite['name']}.{test['name']}")
            elif test.get("result") == "SKIPPED":
                skipped += 1
            else:
                passed += 1
    not_run = sum(1 for note in notes if " not run:" in note)
    within = sum(1 for note in notes if "compared within" in note)
    line = f"{cpu:14} {name:22} {passed:4} passed, {skipped:3} skipped, {failed:3} failed"
    details = []
    if not_run:
        details.append(f"{not_run} forms noted as not run")
    if within:
        details.append(f"{within} table comparisons within the bound")
    if details:
        line += " (" + "; ".join(details) + ")"
    print(line)
    for failed_name in failed_names:
        print(f"{'':14} {'':22} FAILED {failed_name}")
    if failed == 0 and int(exit_status) != 0:
        print(f"{'':14} {'':22} the program ended with status {exit_status}")
        return 1
    return 1 if failed else 0


def renders(cpu, native_dir, emulated_dir, models):
    status = 0
    for model in models:
        file_name = re.sub(r"[^A-Za-z0-9]+", "_", model) + ".wav"
        try:
            native = read_float_wav(f"{native_dir}/{file_name}")
            emulated = read_float_wav(f"{emulated_dir}/{file_name}")
        except (OSError, ValueError) as error:
            print(f"{cpu:14} {model:26} MISSING: {error}")
            status = 1
            continue
        if native.shape != emulated.shape:
            print(f"{cpu:14} {model:26} FAILED: {emulated.size} samples, natively {native.size}")
            status = 1
            continue
        if native.tobytes() == emulated.tobytes():
            print(f"{cpu:14} {model:26} bit-identical")
            continue
        peak = float(numpy.max(numpy.abs(native.astype(numpy.float64))))
        difference = numpy.abs(native.astype(numpy.float64) - emulated.astype(numpy.float64))
        largest = float(numpy.nanmax(difference)) if difference.size else 0.0
        finite = bool(numpy.all(numpy.isfinite(emulated)))
        differing = int(numpy.count_nonzero(native.view("<u4") != emulated.view("<u4")))
        ok = finite and largest <= RENDER_BOUND * peak
        print(f"{cpu:14} {model:26} {'within bound' if ok else 'FAILED'}: max abs difference {largest:.3g} "
              f"({differing} of {native.size} samples differ; peak {peak:.3g}, bound {RENDER_BOUND * peak:.3g})")
        status |= 0 if ok else 1
    return status


def main(argv):
    if len(argv) == 6 and argv[0] == "tests":
        return tests(*argv[1:])
    if len(argv) >= 4 and argv[0] == "renders":
        return renders(argv[1], argv[2], argv[3], argv[4:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/python3
"""Reference signals for the convolution tests, written as float64 arrays (int64 count, then values).

convolve SEED INPUT_EXTRA LENGTH...: for each kernel length, a random kernel (uniform in -1..1, rounded
to float32), a random input of LENGTH + INPUT_EXTRA samples (likewise) and numpy's direct convolution of
the two in double precision, cut to the input length.

velvet RATE DENSITY LENGTH_MS DECAY SEED: the velvet-noise kernel of those settings, drawn from numpy's
legacy Mersenne twister (RandomState, the reference MT19937 seeding) with its own float32 arithmetic.

resonance RATE LENGTH: the impulse response of the loudspeaker resonance model (analog coefficients in
ascending powers of s) discretised by scipy's bilinear transform.
"""
import struct
import sys

import numpy as np


def emit(values):
    values = np.asarray(values, dtype="<f8")
    sys.stdout.buffer.write(struct.pack("<q", values.size))
    sys.stdout.buffer.write(values.tobytes())


def convolve(seed, extra, lengths):
    rng = np.random.default_rng(seed)
    for length in lengths:
        kernel = rng.uniform(-1.0, 1.0, length).astype(np.float32).astype(np.float64)
        signal = rng.uniform(-1.0, 1.0, length + extra).astype(np.float32).astype(np.float64)
        emit(kernel)
        emit(signal)
        emit(np.convolve(signal, kernel)[: signal.size])


def velvet(rate, density, length_ms, decay, seed):
    f32 = np.float32
    length = int(np.ceil(f32(length_ms) * f32(rate) / f32(1000)))
    cell = float(np.ceil(f32(rate) / f32(density)))
    pulses = int(np.trunc(length / cell))
    full = 2**32

    def draws(generator_seed):
        raw = np.random.RandomState(generator_seed).randint(0, full, size=2 * pulses, dtype=np.uint64)
        r1 = raw[0::2].astype(np.float64)
        r2 = raw[1::2].astype(np.float64)
        return (r2 * 4294967296.0 + r1) * 2.0**-64

    u = draws(seed)
    v = draws(seed + 1)
    cells = np.arange(pulses, dtype=np.float64)
    raw_positions = u * (cell - 1.0) + cells * cell
    positions = np.floor(raw_positions + 0.5).astype(np.int64)  # half away from zero, all values >= 0
    signs = 2.0 * np.floor(v + 0.5) - 1.0
    kernel = np.zeros(length, dtype=np.float32)
    kernel[positions] = signs.astype(np.float32)
    magnitude = f32(np.abs(kernel).sum(dtype=np.float64))
    kernel = kernel * (f32(1) / magnitude) * f32(100)
    tau = f32(length) * f32(decay)
    n = np.arange(length, dtype=np.float32)
    kernel = kernel * np.exp(-n / tau)
    emit(kernel.astype(np.float64))


def resonance(rate, length):
    from scipy import signal

    denominator = np.array([-450228.5, -2426.25952, -5.11336851, -0.00816152431, -3.29655506e-07], dtype=np.float32)
    numerator = np.array([-380933.875, -3345.44189, -8.12716293, -0.00820124429, -6.54632629e-07], dtype=np.float32)
    b, a = signal.bilinear(numerator[::-1].astype(np.float64), denominator[::-1].astype(np.float64), fs=rate)
    impulse = np.zeros(length)
    impulse[0] = 1.0
    emit(signal.lfilter(b, a, impulse))


def main():
    command = sys.argv[1]
    if command == "convolve":
        convolve(int(sys.argv[2]), int(sys.argv[3]), [int(a) for a in sys.argv[4:]])
    elif command == "velvet":
        velvet(float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), int(sys.argv[6]))
    elif command == "resonance":
        resonance(float(sys.argv[2]), int(sys.argv[3]))
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()

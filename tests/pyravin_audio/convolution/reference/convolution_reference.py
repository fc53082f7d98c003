#!/usr/bin/python3
"""Reference signals for the convolution tests, written as float64 arrays (int64 count, then values).

convolve SEED INPUT_EXTRA LENGTH...: for each kernel length, a random kernel (uniform in -1..1, rounded
to float32), a random input of LENGTH + INPUT_EXTRA samples (likewise) and numpy's direct convolution of
the two in double precision, cut to the input length.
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


def main():
    command = sys.argv[1]
    if command == "convolve":
        convolve(int(sys.argv[2]), int(sys.argv[3]), [int(a) for a in sys.argv[4:]])
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()

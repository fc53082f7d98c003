#!/usr/bin/python3
"""Writes an audio file with sox and prints the samples it holds, for the audio-file reader's tests.

audio_file_fixture.py PATH TYPE ENCODING BITS CHANNELS RATE FRAMES SEED

Random samples on the grid of the requested resolution (integers of BITS bits, or floats on a 2^-23 grid
for floating point, so that sox carries them over exactly) are handed to sox as raw 32-bit integers and
written as PATH with sox's file type TYPE and encoding ENCODING at BITS bits. The first frames hold the
extremes of the range and zero. Prints the expected float32 values (as float64) channel after channel:
an int64 count and the values.
"""
import struct
import subprocess
import sys
import tempfile

import numpy as np


def main():
    path, file_type, encoding = sys.argv[1], sys.argv[2], sys.argv[3]
    bits, channels, rate, frames, seed = (int(a) for a in sys.argv[4:9])
    rng = np.random.default_rng(seed)
    grid_bits = 24 if encoding == "floating-point" else bits
    low, high = -(2 ** (grid_bits - 1)), 2 ** (grid_bits - 1) - 1
    grid = rng.integers(low, high, size=(frames, channels), endpoint=True, dtype=np.int64)
    extremes = np.array([low, high, 0], dtype=np.int64)
    grid[: min(3, frames), :] = extremes[: min(3, frames), None]

    # sox's 32-bit integers: the grid value in the top bits.
    raw = (grid << (32 - grid_bits)).astype("<i4")
    with tempfile.NamedTemporaryFile(suffix=".raw") as source:
        source.write(raw.tobytes())
        source.flush()
        subprocess.run(
            ["sox", "-D", "-t", "raw", "-e", "signed", "-b", "32", "-L", "-c", str(channels), "-r", str(rate),
             source.name, "-t", file_type, "-e", encoding, "-b", str(bits), path],
            check=True)

    expected = (grid.astype(np.float32) * np.float32(2.0 ** -(grid_bits - 1))).astype(np.float64)
    planar = expected.T.reshape(-1)
    sys.stdout.buffer.write(struct.pack("<q", planar.size))
    sys.stdout.buffer.write(planar.astype("<f8").tobytes())


if __name__ == "__main__":
    main()

"""Measures how far apart cabinet archives sound, with Python's zipfile and scipy's WAV reader and numpy's FFT.
Usage: cabinet_voice_reference.py <archive.kvc> [<archive.kvc> ...]

For every archive, the response at the centre position (closest distance, on axis) is smoothed to 1/6-octave
power averages on a 1/24-octave grid from 80 Hz to 8 kHz. The distance of two responses is the RMS of their dB
difference after the best level match (the mean difference removed).

Writes, as float64 arrays (int64 count, values) on stdout:
  0: the distance matrix, row by row (archives in the order given)
  1: per archive, its fine structure: the RMS difference between its 1/6-octave and 1-octave smoothing,
     500 Hz to 5 kHz, after the best level match
  2: per archive, its smoothed centre response in dB on the grid (archives one after another)
"""
import io
import struct
import sys
import zipfile

import numpy as np
from scipy.io import wavfile

CENTRE = "PZ_00_DC00_W00.wav"
FFT_SIZE = 1 << 16


def emit(values):
    values = np.asarray(values, dtype=np.float64).ravel()
    sys.stdout.buffer.write(struct.pack("<q", values.size))
    sys.stdout.buffer.write(values.astype("<f8").tobytes())


def power_spectrum(path):
    archive = zipfile.ZipFile(path)
    rate, data = wavfile.read(io.BytesIO(archive.read(CENTRE)))
    spectrum = np.abs(np.fft.rfft(data.astype(np.float64), FFT_SIZE)) ** 2
    return np.fft.rfftfreq(FFT_SIZE, 1.0 / rate), spectrum


def smoothed_db(bins, power, centres, fraction):
    """Mean power over the band centre * 2^(+-1/(2 fraction)) at each centre frequency, in dB."""
    half = 2.0 ** (0.5 / fraction)
    out = np.empty(len(centres))
    for i, f in enumerate(centres):
        band = (bins >= f / half) & (bins <= f * half)
        out[i] = 10.0 * np.log10(np.mean(power[band]) + 1e-30)
    return out


def level_matched_rms(a, b):
    d = a - b
    return float(np.sqrt(np.mean((d - np.mean(d)) ** 2)))


def main():
    paths = sys.argv[1:]
    grid = 80.0 * 2.0 ** (np.arange(0, int(24 * np.log2(8000.0 / 80.0)) + 1) / 24.0)
    fine_grid = grid[(grid >= 500.0) & (grid <= 5000.0)]
    curves = []
    fine = []
    for path in paths:
        bins, power = power_spectrum(path)
        curves.append(smoothed_db(bins, power, grid, 6))
        fine.append(level_matched_rms(smoothed_db(bins, power, fine_grid, 6),
                                      smoothed_db(bins, power, fine_grid, 1)))
    distances = np.array([[level_matched_rms(a, b) for b in curves] for a in curves])
    emit(distances)
    emit(fine)
    emit(np.concatenate(curves))


main()

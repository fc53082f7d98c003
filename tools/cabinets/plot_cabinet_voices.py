#!/usr/bin/python3
"""Plots the centre responses of all cabinet archives of a folder against each other: one panel per
microphone, every cabinet's response at the centre position (closest distance, on axis) smoothed to 1/6
octave and level-matched between 200 Hz and 4 kHz, so the cabinets' voices can be compared at a glance.

Usage: plot_cabinet_voices.py <folder of .kvc archives> <output.png>
Reads the archives with Python's zipfile and scipy's WAV reader; numpy's FFT gives the magnitudes.
"""
import glob
import io
import os
import sys
import zipfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from scipy.io import wavfile  # noqa: E402

FFT_SIZE = 1 << 16


def smoothed_centre_db(path, grid):
    archive = zipfile.ZipFile(path)
    rate, data = wavfile.read(io.BytesIO(archive.read("PZ_00_DC00_W00.wav")))
    power = np.abs(np.fft.rfft(data.astype(np.float64), FFT_SIZE)) ** 2
    bins = np.fft.rfftfreq(FFT_SIZE, 1.0 / rate)
    half = 2.0 ** (1.0 / 12.0)
    return np.array([10.0 * np.log10(np.mean(power[(bins >= f / half) & (bins <= f * half)]) + 1e-30)
                     for f in grid])


def main():
    folder, output = sys.argv[1], sys.argv[2]
    paths = sorted(glob.glob(os.path.join(folder, "*.kvc")))
    if not paths:
        sys.exit("no cabinet archives in " + folder)
    grid = 60.0 * 2.0 ** (np.arange(0, 24 * 8) / 24.0)
    grid = grid[grid <= 12000.0]
    reference = (grid >= 200.0) & (grid <= 4000.0)
    microphones = sorted({os.path.basename(p)[:-4].split(" - ")[1] for p in paths})
    figure, axes = plt.subplots(len(microphones), 1, figsize=(12, 4.5 * len(microphones)), sharex=True,
                                squeeze=False)
    styles = {"V30": "-", "G12M": "--", "K100": ":"}
    for axis, microphone in zip(axes.flat, microphones):
        for path in paths:
            model, mic = os.path.basename(path)[:-4].split(" - ")
            if mic != microphone:
                continue
            db = smoothed_centre_db(path, grid)
            db -= np.mean(db[reference])
            style = next((s for t, s in styles.items() if t in model), "-")
            axis.semilogx(grid, db, style, label=model.replace("4x12 ", ""), linewidth=1.3)
        axis.set_title("Centre responses, " + microphone + " (1/6 octave, level-matched 200 Hz to 4 kHz)",
                       fontsize=10)
        axis.set_xlim(60, 12000)
        axis.set_ylim(-40, 20)
        axis.grid(True, which="both", alpha=0.3)
        axis.set_ylabel("dB")
        axis.legend(fontsize=8, loc="lower left", ncol=2)
    axes.flat[-1].set_xlabel("Hz")
    figure.tight_layout()
    figure.savefig(output, dpi=80)


main()

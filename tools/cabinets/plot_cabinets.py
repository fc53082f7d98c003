#!/usr/bin/python3
"""Plots the magnitude responses of cabinet archives: for every archive of a folder, the microphone on the
centre, at the edge, near and far (on axis), one panel per archive, into one PNG.

Usage: plot_cabinets.py <folder of .kvc archives> <output.png>
Reads the archives with Python's zipfile, json and scipy's WAV reader; numpy's FFT gives the magnitudes.
"""
import glob
import io
import json
import os
import sys
import zipfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from scipy.io import wavfile  # noqa: E402


def entry(z, letter, r, w):
    return "PZ_%02d_D%s%02d_W%02d.wav" % (z, letter, r, w)


def magnitude_db(archive, name, rate, n=1 << 15):
    _, data = wavfile.read(io.BytesIO(archive.read(name)))
    spectrum = np.abs(np.fft.rfft(data.astype(np.float64), n))
    return np.fft.rfftfreq(n, 1.0 / rate), 20.0 * np.log10(spectrum + 1e-9)


def main():
    folder, output = sys.argv[1], sys.argv[2]
    paths = sorted(glob.glob(os.path.join(folder, "*.kvc")))
    if not paths:
        sys.exit("no cabinet archives in " + folder)
    columns = 2
    rows = (len(paths) + columns - 1) // columns
    figure, axes = plt.subplots(rows, columns, figsize=(14, 2.6 * rows), sharex=True, squeeze=False)
    for axis, path in zip(axes.flat, paths):
        archive = zipfile.ZipFile(path)
        irs = json.loads(archive.read("Config.json"))["IRs"]
        edge, far = irs["nc"] - 1, irs["nd"] - 1
        placements = [("centre, near", entry(0, "C", 0, 0)), ("edge, near", entry(0, "R", edge, 0)),
                      ("half way, near", entry(0, "R", edge // 2, 0)), ("centre, far", entry(far, "C", 0, 0))]
        for label, name in placements:
            f, db = magnitude_db(archive, name, irs["sr"])
            axis.semilogx(f[1:], db[1:], label=label, linewidth=1)
        axis.set_title(os.path.basename(path)[:-4], fontsize=9)
        axis.set_xlim(30, 20000)
        axis.set_ylim(-60, 15)
        axis.grid(True, which="both", alpha=0.3)
        axis.set_ylabel("dB")
    for axis in axes.flat[len(paths):]:
        axis.axis("off")
    for axis in axes[-1]:
        axis.set_xlabel("Hz")
    axes.flat[0].legend(fontsize=7, loc="lower left")
    figure.tight_layout()
    figure.savefig(output, dpi=80)


main()

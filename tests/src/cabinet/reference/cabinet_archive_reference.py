"""Reads a cabinet archive with Python's zipfile, json and scipy.io.wavfile and measures its responses
with numpy's FFT. Usage: cabinet_archive_reference.py <archive.kvc>

Writes, as float64 arrays (int64 count, values) on stdout:
  0: archive facts: zip CRC check passed (1/0), entry count, impulse-response entry count,
     nc, na, nd, nr, ns, sr, sdd, zmin, zmax, rgl, zgl, wgl, all samples finite (1/0),
     every entry float32 mono at sr with ns frames (1/0), largest |sample|
  1: frequencies of the measurement bands (Hz)
  2..: magnitude in dB at those frequencies for the placements centre, edge (+X), edge (-X),
     off axis, far, in this order
"""
import io
import json
import struct
import sys
import zipfile

import numpy as np
from scipy.io import wavfile

PLACEMENTS = ["PZ_00_DC00_W00.wav", "PZ_00_DR04_W00.wav", "PZ_00_DL04_W00.wav",
              "PZ_00_DC00_W02.wav", "PZ_02_DC00_W00.wav"]


def emit(values):
    values = np.asarray(values, dtype=np.float64)
    sys.stdout.buffer.write(struct.pack("<q", values.size))
    sys.stdout.buffer.write(values.astype("<f8").tobytes())


def main():
    archive = zipfile.ZipFile(sys.argv[1])
    crc_ok = archive.testzip() is None
    names = archive.namelist()
    config = json.loads(archive.read("Config.json").decode("utf-8"))
    irs, render = config["IRs"], config["Render"]
    responses = {}
    finite = True
    shape_ok = True
    peak = 0.0
    ir_names = [n for n in names if n.startswith("P") and n.endswith(".wav")]
    for name in ir_names:
        rate, data = wavfile.read(io.BytesIO(archive.read(name)))
        shape_ok &= rate == irs["sr"] and data.dtype == np.float32 and data.ndim == 1 and len(data) == irs["ns"]
        finite &= bool(np.all(np.isfinite(data)))
        peak = max(peak, float(np.max(np.abs(data))))
        responses[name] = data.astype(np.float64)
    emit([crc_ok, len(names), len(ir_names), irs["nc"], irs["na"], irs["nd"], irs["nr"], irs["ns"], irs["sr"],
          render["sdd"], render["zmin"], render["zmax"], render["rgl"], render["zgl"], render["wgl"],
          finite, shape_ok, peak])

    frequencies = np.geomspace(30.0, 16000.0, 160)
    emit(frequencies)
    n = 1 << 16
    bins = np.fft.rfftfreq(n, 1.0 / irs["sr"])
    for name in PLACEMENTS:
        spectrum = np.abs(np.fft.rfft(responses[name], n))
        emit(20.0 * np.log10(np.interp(frequencies, bins, spectrum) + 1e-12))


main()

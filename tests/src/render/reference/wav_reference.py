#!/usr/bin/python3
"""WAVE files and their samples from Python's wave module and scipy.io.wavfile, for the render tool's
reader and writer tests. Arrays go to standard output as a little-endian int64 count and that many
float64 values.

  wav_reference.py write DIR   writes pcm8.wav, pcm16.wav (stereo), pcm24.wav and float64.wav into DIR
                               and prints, per file, [rate, channels] and the expected samples
                               (frame-interleaved, scaled to [-1, 1))
  wav_reference.py read FILE   prints [rate, channels] and the samples scipy reads (interleaved)
"""
import os
import struct
import sys
import wave

import numpy as np
from scipy.io import wavfile


def emit(values):
    values = np.asarray(values, dtype='<f8').ravel()
    sys.stdout.buffer.write(struct.pack('<q', values.size))
    sys.stdout.buffer.write(values.tobytes())


def pattern(frames, channels):
    n = np.arange(frames * channels)
    return np.sin(0.37 * n) * 0.9 + 0.05 * np.cos(1.3 * n)


def write_pcm(path, bits, channels, rate, frames):
    x = pattern(frames, channels)
    full = 2 ** (bits - 1)
    ints = np.clip(np.round(x * full), -full, full - 1).astype(np.int64)
    if bits == 8:
        raw = (ints + 128).astype(np.uint8).tobytes()
        expected = ints / 128.0
    else:
        raw = b''.join(int(v).to_bytes(bits // 8, 'little', signed=True) for v in ints)
        expected = ints / float(full)
    with wave.open(path, 'wb') as w:
        w.setnchannels(channels)
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        w.writeframes(raw)
    emit([rate, channels])
    emit(expected)


def main():
    if sys.argv[1] == 'write':
        folder = sys.argv[2]
        write_pcm(os.path.join(folder, 'pcm8.wav'), 8, 1, 8000, 101)
        write_pcm(os.path.join(folder, 'pcm16.wav'), 16, 2, 44100, 257)
        write_pcm(os.path.join(folder, 'pcm24.wav'), 24, 1, 96000, 333)
        x = pattern(200, 1) * 3.0  # float data is not limited to [-1, 1]
        wavfile.write(os.path.join(folder, 'float64.wav'), 22050, x.astype(np.float64))
        emit([22050, 1])
        emit(x.astype(np.float32))
    elif sys.argv[1] == 'read':
        rate, data = wavfile.read(sys.argv[2])
        channels = 1 if data.ndim == 1 else data.shape[1]
        emit([rate, channels])
        emit(data.astype(np.float64))
    else:
        raise SystemExit('unknown command')


main()

#!/usr/bin/python3
"""Reference data for the DSP tests, computed with numpy and scipy.

Writes float64 arrays to standard output, each as a little-endian int64 count followed by the
values. Every command uses a fixed seed, so the data are the same on every run.

  bilinear   random stable analog filters of orders 1 to 10 at 44.1, 48 and 96 kHz:
             per filter: [order, fs], analogA, analogB (ascending powers of s),
             digitalA, digitalB (powers of z^-1, scipy.signal.bilinear), impulse response
             (scipy.signal.lfilter on those coefficients)
  roots      1000 random polynomials of degree 1 to 10: per polynomial: coefficients
             (ascending), then the roots of numpy.roots as [re0, im0, re1, im1, ...]
  spline     natural cubic splines on uniform grids: x, y, evaluation points, values
             (scipy.interpolate.CubicSpline(bc_type='natural'))
  fft        sizes 2 to 65536: input, then numpy.fft.rfft real parts, then imaginary parts
"""

import struct
import sys
import warnings

import numpy as np
from scipy import interpolate, signal

out = sys.stdout.buffer
warnings.simplefilter('ignore')


def emit(values):
    values = np.asarray(values, dtype='<f8').ravel()
    out.write(struct.pack('<q', values.size))
    out.write(values.tobytes())


def random_analog_filter(rng, order):
    """Poles and zeros between 20 Hz and 20 kHz, as in the circuit filters: complex pairs where
    the order allows, poles in the left half plane, zeros anywhere on the real axis or in pairs."""
    def roots(count, stable):
        result = []
        while len(result) < count:
            w = 2 * np.pi * 10 ** rng.uniform(np.log10(20), np.log10(20000))
            if count - len(result) >= 2 and rng.uniform() < 0.6:
                q = rng.uniform(0.3, 5)
                re = -w / (2 * q)
                im = w * np.sqrt(max(1 - 1 / (4 * q * q), 1e-6))
                if not stable and rng.uniform() < 0.3:
                    re = -re
                result += [complex(re, im), complex(re, -im)]
            else:
                result.append(-w if stable or rng.uniform() < 0.7 else w)
        return result

    num_zeros = rng.integers(0, order + 1)
    gain = 10 ** rng.uniform(-1, 1)
    a = np.real(np.poly(roots(order, True)))
    b = np.atleast_1d(np.real(np.poly(roots(num_zeros, False))))
    b = np.concatenate([np.zeros(order + 1 - len(b)), b / abs(b[-1]) * gain])
    # Ascending powers of s in rad/s, both constant terms of order 1.
    return a[::-1] / a[-1], b[::-1]


def bilinear():
    rng = np.random.default_rng(20260101)
    impulse = np.zeros(256)
    impulse[0] = 1
    for order in range(1, 11):
        for fs in (44100.0, 48000.0, 96000.0):
            for _ in range(5):
                analog_a, analog_b = random_analog_filter(rng, order)
                # scipy trims numerator coefficients below 1e-14, so design with a numerator
                # scaled to order 1 and scale the result back (the transform is linear in b).
                bz, _ = signal.bilinear(analog_b[::-1], analog_a[::-1], fs)
                scale = 1 / np.max(np.abs(bz))
                bz, az = signal.bilinear(analog_b[::-1] * scale, analog_a[::-1], fs)
                bz = bz / scale
                bz = np.concatenate([bz, np.zeros(order + 1 - len(bz))])
                h = signal.lfilter(bz, az, impulse)
                emit([order, fs])
                emit(analog_a)
                emit(analog_b)
                emit(az)
                emit(bz)
                emit(h)


def roots():
    rng = np.random.default_rng(7)
    for i in range(1000):
        degree = 1 + i % 10
        c = rng.normal(size=degree + 1)
        emit(c)
        r = np.roots(c[::-1])
        emit(np.column_stack([r.real, r.imag]))


def spline():
    rng = np.random.default_rng(11)
    for n in (2, 3, 4, 7, 20, 101):
        x0, dx = rng.uniform(-5, 5), rng.uniform(0.1, 2)
        x = x0 + dx * np.arange(n)
        y = rng.normal(size=n)
        s = interpolate.CubicSpline(x, y, bc_type='natural')
        t = rng.uniform(x[0], x[-1], size=200)
        emit(x)
        emit(y)
        emit(t)
        emit(s(t))


def fft():
    rng = np.random.default_rng(3)
    n = 2
    while n <= 65536:
        x = rng.uniform(-1, 1, size=n)
        spectrum = np.fft.rfft(x)
        emit(x)
        emit(spectrum.real)
        emit(spectrum.imag)
        n *= 2


{'bilinear': bilinear, 'roots': roots, 'spline': spline, 'fft': fft}[sys.argv[1]]()

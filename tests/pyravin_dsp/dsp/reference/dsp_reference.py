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
  halfband   polyphase half-band stages (transition 0.01/8, 0.025/4, 0.05/2 coefficients per
             path): per stage: [t, n], path A and path B coefficients from Jacobi's elliptic
             function sn (scipy.special.ellipj), the phase delay near 0 Hz of
             H(z) = A(z^2) + z^-1 B(z^2) evaluated section by section, a random input of 64
             samples, H (scipy.signal.lfilter per section) of its zero-stuffed form (the 2x
             upsampled signal), a random input of 128 samples at the higher rate and half the
             even samples of its filtered form (the 2x downsampled signal)
"""

import struct
import sys
import warnings

import numpy as np
from scipy import interpolate, signal, special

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


def halfband_design(t, n):
    # Elliptic half-band of order 4n + 1 with selectivity k: the all-pass coefficient of pole
    # index i follows from w = sqrt(k) sn(2K(i + 1)/order, k).
    k = np.tan((1 - 2 * t) * np.pi / 4) ** 2
    m = k * k
    quarter = special.ellipk(m)
    order = 4 * n + 1
    coefficients = []
    for index in range(2 * n):
        sn = special.ellipj(2 * quarter * (index + 1) / order, m)[0]
        w2 = k * sn * sn
        x = np.sqrt((1 - w2 * k) * (1 - w2 / k)) / (1 + w2)
        coefficients.append((1 - x) / (1 + x))
    coefficients = np.array(coefficients)
    return coefficients[0::2], coefficients[1::2]


def halfband():
    rng = np.random.default_rng(3112)
    for t, n in [(0.01, 8), (0.025, 4), (0.05, 2)]:
        a, b = halfband_design(t, n)
        zinv = np.exp(-2j * np.pi * 1e-4)
        def path(c):
            return np.prod([(ci + zinv ** 2) / (1 + ci * zinv ** 2) for ci in c])
        response = path(a) + zinv * path(b)
        def half_band(x):
            # H(z) = A(z^2) + z^-1 B(z^2), each path a cascade of sections (c + z^-2)/(1 + c z^-2).
            path_a, path_b = np.array(x, dtype=float), np.array(x, dtype=float)
            for ci in a:
                path_a = signal.lfilter([ci, 0, 1], [1, 0, ci], path_a)
            for ci in b:
                path_b = signal.lfilter([ci, 0, 1], [1, 0, ci], path_b)
            return path_a + np.concatenate([[0.0], path_b[:-1]])
        low = rng.uniform(-1, 1, 64)
        stuffed = np.zeros(128)
        stuffed[0::2] = low
        high = rng.uniform(-1, 1, 128)
        emit([t, n])
        emit(a)
        emit(b)
        emit([np.angle(response) / (-2 * np.pi * 1e-4)])
        emit(low)
        emit(half_band(stuffed))
        emit(high)
        emit(0.5 * half_band(high)[0::2])


{'bilinear': bilinear, 'roots': roots, 'spline': spline, 'fft': fft, 'halfband': halfband}[sys.argv[1]]()

#!/usr/bin/python3
"""Reference transfer functions of the JCM800 circuit filters, from an exact nodal analysis.

Each network's nodal equations are solved in exact rational arithmetic (fractions) at integer
values of s; the numerator and denominator polynomials (Cramer's rule) are then recovered exactly
by interpolation. The digital coefficients come from scipy.signal.bilinear. Component values are the
same doubles the model computes (pot tapers in single precision), taken exactly.

Each command-line argument is one case (its words separated by blanks, numbers after the first):
  "inputfilter SOURCE_RESISTANCE SAMPLE_RATE"
  "tonestack BASS MIDDLE TREBLE VOLUME SOURCE_RESISTANCE SAMPLE_RATE"

For each case, in order, writes four float64 arrays to standard output, each as a little-endian int64 count followed by the
values: analog numerator and denominator (ascending powers of s, divided by the denominator's
constant term), digital numerator and denominator (ascending powers of z^-1, digital a0 = 1).
"""

import struct
import sys
from fractions import Fraction

import numpy as np
from scipy import signal


def determinant(matrix):
    m = [row[:] for row in matrix]
    n = len(m)
    det = Fraction(1)
    for col in range(n):
        pivot = next((r for r in range(col, n) if m[r][col] != 0), None)
        if pivot is None:
            return Fraction(0)
        if pivot != col:
            m[col], m[pivot] = m[pivot], m[col]
            det = -det
        det *= m[col][col]
        for r in range(col + 1, n):
            factor = m[r][col] / m[col][col]
            if factor != 0:
                for c in range(col, n):
                    m[r][c] -= factor * m[col][c]
    return det


def interpolate(points, values):
    """Coefficients (ascending) of the polynomial through the points, exactly (Newton form)."""
    n = len(points)
    coefficients = list(values)
    for j in range(1, n):
        for i in range(n - 1, j - 1, -1):
            coefficients[i] = (coefficients[i] - coefficients[i - 1]) / (points[i] - points[i - j])
    result = [Fraction(0)] * n
    for i in range(n - 1, -1, -1):
        # result = result * (s - points[i]) + coefficients[i]
        shifted = [Fraction(0)] + result[:-1]
        result = [shifted[k] - points[i] * result[k] for k in range(n)]
        result[0] += coefficients[i]
    return result


def transfer_function(build, output_node, degree):
    """b(s), a(s) of V(output)/V(in) for a network whose build(s) gives (Y, rhs, scale)."""
    points = [Fraction(k) for k in range(degree + 4)]
    numerators, denominators = [], []
    for s in points:
        matrix, rhs, scale = build(s)
        replaced = [row[:] for row in matrix]
        for r in range(len(matrix)):
            replaced[r][output_node] = rhs[r]
        denominators.append(determinant(matrix) * scale)
        numerators.append(determinant(replaced) * scale)
    b = interpolate(points, numerators)
    a = interpolate(points, denominators)
    assert all(v == 0 for v in b[degree + 1:]) and all(v == 0 for v in a[degree + 1:]), "degree too low"
    return b[:degree + 1], a[:degree + 1]


def stamp(matrix, i, j, y):
    """Admittance y between unknown nodes i and j (None: the reference)."""
    if i is not None:
        matrix[i][i] += y
    if j is not None:
        matrix[j][j] += y
    if i is not None and j is not None:
        matrix[i][j] -= y
        matrix[j][i] -= y


def input_filter(source_resistance):
    rs, rin, rst = Fraction(source_resistance), Fraction(1000000.0), Fraction(68000.0)
    cgp = Fraction(2.4e-12)
    rl = Fraction(100000.0 * 1470000.0 / (100000.0 + 1470000.0))
    gm, rp, rk, ck = Fraction(0.0016), Fraction(62500.0), Fraction(2700.0), Fraction(0.68 * 1e-6)
    X, G, P, K = range(4)

    def build(s):
        m = [[Fraction(0)] * 4 for _ in range(4)]
        stamp(m, X, None, 1 / rs)
        stamp(m, X, None, 1 / rin)
        stamp(m, X, G, 1 / rst)
        stamp(m, G, P, s * cgp)
        stamp(m, P, None, 1 / rl)
        stamp(m, P, K, 1 / rp)
        stamp(m, K, None, 1 / rk + s * ck)
        # Controlled source gm (vG - vK) from plate to cathode.
        m[P][G] += gm
        m[P][K] -= gm
        m[K][G] -= gm
        m[K][K] += gm
        rhs = [1 / rs, Fraction(0), Fraction(0), Fraction(0)]
        return m, rhs, Fraction(1)

    return transfer_function(build, G, 2)


def clamp(x):
    x = np.float32(x)
    y = x if x < np.float32(0.995) else np.float32(0.995)
    return float(y if y > np.float32(0.005) else np.float32(0.005))


def log_taper(x):
    x = np.float32(x)
    return np.float32(x / (np.float32(5.5) - np.float32(4.5) * x))


def tonestack(bass, middle, treble, volume, source_resistance):
    tb, tv = clamp(log_taper(bass)), clamp(log_taper(volume))
    xm, xt = clamp(middle), clamp(treble)
    F = Fraction
    c1, c2, c3, r1 = F(470e-12), F(22e-9), F(22e-9), F(33000.01)
    m_leg = F(22000.0 * xm)
    l_leg = F(22000.0 * (1.0 - xm) + 1000000.0 * tb)
    a_leg, b_leg = F(220000.0 * (1.0 - xt)), F(220000.0 * xt)
    big_u, u_leg = F(1000000.0 * (1.0 - tv)), F(1000000.0 * tv)
    e = F(source_resistance)
    nl = [F(v) for v in (2252186.01173, 7.22609664802394, 8.95238112747971e-07, 3.81325835449398e-15)]
    dl = [F(v) for v in (1.0, 1.13659161500684e-04, 4.81329380804768e-11, 9.4683239113247e-19)]
    S, T, W, D, N, M, O = range(7)

    def build(s):
        m = [[F(0)] * 7 for _ in range(7)]
        stamp(m, S, None, 1 / e)
        stamp(m, S, T, s * c1)
        stamp(m, S, N, 1 / r1)
        stamp(m, N, D, s * c2)
        stamp(m, N, M, s * c3)
        stamp(m, T, W, 1 / a_leg)
        stamp(m, W, D, 1 / b_leg)
        stamp(m, D, M, 1 / l_leg)
        stamp(m, M, None, 1 / m_leg)
        stamp(m, W, O, 1 / big_u)
        stamp(m, O, None, 1 / u_leg)
        nl_s = sum(c * s**k for k, c in enumerate(nl))
        dl_s = sum(c * s**k for k, c in enumerate(dl))
        stamp(m, O, None, dl_s / nl_s)
        rhs = [1 / e] + [F(0)] * 6
        # NL(s) clears the load's denominator, so both determinants are polynomials.
        return m, rhs, nl_s

    return transfer_function(build, O, 6)


def emit(values):
    values = np.asarray(values, dtype=np.float64)
    sys.stdout.buffer.write(struct.pack("<q", len(values)))
    sys.stdout.buffer.write(values.astype("<f8").tobytes())


def run(case):
    words = case.split()
    command, args = words[0], [float(v) for v in words[1:]]
    if command == "inputfilter":
        b, a = input_filter(args[0])
        rate = args[1]
    elif command == "tonestack":
        b, a = tonestack(*args[:5])
        rate = args[5]
    else:
        raise SystemExit("unknown command " + command)
    analog_b = [float(v / a[0]) for v in b]
    analog_a = [float(v / a[0]) for v in a]
    digital_b, digital_a = signal.bilinear(analog_b[::-1], analog_a[::-1], fs=rate)
    emit(analog_b)
    emit(analog_a)
    emit(digital_b)
    emit(digital_a)


def main():
    for case in sys.argv[1:]:
        run(case)


if __name__ == "__main__":
    main()

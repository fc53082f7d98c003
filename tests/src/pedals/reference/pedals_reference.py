#!/usr/bin/python3
"""Reference transfer functions of the pedal circuit filters.

The analog polynomials of a graphic-equaliser band are built here from its circuit, as products and
sums of the impedances of its parts (numpy polynomial arithmetic): the gyrator capacitor C2 with its
shunt Rs, the gyrator (R loaded by Rb), the leg capacitor C1 and the slider pot between the two stage
resistors Ra. Digital coefficients come from scipy.signal.bilinear (s = 2 fs (z - 1)/(z + 1)).

Each command-line argument is one case (its words separated by blanks, numbers after the first):
  "band FAMILY R C1 C2 SHORTED POSITION SAMPLE_RATE"   FAMILY ge7 or geq10; POSITION already clamped
  "bilinear SAMPLE_RATE ORDER b0 .. bORDER a0 .. aORDER"   (ascending powers of s)

  "response SAMPLE_RATE ORDER b0 .. bORDER a0 .. aORDER f1 f2 .."   (ascending powers of s; Hz)

For "response", writes one array: the gain in dB of the bilinear transform of the analog pair at each
frequency, taken from scipy.signal.freqs at the warped frequency 2 fs tan(pi f / fs) (exact for the
bilinear transform, and well conditioned where a high-order direct form is not).

For each other case, in order, writes four float64 arrays to standard output, each as a little-endian int64
count followed by the values: analog numerator and denominator (ascending powers of s, divided by the
denominator's constant term), digital numerator and denominator (ascending powers of z^-1, a0 = 1).
"""

import struct
import sys

import numpy as np
from numpy.polynomial import Polynomial as P
from scipy import signal

FAMILIES = {
    # slider pot Rpot, stage resistor Ra, gyrator load Rb (ohm)
    "ge7": (10000.0, 3300.0, 330.0),
    "geq10": (50000.0, 2400.0, 470.0),
}


def write(values):
    values = np.asarray(values, dtype=np.float64)
    sys.stdout.buffer.write(struct.pack("<q", len(values)))
    sys.stdout.buffer.write(values.tobytes())


def band(family, r, c1, c2, shorted, position, rate):
    rpot, ra, rb = FAMILIES[family]
    rs = 0.001 if shorted else 1e9
    s = P([0.0, 1.0])
    ru = position * rpot
    rl = (1.0 - position) * rpot
    # Each impedance as a fraction num/den of polynomials in s.
    zp = (P([rs]), 1.0 + s * rs * c2)                      # Rs parallel to C2
    zg = (rb * (zp[0] + r * zp[1]), zp[0] + rb * zp[1])    # Rb (Zp + R) / (Zp + Rb)
    z = (zg[1] + s * c1 * zg[0], s * c1 * zg[1])           # 1/(s C1) + Zg
    numerator = rpot * z[0] + ru * (rl + ra) * z[1]
    denominator = rpot * z[0] + rl * (ru + ra) * z[1]
    return numerator.coef, denominator.coef, rate


def main():
    for case in sys.argv[1:]:
        words = case.split()
        if words[0] == "band":
            b, a, rate = band(words[1], *[float(w) for w in words[2:5]], words[5] == "1",
                              float(words[6]), float(words[7]))
        elif words[0] == "response":
            numbers = [float(w) for w in words[1:]]
            rate = numbers[0]
            order = int(numbers[1])
            b = np.array(numbers[2:3 + order])
            a = np.array(numbers[3 + order:4 + 2 * order])
            hz = np.array(numbers[4 + 2 * order:])
            warped = 2.0 * rate * np.tan(np.pi * hz / rate)
            _, h = signal.freqs(b[::-1], a[::-1], worN=warped)
            write(20.0 * np.log10(np.abs(h)))
            continue
        elif words[0] == "bilinear":
            numbers = [float(w) for w in words[1:]]
            rate = numbers[0]
            order = int(numbers[1])
            b = np.array(numbers[2:3 + order])
            a = np.array(numbers[3 + order:4 + 2 * order])
        else:
            raise SystemExit("unknown case " + case)
        # Pad both to one length; the bilinear transform drops common top zeros itself.
        n = max(len(a), len(b))
        b = np.pad(b, (0, n - len(b)))
        a = np.pad(a, (0, n - len(a)))
        while n > 1 and a[n - 1] == 0.0 and b[n - 1] == 0.0:
            n -= 1
        digital_b, digital_a = signal.bilinear(b[:n][::-1], a[:n][::-1], fs=rate)
        write(b / a[0])
        write(a / a[0])
        write(np.pad(digital_b, (0, n - len(digital_b))))
        write(digital_a)


if __name__ == "__main__":
    main()

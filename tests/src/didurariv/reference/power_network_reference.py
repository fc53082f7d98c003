"""Reference for the power-section network: a complex nodal solve of the network at each frequency
(numpy), independent of the polynomial evaluation in C++.

Usage: power_network_reference.py tap master1 sharp rumble sharpcap f1 f2 ...
Writes one array: the magnitude in dB at each frequency, then at s = 0 (evaluated at 1e-6 Hz)."""
import struct
import sys

import numpy as np


def taper(v):
    v = np.float32(v)
    t = (v + v) * np.float32(0.1) if v <= 0.5 else (v - np.float32(0.5)) * np.float32(1.8) + np.float32(0.1)
    return float(max(min(t, np.float32(0.995)), np.float32(0.005)))


def response(tap, master, sharp, rumble, sharpcap, f):
    M = taper(master)
    S = float(max(min(np.float32(sharp), np.float32(0.995)), np.float32(0.005)))
    U = float(max(min(np.float32(rumble), np.float32(0.9)), np.float32(0.1)))
    n = int(np.float32(sharpcap) * np.float32(3.0))
    csharp = [1e-8, 1e-12, 2.2e-8][min(n, 2)]
    rma, rmb = M * 1e6, (1 - M) * 1e6
    rsh, rru = (1 - S) * 5000.0, (1 - U) * 1000.0
    R1, R2, R3, R4, RP, RX, C1, L1, L2, L3 = 0.9425, 63.685, 8.84, 3.75, 14382, 0.0105, 0.00044, 0.0004875, 0.00275, 0.003
    s = 2j * np.pi * f
    zs = R1 + 1 / (1 / R2 + 1 / (s * L1)) + 1 / (1 / R3 + 1 / (s * L2) + s * C1) + 1 / (1 / R4 + 1 / (s * L3))
    # nodes: x w X g o ps pm ; rumble as a series branch X-ground
    idx = {k: i for i, k in enumerate(["x", "w", "X", "g", "o", "ps", "pm"])}
    A = np.zeros((7, 7), complex)
    b = np.zeros(7, complex)

    def y(a, c, adm):
        for p_, q_ in ((a, c), (c, a)):
            if p_ is not None:
                A[idx[p_], idx[p_]] += adm
                if q_ is not None:
                    A[idx[p_], idx[q_]] -= adm

    gs = 1.0
    y("x", None, gs)
    b[idx["x"]] = gs
    y("x", None, 1 / 781.5e3)
    y("x", "w", 1 / rmb)
    y("w", None, 1 / rma)
    gm = 45.52e-6
    A[idx["g"], idx["w"]] -= gm
    A[idx["g"], idx["X"]] += gm
    y("g", None, 1 / 531.6e3 + s * 2e-12)
    y("w", "X", 1 / 1.777e6)
    y("w", "g", s * 2.98e-12)
    y("o", "X", 1 / 10.90e3)
    y("X", None, 1 / 6.04e3)
    y("X", "ps", 1 / rsh)
    y("ps", None, s * 0.984e-6)
    y("X", "pm", s * csharp)
    y("pm", "ps", 1 / 478.6)
    y("X", None, 1 / (rru + s * 0.617 + 1 / (s * 3.20e-6)))
    y("o", None, 1 / (0.04 ** 2 * RP) + 1 / zs)
    A[idx["o"], idx["g"]] -= RX / 0.04
    gain = 1.0 if S < 0.9 else 1.0 - (S - 0.9)
    if tap == 0:
        v = np.linalg.solve(A, b)
        return gain * v[idx["g"]]
    keep = [i for i in range(7) if i != idx["g"]]
    Ar = A[np.ix_(keep, keep)]
    br = -A[keep, idx["g"]]
    v = np.linalg.solve(Ar, br)
    return gain * v[keep.index(idx["o"])]


def main():
    tap = int(sys.argv[1])
    master, sharp, rumble, sharpcap = (float(a) for a in sys.argv[2:6])
    freqs = [float(a) for a in sys.argv[6:]] + [1e-6]
    out = [20 * np.log10(abs(response(tap, master, sharp, rumble, sharpcap, f))) for f in freqs]
    sys.stdout.buffer.write(struct.pack("<q", len(out)))
    sys.stdout.buffer.write(struct.pack("<%dd" % len(out), *out))


if __name__ == "__main__":
    main()

"""Reference for the power-section network: a complex nodal solve of the network at each frequency
(numpy), independent of the polynomial evaluation in C++. Every node is an unknown, the rumble branch
and the loudspeaker keep their inner nodes, and the inductors are branch currents.

Usage: power_network_reference.py tap selector master1 master2 sharp rumble sharpcap f1 f2 ...
Writes one array: the magnitude in dB at each frequency, then at s = 0 (evaluated at 1e-6 Hz)."""
import struct
import sys

import numpy as np

# Fixed parts: triode pair, grid stopper, its loads and capacitances, feedback divider, "Sharp" and "Rumble".
GM, RP_TRIODE = 0.00249448, 56356.8
RA1, RA2, RB, RT, RG, RSTOP = 487672.0, 10000000.0, 715.782, 19618.4, 399435.0, 32389.0
CGP, CWK = 2.33625e-12, 5.84711e-12
RF, RXF, CPS, RSC, LRU, CRU = 8383.16, 6997.97, 1.00051e-06, 469.747, 0.60232, 3.3013e-06
RIN = 1000000.0
R1, R2, R3, R4, RP, RX, C1, L1, L2, L3 = 0.9425, 63.685, 8.84, 3.75, 14382, 0.0105, 0.00044, 0.0004875, 0.00275, 0.003
N_TURNS = 0.04


def taper(v):
    v = np.float32(v)
    t = (v + v) * np.float32(0.1) if v <= 0.5 else (v - np.float32(0.5)) * np.float32(1.8) + np.float32(0.1)
    return float(max(min(t, np.float32(0.995)), np.float32(0.005)))


def response(tap, selector, master1, master2, sharp, rumble, sharpcap, f):
    M = taper(master2 if np.float32(selector) >= 0.5 else master1)
    S = float(max(min(np.float32(sharp), np.float32(0.995)), np.float32(0.005)))
    U = float(max(min(np.float32(rumble), np.float32(0.9)), np.float32(0.1)))
    n = int(np.float32(sharpcap) * np.float32(3.0))
    csharp = [1e-8, 1e-12, 2.2e-8][min(n, 2)]
    rma, rmb = M * 1e6, (1 - M) * 1e6
    rsh, rru = (1 - S) * 5000.0, (1 - U) * 1000.0
    s = 2j * np.pi * f
    names = ["x", "w", "gr", "k", "b", "g", "p2", "X", "ps", "pm", "r1", "r2", "o", "s1", "s2", "s3", "iL1", "iL2", "iL3", "iLr"]
    idx = {k: i for i, k in enumerate(names)}
    A = np.zeros((len(names), len(names)), complex)
    rhs = np.zeros(len(names), complex)

    def y(a, c, adm):
        for p_, q_ in ((a, c), (c, a)):
            if p_ is not None:
                A[idx[p_], idx[p_]] += adm
                if q_ is not None:
                    A[idx[p_], idx[q_]] -= adm

    def vccs(out_from, out_to, ctrl_p, ctrl_n, gm):
        # current gm (V(ctrl_p) - V(ctrl_n)) flows out of out_from, through the source, into out_to
        for node, sign in ((out_from, 1.0), (out_to, -1.0)):
            if node is None:
                continue
            if ctrl_p is not None:
                A[idx[node], idx[ctrl_p]] += sign * gm
            if ctrl_n is not None:
                A[idx[node], idx[ctrl_n]] -= sign * gm

    def inductor(a, c, current, value):
        i = idx[current]
        for node, sign in ((a, 1.0), (c, -1.0)):
            if node is not None:
                A[idx[node], i] += sign
                A[i, idx[node]] += sign
        A[i, i] -= s * value

    y("x", None, 1.0)
    rhs[idx["x"]] = 1.0
    y("x", None, 1 / RIN)
    y("x", "w", 1 / rmb)
    y("w", None, 1 / rma)
    y("w", "gr", 1 / RSTOP)
    for grid, plate in (("gr", "g"), (None, "p2")):
        vccs(plate, "k", grid, "k", GM)
        y(plate, "k", 1 / RP_TRIODE)
    y("k", "b", 1 / RB)
    y("b", "X", 1 / RT)
    y("w", "b", 1 / RG)
    y("g", None, 1 / RA1)
    y("p2", None, 1 / RA2)
    y("gr", "g", s * CGP)
    y("w", "k", s * CWK)
    y("o", "X", 1 / RF)
    y("X", None, 1 / RXF)
    y("X", "ps", 1 / rsh)
    y("ps", None, s * CPS)
    y("X", "pm", s * csharp)
    y("pm", "ps", 1 / RSC)
    y("X", "r1", 1 / rru)
    inductor("r1", "r2", "iLr", LRU)
    y("r2", None, s * CRU)
    y("o", None, 1 / (N_TURNS ** 2 * RP))
    y("o", "s1", 1 / R1)
    y("s1", "s2", 1 / R2)
    inductor("s1", "s2", "iL1", L1)
    y("s2", "s3", 1 / R3 + s * C1)
    inductor("s2", "s3", "iL2", L2)
    y("s3", None, 1 / R4)
    inductor("s3", None, "iL3", L3)
    vccs("o", None, "g", None, RX / N_TURNS)
    gain = 1.0 if S < 0.9 else 1.0 - (S - 0.9)
    if tap == 0:
        v = np.linalg.solve(A, rhs)
        return -gain * v[idx["g"]]
    gi = idx["g"]
    keep = [i for i in range(len(names)) if i != gi]
    v = np.linalg.solve(A[np.ix_(keep, keep)], -A[keep, gi])
    return -gain * v[keep.index(idx["o"])]


def main():
    tap = int(sys.argv[1])
    controls = [float(a) for a in sys.argv[2:8]]
    freqs = [float(a) for a in sys.argv[8:]] + [1e-6]
    out = [20 * np.log10(abs(response(tap, *controls, f))) for f in freqs]
    sys.stdout.buffer.write(struct.pack("<q", len(out)))
    sys.stdout.buffer.write(struct.pack("<%dd" % len(out), *out))


if __name__ == "__main__":
    main()

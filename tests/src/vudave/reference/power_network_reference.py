"""Reference for the power-section network: a complex nodal solve at each frequency (numpy), with every
component as its own branch (the loudspeaker as its four series sections, the 16-ohm tap as a controlled
source, presence and deep as explicit nodes, the phase inverter's one-port as its Foster branches),
independent of the polynomial evaluation in C++.

Usage: power_network_reference.py tap select master1 master2 presence deep R0 R1 R2 R3 R4 RP RX C1 L1 L2 L3
       source f1 f2 ...
Writes two arrays: the magnitude in dB and the phase in degrees of the network's response at each
frequency (tap 0: grid drive per volt at the input; tap 2: the 8-ohm winding per volt of grid drive)."""
import struct
import sys

import numpy as np

F = np.float32

# Phase inverter seen from X with the grid drive g driven: 1/r0 to u0 g, r1 + c1 to u1 g, r2 + c2 to u2 g.
R0, U0 = 812955.6921465042, 0.6918365011018915
R1, C1, U1 = 3005486.961948586, 4.453419944146753e-11, 0.05410497955099628
R2, C2, U2 = 22291.992917302887, 5.25990481933689e-13, 1.01547601452854
# The closed loop seen from X with the input shorted (admittance num/den, grid drive per volt at X
# drive/den) and with the grid drive held at 0 by the master node (admittance held_num/held_den), per unit
# of the master divider.
LOOP_DEN = [2.622262743143587e+33, 1.9126487806353646e+28, 1.0944081299085128e+21]
LOOP_NUM = [1.0863808040183774e+29, 1.3293689928629971e+23, 2.3017988235367616e+16]
LOOP_DRIVE = [-5.987890052445772e+34, -2.048813705732905e+28, 5.985192054163711e+20]
HELD_DEN = [6.5342163304861005e+34, 9.380384851221847e+27, 1.5520059886391614e+20]
HELD_NUM = [6.059217024094846e+28, 1.146204159202148e+22, 7204716096174373.0]
SCALE = 9.889130609869355e+31


def poly(c, s):
    return c[0] + c[1] * s + c[2] * s * s


def feedback_taper(v):
    v = F(v)
    return (v + v) * F(0.9) if v <= F(0.5) else F(0.9) + (v - F(0.5)) * (F(1.0) - F(0.9)) / F(0.5)


def controls(select, master1, master2, presence, deep):
    p = min(max(F(presence), F(0.0)), F(1.0)) if not np.isnan(presence) else F(1.0)
    tp = feedback_taper(p)
    td = max(min(feedback_taper(deep), F(0.995)), F(0.005))
    v = F(master2) if F(select) >= F(0.5) else F(master1)
    t = max(min(v / (F(5.5) - F(4.5) * v), F(0.995)), F(0.005))
    r = float(t) * 1e6
    return (1 - float(tp)) * 22000 + 1500, (1 - float(td)) * 22000 + 270, r * 1e6 / (r + 1e6)


def solve(tap, rpres, rdeep, rm, load, source, f):
    _, r1, r2, r3, r4, _, _, c1, l1, l2, l3 = load
    s = 2j * np.pi * f
    names = ["S", "s1", "s2", "s3", "X", "p", "d1", "d2", "n1", "n2"]
    idx = {k: i for i, k in enumerate(names)}
    A = np.zeros((len(names), len(names)), complex)
    b = np.zeros(len(names), complex)

    def y(a, c, adm):
        for p_, q_ in ((a, c), (c, a)):
            if p_ is not None:
                A[idx[p_], idx[p_]] += adm
                if q_ is not None:
                    A[idx[p_], idx[q_]] -= adm

    # output stage at the 8-ohm winding and the loudspeaker's four sections
    y("S", None, 1 / (0.04 ** 2 * 23000))
    y("S", "s1", 1 / r1)
    y("s1", "s2", 1 / r2 + 1 / (s * l1))
    y("s2", "s3", 1 / r3 + 1 / (s * l2) + s * c1)
    y("s3", None, 1 / r4 + 1 / (s * l3))
    # 16-ohm tap T = 1.414 V(S) through 50 kohm into X; the winding reflects its current into S
    n, g = 1.414, 1 / 50000
    A[idx["X"], idx["X"]] += g
    A[idx["X"], idx["S"]] -= n * g
    A[idx["S"], idx["S"]] += n * n * g
    A[idx["S"], idx["X"]] -= n * g
    y("X", None, 1 / 4700)
    y("X", "p", 1 / rpres)
    y("p", None, s * 1e-6)
    y("X", "d1", 1 / rdeep)
    y("d1", "d2", 1 / (s * 1.3))
    y("d2", None, s * 2.2e-6)
    gm = 0.0105 / 0.04
    if tap == 2:
        # grid drive of 1 V: the output pair's current and the inverter's Foster branches to u V(g)
        b[idx["S"]] += gm
        y("X", None, 1 / R0)
        b[idx["X"]] += U0 / R0
        for node, r, c, u in (("n1", R1, C1, U1), ("n2", R2, C2, U2)):
            y("X", node, 1 / r)
            y(node, None, s * c)
            b[idx[node]] += s * c * u
        v = np.linalg.solve(A, b)
        return v[idx["S"]]
    # tap 0: the loop's port at X with the master node's divider; the grid drive follows X
    rser = source + 220000
    divider = rm + rser + rm * rser / 1e6
    for node in ("n1", "n2"):
        A[idx[node], idx[node]] = 1
    yq = poly(LOOP_NUM, s) / poly(LOOP_DEN, s)
    tq = poly(LOOP_DRIVE, s) / poly(LOOP_DEN, s)
    A[idx["X"], idx["X"]] += yq
    A[idx["S"], idx["X"]] -= gm * tq
    # the response to the input: held port, scaled by the master divider (Cramer's rule on X and S)
    det_loop = np.linalg.det(A)
    A_held = A.copy()
    A_held[idx["X"], idx["X"]] += poly(HELD_NUM, s) / poly(HELD_DEN, s) - yq
    A_held[idx["S"], idx["X"]] += gm * tq
    det_held = np.linalg.det(A_held)
    return rm * det_held * poly(HELD_DEN, s) / (divider * det_loop * poly(LOOP_DEN, s))


def main():
    tap = int(sys.argv[1])
    select, master1, master2, presence, deep = (float(a) for a in sys.argv[2:7])
    load = [float(a) for a in sys.argv[7:18]]
    source = float(sys.argv[18])
    freqs = [float(a) for a in sys.argv[19:]]
    rpres, rdeep, rm = controls(select, master1, master2, presence, deep)
    h = [solve(tap, rpres, rdeep, rm, load, source, f) for f in freqs]
    for values in ([20 * np.log10(abs(x)) for x in h], [np.degrees(np.angle(x)) for x in h]):
        sys.stdout.buffer.write(struct.pack("<q", len(values)))
        sys.stdout.buffer.write(struct.pack("<%dd" % len(values), *values))


if __name__ == "__main__":
    main()

"""Fits the fixed components of the Didurariv Ovizud Avurazoro power-section network (the long-tailed pair
phase inverter, the feedback divider, "Sharp" and "Rumble") to the amplifier's measured responses.

The network is the one in DidurarivOvizudAvurazoroPowerAmpReactive.cpp: the master pot from the input to
its wiper w; a grid stopper from w to the first triode's grid; the long-tailed pair (first plate = the
output valves' grid drive g, second grid at signal ground, cathodes over a bias resistor and a tail to
the feedback node X, the first grid's leak from w to the bias foot); the Miller capacitance from the
grid to g and a capacitance from w to the cathodes; the output valves as a current source RX / n per
volt of g into the secondary o behind n^2 RP and the loudspeaker; the feedback divider o - X - ground;
"Sharp" (Rsh from X to a capacitor to ground, bridged by Csharp and a resistor); "Rumble" (Rru, an
inductor and a capacitor in series from X to ground). It is solved at each frequency as a complex nodal
system (numpy); tap 0 = V(g) per volt of source, tap 2 = V(o) per volt at g with g driven.

What it fits (scipy.optimize.least_squares, method "trf", bounded in log space, deterministic): the
measured magnitudes of every measured setting (20 Hz to 20 kHz in units of 0.01 dB, the 20 kHz point
weighted 5, s = 0 weighted 3, s -> infinity weighted 0.3) and the measured roots below 1e5 rad/s at the
initial settings (log-distance through asinh, weight 5). The input shunt stays at 1 Mohm.

Usage (Debian's /usr/bin/python3 with python3-numpy and python3-scipy):
  fit_power_network.py check [values.json]          prints the deviations of the given (default: the
                                                    shipped) values
  fit_power_network.py fit [start.json] [out.json]  fits from the given (default: the shipped) values,
                                                    prints the result and writes it as JSON
"""
import json
import sys

import numpy as np
from scipy.linalg import eigvals
from scipy.optimize import least_squares, linear_sum_assignment

# The values in the C++ model.
SHIPPED = dict(Rin=1e6, Rs=32389.0, gm=0.00249448, rp=56356.8, Ra1=487672.0, Ra2=1e7, Rb=715.782,
               Rt=19618.4, Rg=399435.0, Cgp=2.33625e-12, Cwk=5.84711e-12, Rf=8383.16, Rx=6997.97,
               Cps=1.00051e-06, Rsc=469.747, Lru=0.60232, Cru=3.3013e-06)
FIXED = {"Rin"}
LOWER = dict(gm=0.8e-3, rp=40e3, Ra1=47e3, Ra2=47e3, Rt=1e3, Rg=100e3, Cgp=0.5e-12, Cwk=0.5e-12, Rb=50.0,
             Rs=100.0)
UPPER = dict(gm=2.5e-3, rp=120e3, Ra1=3e6, Ra2=1e7, Rt=60e3, Rg=3e6, Cgp=15e-12, Cwk=15e-12, Rb=5e3,
             Rs=200e3)

# Default loudspeaker load and turns ratio.
R1, R2, R3, R4, RP, RX, C1, L1, L2, L3 = 0.9425, 63.685, 8.84, 3.75, 14382, 0.0105, 4.4e-4, 4.875e-4, 2.75e-3, 3e-3
TURNS = 0.04

FREQUENCIES = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
INITIAL = [0.5] * 6
# (name, Master Select, Master 1, Master 2, Sharp, Rumble, SharpCap), tap, dB at FREQUENCIES, s = 0, s -> inf
MEASURED = [
    ("initial", INITIAL, 0, [1.01, 1.93, 1.37, 0.88, -2.80, -5.68, -8.48, -12.99, -15.34, -16.31], -2.21, -37.43),
    ("initial", INITIAL, 2, [-9.93, -4.59, 2.01, -0.48, 0.40, 1.98, 4.62, 9.33, 11.73, 12.70], -12.48, 13.08),
    ("Master 1 at 0", [0, 0, .5, .5, .5, .5], 0,
     [-24.83, -23.88, -24.46, -24.96, -28.69, -31.59, -34.39, -38.90, -41.24, -42.19], -28.10, -48.67),
    ("Master 1 at 0.25", [0, .25, .5, .5, .5, .5], 0,
     [-4.92, -3.99, -4.56, -5.05, -8.76, -11.65, -14.45, -18.96, -21.30, -22.26], -8.16, -38.89),
    ("Master 1 at 0.75", [0, .75, .5, .5, .5, .5], 0,
     [15.48, 16.36, 15.83, 15.35, 11.78, 8.92, 6.12, 1.60, -0.77, -1.84], 12.36, -30.64),
    ("Master 1 at 1", [0, 1, .5, .5, .5, .5], 0,
     [21.15, 22.09, 21.51, 21.02, 17.28, 14.38, 11.59, 7.08, 4.74, 3.78], 17.88, -2.69),
    ("Sharp 0", [.5, .5, .5, 0, .5, .5], 0,
     [0.94, 1.71, 1.19, 0.69, -3.61, -7.48, -10.90, -15.72, -18.13, -19.11], -2.21, -37.37),
    ("Sharp 0.9", [.5, .5, .5, .9, .5, .5], 0,
     [0.99, 1.98, 1.22, 0.70, 0.41, 0.25, -0.98, -4.31, -6.38, -7.36], -2.21, -37.72),
    ("Sharp 1", [.5, .5, .5, 1, .5, .5], 0,
     [0.10, 1.06, 0.06, -1.68, 2.19, 4.03, 4.53, 4.52, 3.99, 2.30], -3.07, -39.04),
    ("Sharp 1", [.5, .5, .5, 1, .5, .5], 2,
     [-10.80, -5.46, 1.14, -1.34, -0.47, 1.12, 3.76, 8.46, 10.86, 11.83], -13.35, 12.21),
    ("Rumble 0", [.5, .5, .5, .5, 0, .5], 0,
     [1.01, 1.41, -0.65, -0.17, -2.69, -5.51, -8.41, -12.98, -15.34, -16.31], -2.21, -37.43),
    ("Rumble 1", [.5, .5, .5, .5, 1, .5], 0,
     [0.92, 2.21, 4.64, 2.10, -3.18, -5.91, -8.55, -13.01, -15.34, -16.31], -2.21, -37.43),
    ("SharpCap 0", [.5, .5, .5, .5, .5, 0], 0,
     [1.01, 1.93, 1.36, 0.85, -2.98, -5.98, -8.72, -12.20, -12.10, -9.38], -2.21, -37.43),
    ("SharpCap 1", [.5, .5, .5, .5, .5, 1], 0,
     [1.01, 1.92, 1.35, 0.82, -3.19, -6.23, -8.48, -9.87, -8.55, -6.82], -2.21, -37.43),
    ("all six 0", [0] * 6, 0,
     [-24.86, -24.61, -26.87, -26.53, -29.73, -33.62, -37.09, -40.28, -39.42, -36.29], -28.10, -48.65),
    ("all six 1", [1] * 6, 0, [20.18, 21.76, 24.06, 16.57, 22.31, 24.22, 24.75, 24.88, 24.83, 24.51], 17.01, -3.79),
]
# Measured roots (rad/s) below 1e5 rad/s at the initial settings, one of each conjugate pair.
ROOTS = {
    (0, "poles"): [-97.0611, -450.288, -307.266 + 868.943j, -805.999 + 847.305j, -10954.4],
    (0, "zeros"): [-58.4565, -491.437, -174.459 + 897.036j, -1067.40, -2898.04, -39602.6],
    (2, "poles"): [-63.8969, -492.728, -174.459 + 897.036j, -1067.40, -2798.46, -39602.1],
    (2, "zeros"): [-63.8978, -141.186, -492.727, -379.277 + 1112.49j, -2798.33, -9537.11],
}


def controls(values):
    """Rma, Rmb, Rsh, Rru, Csharp and the numerator gain, in single precision where the amplifier is."""
    selector, master1, master2, sharp, rumble, sharpcap = (np.float32(v) for v in values)
    v = master2 if selector >= 0.5 else master1
    t = (v + v) * np.float32(0.1) if v <= 0.5 else (v - np.float32(0.5)) * np.float32(1.8) + np.float32(0.1)
    m = float(max(min(t, np.float32(0.995)), np.float32(0.005)))
    s = float(max(min(sharp, np.float32(0.995)), np.float32(0.005)))
    u = float(max(min(rumble, np.float32(0.9)), np.float32(0.1)))
    csharp = [1e-8, 1e-12, 2.2e-8][min(int(sharpcap * np.float32(3.0)), 2)]
    return m * 1e6, (1 - m) * 1e6, (1 - s) * 5000.0, (1 - u) * 1000.0, csharp, 1.0 if s < 0.9 else 1.0 - (s - 0.9)


def matrices(p, values):
    """G and C of G + s C (nodes, then inductor currents) and the source vector, for a 1 V source behind 1 ohm."""
    rma, rmb, rsh, rru, csharp, _ = controls(values)
    names = ["x", "w", "gr", "k", "b", "g", "p2", "X", "ps", "pm", "r1", "o", "s1", "s2", "s3",
             "iLr", "iL1", "iL2", "iL3"]
    idx = {name: i for i, name in enumerate(names)}
    n = len(names)
    G, C = np.zeros((n, n)), np.zeros((n, n))

    def branch(M, a, b, y):
        for u, v in ((a, b), (b, a)):
            if u is not None:
                M[idx[u], idx[u]] += y
                if v is not None:
                    M[idx[u], idx[v]] -= y

    def vccs(out_from, control_plus, control_minus, gm, out_to=None):
        for node, sign in ((out_from, 1.0), (out_to, -1.0)):
            if node is None:
                continue
            if control_plus is not None:
                G[idx[node], idx[control_plus]] += sign * gm
            if control_minus is not None:
                G[idx[node], idx[control_minus]] -= sign * gm

    def inductor(a, b, current, value, series=0.0):
        i = idx[current]
        for node, sign in ((a, 1.0), (b, -1.0)):
            if node is not None:
                G[idx[node], i] += sign
                G[i, idx[node]] += sign
        G[i, i] -= series
        C[i, i] -= value

    branch(G, "x", None, 1.0)
    branch(G, "x", None, 1 / p["Rin"])
    branch(G, "x", "w", 1 / rmb)
    branch(G, "w", None, 1 / rma)
    branch(G, "w", "gr", 1 / p["Rs"])
    for grid, plate in (("gr", "g"), (None, "p2")):
        vccs(plate, grid, "k", p["gm"], out_to="k")
        branch(G, plate, "k", 1 / p["rp"])
    branch(G, "k", "b", 1 / p["Rb"])
    branch(G, "b", "X", 1 / p["Rt"])
    branch(G, "w", "b", 1 / p["Rg"])
    branch(G, "g", None, 1 / p["Ra1"])
    branch(G, "p2", None, 1 / p["Ra2"])
    branch(C, "gr", "g", p["Cgp"])
    branch(C, "w", "k", p["Cwk"])
    branch(G, "o", "X", 1 / p["Rf"])
    branch(G, "X", None, 1 / p["Rx"])
    branch(G, "X", "ps", 1 / rsh)
    branch(C, "ps", None, p["Cps"])
    branch(C, "X", "pm", csharp)
    branch(G, "pm", "ps", 1 / p["Rsc"])
    branch(C, "X", "r1", p["Cru"])
    inductor("r1", None, "iLr", p["Lru"], rru)
    branch(G, "o", None, 1 / (TURNS ** 2 * RP))
    branch(G, "o", "s1", 1 / R1)
    branch(G, "s1", "s2", 1 / R2)
    inductor("s1", "s2", "iL1", L1)
    branch(G, "s2", "s3", 1 / R3)
    branch(C, "s2", "s3", C1)
    inductor("s2", "s3", "iL2", L2)
    branch(G, "s3", None, 1 / R4)
    inductor("s3", None, "iL3", L3)
    vccs("o", "g", None, RX / TURNS)
    source = np.zeros(n)
    source[idx["x"]] = 1.0
    return G, C, source, idx


def system(p, values, tap):
    """(G, C, right-hand side for s^0 and s^1, output index) of one tap."""
    G, C, source, idx = matrices(p, values)
    if tap == 0:
        return G, C, source, np.zeros(len(source)), idx["g"]
    keep = [i for i in range(len(source)) if i != idx["g"]]
    drive = idx["g"]
    return (G[np.ix_(keep, keep)], C[np.ix_(keep, keep)], -G[keep, drive], -C[keep, drive],
            keep.index(idx["o"]))


def magnitude_db(p, values, tap, hz):
    G, C, b0, b1, out = system(p, values, tap)
    s = 2j * np.pi * hz
    return 20 * np.log10(abs(np.linalg.solve(G + s * C, b0 + s * b1)[out]) * controls(values)[5])


def roots(p, tap, kind):
    G, C, b0, b1, out = system(p, INITIAL, tap)
    if kind == "poles":
        found = eigvals(G, -C)
    else:
        n = len(b0)
        A, B = np.zeros((n + 1, n + 1)), np.zeros((n + 1, n + 1))
        A[:n, :n], B[:n, :n], A[:n, n], B[:n, n], A[n, out] = G, C, -b0, -b1, 1.0
        found = eigvals(A, -B)
    found = found[np.isfinite(found) & (np.abs(found) < 1e15)]
    return found[found.imag >= 0]


def root_distances(p, tap, kind):
    """Log-distance of each measured root to its partner among this network's roots."""
    found, measured = np.log(roots(p, tap, kind).astype(complex)), np.log(np.array(ROOTS[(tap, kind)], complex))
    cost = np.abs(found[:, None] - measured[None, :])
    rows, columns = linear_sum_assignment(cost)
    out = np.full(len(measured), 10.0)
    out[columns] = cost[rows, columns]
    return out


def residuals(p):
    weights = np.array([1.0] * 9 + [5.0, 3.0, 0.3])
    out = []
    for _, values, tap, db, at_zero, at_infinity in MEASURED:
        got = [magnitude_db(p, values, tap, hz) for hz in FREQUENCIES + [1e-7, 1e12]]
        out += list(weights * (np.array(got) - np.array(db + [at_zero, at_infinity])) / 0.01)
    for tap, kind in ROOTS:
        out += list(5.0 * np.arcsinh(root_distances(p, tap, kind) / 1e-3))
    return np.array(out)


def report(p):
    worst = 0.0
    for name, values, tap, db, at_zero, at_infinity in MEASURED:
        got = [magnitude_db(p, values, tap, hz) for hz in FREQUENCIES + [1e-7, 1e12]]
        error = np.array(got) - np.array(db + [at_zero, at_infinity])
        worst = max(worst, np.max(np.abs(error[:10])))
        print("%-18s tap %d " % (name, tap) + " ".join("%6.3f" % e for e in error))
    print("largest deviation 20 Hz .. 20 kHz: %.4f dB" % worst)
    for tap, kind in ROOTS:
        found = sorted(roots(p, tap, kind), key=abs)
        print("tap %d %s:" % (tap, kind), " ".join("%.6g%+.6gj" % (r.real, r.imag) for r in found))


def fit(start):
    free = [k for k in start if k not in FIXED]
    lower = np.log([LOWER.get(k, start[k] / 20) for k in free])
    upper = np.log([UPPER.get(k, start[k] * 20) for k in free])

    def unpack(z):
        p = dict(start)
        p.update({k: float(np.exp(v)) for k, v in zip(free, z)})
        return p

    z0 = np.clip(np.log([start[k] for k in free]), lower + 1e-6, upper - 1e-6)
    solution = least_squares(lambda z: residuals(unpack(z)), z0, method="trf", bounds=(lower, upper),
                             max_nfev=400)
    return {k: float("%.6g" % v) for k, v in unpack(solution.x).items()}


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "check"
    values = dict(SHIPPED)
    if len(sys.argv) > 2:
        values.update(json.load(open(sys.argv[2])))
    if mode == "fit":
        values = fit(values)
        print(json.dumps(values))
        if len(sys.argv) > 3:
            json.dump(values, open(sys.argv[3], "w"), indent=1)
    report(values)


if __name__ == "__main__":
    main()

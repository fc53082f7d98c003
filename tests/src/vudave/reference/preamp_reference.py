"""Reference for the Vudave Duzeder's three preamp circuits: each stage written as its plain netlist from
the component tables (every node an unknown, no eliminated nodes, capacitors as trapezoidal companions)
and solved per sample by Newton's method with a finite-difference Jacobian of the whole residual and a
backtracking line search, to corrections below 1e-11 V (numpy). The operating point each stage starts
from is its own DC solution (capacitors open, zero input). Channels 2 and 3 chain their stages as the
amplifier does: stage k + 1 takes stage k's output of the previous sample rounded to single precision.

Usage: preamp_reference.py channel signal samples rate
  channel: 1 | 2 | 3
  signal:  sine (0.5 V, 440 Hz) | pluck (decaying tone) | silence
Writes one array: the channel's output per sample (the cathode follower's cathode)."""
import struct
import sys

import numpy as np

OPEN = 999000000.0


def test_signal(kind, n, rate):
    t = np.arange(n) / rate
    if kind == "sine":
        return 0.5 * np.sin(2 * np.pi * 440.0 * t)
    if kind == "silence":
        return np.zeros(n)
    # A plucked tone: five harmonics of 196 Hz decaying over 3 ms.
    x = np.zeros(n)
    for k in range(1, 6):
        x += np.sin(2 * np.pi * 196.0 * k * t) / k
    return 0.8 * np.exp(-t / 0.003) * x


def grid_current(vgk):
    """Quadratic below the 5 V knee, its tangent above, none at or below 0 V."""
    a, knee = 0.0002152147111422227, 5.0
    if vgk <= 0:
        return 0.0
    if vgk >= knee:
        return a * knee * knee + 2 * a * knee * (vgk - knee)
    return a * vgk * vgk


def plate_law(mu, slope, knee, perveance, offset, mu2):
    def current(vgk, vpk):
        vpk = max(vpk, 0.0)  # a plate below its cathode draws nothing
        q = mu2 * vgk * vgk + mu * vgk + offset + vpk
        if q <= 0:
            return 0.0
        return max(vpk / (vpk + knee) * q ** 1.5 * (slope * vgk + perveance), 0.0)

    return current


CH1_PLATE = plate_law(89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16)
DUAL_PLATE = plate_law(79.334984, 2.202666576e-7, 0.42, 1.6743249000000001e-6, 14.645, 0.0)


class Stage:
    """A netlist of resistors ("R", a, b, ohm), capacitors ("C", a, b, farad) and triodes ("T", g, k, p);
    fixed nodes: gnd, in, and supplies by name."""

    def __init__(self, elements, supplies, nodes, rate):
        self.elements = elements
        self.nodes = nodes
        self.fixed = dict(supplies)
        self.fixed["gnd"] = 0.0
        self.fixed["in"] = 0.0
        self.k = 2.0 * rate
        self.history = [0.0] * len(elements)
        self.previous = self.dc_solution()

    def values(self, v):
        values = dict(self.fixed)
        values.update(zip(self.nodes, v))
        return values

    def residual(self, v, dc=False):
        values = self.values(v)
        f = dict.fromkeys(self.nodes, 0.0)

        def flow(a, b, i):
            if a in f:
                f[a] += i
            if b in f:
                f[b] -= i

        for n, e in enumerate(self.elements):
            if e[0] == "R":
                if e[3] <= 1e8:
                    flow(e[1], e[2], (values[e[1]] - values[e[2]]) / e[3])
            elif e[0] == "C":
                if dc or e[3] == 0.0:
                    continue
                u = values[e[1]] - values[e[2]]
                u0 = self.previous[e[1]] - self.previous[e[2]]
                flow(e[1], e[2], self.k * e[3] * (u - u0) - self.history[n])
            else:
                _, g, k, p, law = e
                vgk, vpk = values[g] - values[k], values[p] - values[k]
                flow(g, k, grid_current(vgk))
                flow(p, k, law(vgk, vpk))
        return np.array([f[n] for n in self.nodes])

    def newton(self, v, dc=False):
        f = self.residual(v, dc)
        for _ in range(300):
            j = np.zeros((len(v), len(v)))
            for i in range(len(v)):
                h = 1e-7 * max(1.0, abs(v[i]))
                up, down = v.copy(), v.copy()
                up[i] += h
                down[i] -= h
                j[:, i] = (self.residual(up, dc) - self.residual(down, dc)) / (2 * h)
            d = np.linalg.lstsq(j, f, rcond=None)[0] if dc else np.linalg.solve(j, f)
            t = 1.0
            while True:
                trial = v - t * d
                ft = self.residual(trial, dc)
                if np.linalg.norm(ft) <= np.linalg.norm(f) or t < 1e-4:
                    break
                t *= 0.5
            v, f = trial, ft
            if np.max(np.abs(t * d)) < 1e-11:
                break
        return v

    def dc_solution(self):
        # Start with the plates near a third of their supply and the cathodes near 1 V.
        guess = np.full(len(self.nodes), 0.0)
        v = self.newton(guess, dc=True)
        self.previous = self.values(v)
        return self.previous

    def step(self, x):
        self.fixed["in"] = x
        v0 = np.array([self.previous[n] for n in self.nodes])
        values = self.values(self.newton(v0))
        for n, e in enumerate(self.elements):
            if e[0] == "C":
                if e[3] == 0.0:
                    self.history[n] = 0.0
                    continue
                u = values[e[1]] - values[e[2]]
                u0 = self.previous[e[1]] - self.previous[e[2]]
                self.history[n] = self.k * e[3] * (u - u0) - self.history[n]
        self.previous = values
        return values


def ch1(rate):
    c = [408, 408, 408, 120e3, 80e-12, 2.4e-12, 22e-9, 680, 10e-6, 470e3, 470e3, 22e-12, 220e-12, 220e3,
         470e3, 220e-12, 470e3, 220e-12, 300e3, 22e3, 2.4e-12, 120e3, 80e-12, 680, 2.2e-6, 120e3, 220e-9, 60e3]
    elements = [
        ("R", "E1", "n0", c[3]), ("C", "gnd", "n0", c[4]), ("C", "in", "n0", c[5]), ("C", "n0", "n2", c[6]),
        ("R", "n1", "gnd", c[7]), ("C", "n1", "gnd", c[8]), ("R", "n2", "gnd", c[9]), ("R", "n2", "n3", c[10]),
        ("C", "n2", "n5", c[11]), ("C", "n2", "n3", c[12]), ("R", "n3", "gnd", c[13]), ("R", "n4", "n3", c[14]),
        ("C", "n3", "n4", c[15]), ("R", "n4", "n5", c[16]), ("C", "n4", "n5", c[17]), ("R", "n5", "n6", c[18]),
        ("R", "n5", "gnd", c[19]), ("C", "n6", "n7", c[20]), ("R", "E2", "n7", c[21]), ("C", "gnd", "n7", c[22]),
        ("R", "n8", "gnd", c[23]), ("C", "n8", "gnd", c[24]), ("R", "n9", "gnd", c[25]), ("C", "n9", "n10", c[26]),
        ("R", "n10", "gnd", c[27]),
        ("T", "in", "n1", "n0", CH1_PLATE), ("T", "n6", "n8", "n7", CH1_PLATE), ("T", "n7", "n9", "E3", CH1_PLATE)]
    return Stage(elements, {"E1": c[0], "E2": c[1], "E3": c[2]}, ["n%d" % i for i in range(11)], rate)


CH2_TABLES = [  # entries 0 to 27 of stages 0, 1 and 2
    [408, 120e3, 680, 120e-12, 2.4e-12, 10e-6, 1e-9, OPEN, 500e3, 1e6, 1e6, 1e6, 100e3, 1e6, 220e3, 100e-12,
     100e-12, 100e-12, 12e-12, 408, 120e3, 680, 120e-12, 2.4e-12, 0.0, 22e3, 4.7e-9, 500e3],
    [408, 120e3, 680, 120e-12, 2.4e-12, 0.0, 4.7e-9, OPEN, 1e6, 1, 1, 1, OPEN, 1e6, 470e3, 0.0, 0.0, 0.0, 0.0,
     408, 120e3, 680, 120e-12, 2.4e-12, 2.2e-6, 1, 22e-9, OPEN],
    [408, 120e3, 680, 120e-12, 2.4e-12, 2.2e-6, 0.0, 1, OPEN, 1, 1, 1, OPEN, OPEN, 1, 0.0, 0.0, 0.0, 0.0,
     408, 1, 120e3, 120e-12, 2.4e-12, 220e-9, 60e3, 22e-9, OPEN]]


def ch2_stage(c, rate):
    elements = [
        ("R", "EA", "n0", c[1]), ("R", "n1", "gnd", c[2]), ("C", "gnd", "n0", c[3]), ("C", "in", "n0", c[4]),
        ("C", "n1", "gnd", c[5]), ("C", "n0", "n2", c[6]), ("R", "n0", "n2", c[7]), ("R", "n2", "gnd", c[8]),
        ("R", "n2", "n3", c[9]), ("R", "n4", "n3", c[10]), ("R", "n4", "n5", c[11]), ("R", "n6", "gnd", c[12]),
        ("R", "n3", "gnd", c[13]), ("R", "n5", "n6", c[14]), ("C", "n2", "n3", c[15]), ("C", "n3", "n4", c[16]),
        ("C", "n4", "n5", c[17]), ("C", "n2", "n5", c[18]), ("R", "n7", "EB", c[20]), ("R", "n8", "gnd", c[21]),
        ("C", "gnd", "n7", c[22]), ("C", "n6", "n7", c[23]), ("C", "n8", "n9", c[24]), ("R", "n9", "gnd", c[25]),
        ("C", "n7", "n10", c[26]), ("R", "n10", "gnd", c[27]),
        ("T", "in", "n1", "n0", DUAL_PLATE), ("T", "n6", "n8", "n7", DUAL_PLATE)]
    return Stage(elements, {"EA": c[0], "EB": c[19]}, ["n%d" % i for i in range(11)], rate)


CH3_TABLES = [  # entries 0 to 21 of stages 0 to 3
    [408, 120e3, 680, 120e-12, 2.4e-12, 10e-6, 1e-9, OPEN, 470e3, 220e3, 220e3, 1, 100e3, 408, 220e3, 3300,
     120e-12, 2.4e-12, 0.0, 1, 4.7e-9, 661e3],
    [408, 220e3, 3300, 120e-12, 2.4e-12, 0.0, 4.7e-9, OPEN, OPEN, 470e3, 220e3, 470e3, 1e6, 408, 220e3, 680,
     470e-12, 2.4e-12, 2.2e-6, 1, 4.7e-9, 1e6],
    [408, 220e3, 680, 470e-12, 2.4e-12, 2.2e-6, 4.7e-9, OPEN, OPEN, 1, 1e6, 470e3, OPEN, 408, 120e3, 680,
     120e-12, 2.4e-12, 2.2e-6, 1, 22e-9, OPEN],
    [408, 120e3, 680, 120e-12, 2.4e-12, 2.2e-6, 0.0, 1, OPEN, 1, OPEN, 1, OPEN, 408, 1, 120e3, 120e-12,
     2.4e-12, 220e-9, 60e3, 22e-9, OPEN]]


def ch3_stage(c, rate):
    elements = [
        ("R", "n0", "EA", c[1]), ("R", "n1", "gnd", c[2]), ("C", "gnd", "n0", c[3]), ("C", "in", "n0", c[4]),
        ("C", "n1", "gnd", c[5]), ("C", "n0", "n2", c[6]), ("R", "n0", "n2", c[7]), ("R", "n2", "gnd", c[8]),
        ("R", "n2", "n3", c[9]), ("R", "n3", "gnd", c[10]), ("R", "n4", "n3", c[11]), ("R", "n4", "gnd", c[12]),
        ("R", "n5", "EB", c[14]), ("R", "n6", "gnd", c[15]), ("C", "gnd", "n5", c[16]), ("C", "n4", "n5", c[17]),
        ("C", "n6", "n7", c[18]), ("R", "n7", "gnd", c[19]), ("C", "n5", "n8", c[20]), ("R", "n8", "gnd", c[21]),
        ("T", "in", "n1", "n0", DUAL_PLATE), ("T", "n4", "n6", "n5", DUAL_PLATE)]
    return Stage(elements, {"EA": c[0], "EB": c[13]}, ["n%d" % i for i in range(9)], rate)


def cascade(stages, links, output, x):
    """Stage k + 1's input is stage k's node links[k] of the previous sample, in single precision."""
    inputs = [0.0] * len(stages)
    y = np.zeros(len(x))
    for n, sample in enumerate(x):
        inputs[0] = sample
        results = [stage.step(inputs[k]) for k, stage in enumerate(stages)]
        for k, node in enumerate(links):
            inputs[k + 1] = float(np.float32(results[k][node]))
        y[n] = results[-1][output]
    return y


def main():
    channel, kind, n, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    x = test_signal(kind, n, rate)
    if channel == "1":
        stage = ch1(rate)
        y = np.array([stage.step(sample)["n9"] for sample in x])
    elif channel == "2":
        y = cascade([ch2_stage(c, rate) for c in CH2_TABLES], ["n6", "n6"], "n8", x)
    else:
        y = cascade([ch3_stage(c, rate) for c in CH3_TABLES], ["n4", "n4", "n4"], "n6", x)
    sys.stdout.buffer.write(struct.pack("<q", len(y)))
    sys.stdout.buffer.write(np.asarray(y, dtype="<f8").tobytes())


if __name__ == "__main__":
    main()

"""Reference for the preamp circuits and the boost: each circuit written as its plain netlist (every
node an unknown, capacitors as trapezoidal companions) and solved per sample by Newton's method with a
line search to steps below 1e-12 V (numpy), independent of the eliminations, the explicit cathodes and
the iteration scheme of the C++ solvers.

Usage: preamp_reference.py circuit signal samples rate
  circuit: clean | lead | crunch | boost
  signal:  sine (0.3 V, 440 Hz) | pluck (decaying tone)
Writes one array: the circuit's output per sample (clean: the follower's cathode; lead and crunch: the
result lane; boost: the boost's output)."""
import math
import struct
import sys

import numpy as np
from scipy import signal

OPEN = 999000000.0


def test_signal(kind, n, rate):
    t = np.arange(n) / rate
    if kind == "sine":
        return 0.3 * np.sin(2 * np.pi * 440.0 * t)
    # A plucked tone: five harmonics of 196 Hz decaying over 5 ms.
    x = np.zeros(n)
    for k in range(1, 6):
        x += np.sin(2 * np.pi * 196.0 * k * t) / k
    return 0.4 * np.exp(-t / 0.005) * x


# --- device laws (the clean channel's and the lead channel's triode fits, the boost's junctions) ---
def grid_current(vgk):
    a, knee = 0.0002152147111422227, 5.0
    if vgk <= 0:
        return 0.0
    if vgk >= knee:
        return a * knee * knee + (vgk - knee) * 2 * a * knee
    return a * vgk * vgk


def plate_current_clean(vgk, vpk):
    p0, p1, p2, p3, p4, p5 = 89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16
    vpk = max(vpk, 0.0)  # no current below the cathode
    q = p5 * vgk * vgk + p0 * vgk + p4 + vpk
    if q <= 0:
        return 0.0
    i = vpk / (vpk + p2) * q ** 1.5 * (p1 * vgk + p3)
    return max(i, 0.0)


def plate_current_lead(vgk, vpk):
    p0, p1, p2, p3, p4 = 79.334984, 2.202666576e-7, 0.42, 1.6743249000000001e-6, 14.645
    vpk = max(vpk, 0.0)
    q = p0 * vgk + p4 + vpk
    r = math.sqrt(q) if q >= 0 else 0.0
    return vpk * q * r * (p1 * vgk + p3) / (p2 + vpk)


class Circuit:
    """Nodal transient solver of a netlist: resistors, capacitors, triodes, junctions, fixed nodes."""

    def __init__(self, rate, elements, fixed, unknown, initial):
        self.k = 2.0 * rate
        self.elements = elements
        self.fixed = dict(fixed)
        self.unknown = unknown
        self.index = {n: i for i, n in enumerate(unknown)}
        self.previous = dict(initial)
        self.previous.update(self.fixed)
        self.previous.setdefault("gnd", 0.0)
        self.history = {i: 0.0 for i, e in enumerate(elements) if e[0] == "C"}

    def voltages(self, v):
        values = dict(self.fixed)
        values["gnd"] = 0.0
        for n, i in self.index.items():
            values[n] = v[i]
        return values

    def residual(self, v):
        values = self.voltages(v)
        f = np.zeros(len(v))

        def flow(a, b, i):  # current i from a to b
            if a in self.index:
                f[self.index[a]] -= i
            if b in self.index:
                f[self.index[b]] += i

        for n, e in enumerate(self.elements):
            kind = e[0]
            if kind == "R":
                _, a, b, r = e
                if r <= 1e8:
                    flow(a, b, (values[a] - values[b]) / r)
            elif kind == "C":
                _, a, b, c = e
                u = values[a] - values[b]
                u0 = self.previous[a] - self.previous[b]
                flow(a, b, self.k * c * (u - u0) - self.history[n])
            elif kind == "T":
                _, g, k, p, law = e
                vgk, vpk = values[g] - values[k], values[p] - values[k]
                flow(g, k, grid_current(vgk))
                flow(p, k, law(vgk, vpk))
            elif kind == "Q":  # base-emitter junction, base current neglected: current into the emitter
                _, b, em, sat, vt = e
                i = sat * (math.exp((values[b] - values[em]) / vt) - 1.0)
                if em in self.index:
                    f[self.index[em]] += i
        return f

    def jacobian(self, v):
        """d residual / d unknowns: the resistors' and capacitors' stamps, the devices' slopes by central
        differences of their laws."""
        values = self.voltages(v)
        n = len(v)
        j = np.zeros((n, n))

        def stamp(a, b, g):  # a conductance g between a and b (current a -> b = g (va - vb))
            for p_, q_, sign in ((a, a, -1), (a, b, 1), (b, b, -1), (b, a, 1)):
                if p_ in self.index and q_ in self.index:
                    j[self.index[p_], self.index[q_]] += sign * g

        def source(a, b, node, slope):  # current a -> b depending on node's voltage with that slope
            if node not in self.index:
                return
            if a in self.index:
                j[self.index[a], self.index[node]] -= slope
            if b in self.index:
                j[self.index[b], self.index[node]] += slope

        h = 1e-6
        for e in self.elements:
            kind = e[0]
            if kind == "R" and e[3] <= 1e8:
                stamp(e[1], e[2], 1.0 / e[3])
            elif kind == "C":
                stamp(e[1], e[2], self.k * e[3])
            elif kind == "T":
                _, g, k, p, law = e
                vgk, vpk = values[g] - values[k], values[p] - values[k]
                dig = (grid_current(vgk + h) - grid_current(vgk - h)) / (2 * h)
                dpg = (law(vgk + h, vpk) - law(vgk - h, vpk)) / (2 * h)
                dpp = (law(vgk, vpk + h) - law(vgk, vpk - h)) / (2 * h)
                source(g, k, g, dig)
                source(g, k, k, -dig)
                source(p, k, g, dpg)
                source(p, k, p, dpp)
                source(p, k, k, -dpg - dpp)
            elif kind == "Q":
                _, b, em, sat, vt = e
                slope = sat * math.exp((values[b] - values[em]) / vt) / vt
                if em in self.index:
                    if b in self.index:
                        j[self.index[em], self.index[b]] += slope
                    j[self.index[em], self.index[em]] -= slope
        return j

    def step(self, inputs):
        """Newton's method with a backtracking line search, to steps below 1e-12 V."""
        self.fixed.update(inputs)
        v = np.array([self.previous[n] for n in self.unknown])
        f = self.residual(v)
        for _ in range(200):
            d = np.linalg.solve(self.jacobian(v), f)
            t = 1.0
            while True:
                trial = v - t * d
                ft = self.residual(trial)
                if np.linalg.norm(ft) <= np.linalg.norm(f) or t < 1e-6:
                    break
                t *= 0.5
            v, f = trial, ft
            if np.max(np.abs(t * d)) < 1e-12:
                break
        values = self.voltages(v)
        for n, e in enumerate(self.elements):
            if e[0] == "C":
                _, a, b, c = e
                u = values[a] - values[b]
                u0 = self.previous[a] - self.previous[b]
                self.history[n] = self.k * c * (u - u0) - self.history[n]
        self.previous = values
        return values


# --- clean channel ---
def clean_stages(rate):
    stage1 = [
        ("R", "E0", "vp1", 220000), ("C", "gnd", "vp1", 1.2e-10), ("C", "in", "vp1", 2.4e-12),
        ("C", "vp1", "vo1", 1e-7), ("R", "vk1", "gnd", 1800), ("C", "vk1", "gnd", 2.3e-5),
        ("R", "vo1", "vn4", 100000), ("R", "vo1", "gnd", 2.2e6), ("C", "vo1", "vn1", 2.2e-10),
        ("R", "vn1", "vn2", 225000.0), ("R", "vn2", "vg2", 900000.0), ("R", "vn2", "vn3", 25000.0),
        ("C", "vn4", "vn3", 1e-7), ("R", "vn3", "vn5", 25000.0), ("C", "vn4", "vn5", 4.7e-8),
        ("R", "vn5", "gnd", 1000.0), ("R", "vg2", "gnd", 100000.0), ("C", "vg2", "vp2", 2.4e-12),
        ("R", "E1", "vp2", 100000), ("C", "gnd", "vp2", 1.2e-10), ("C", "vp2", "vo2", 4.7e-8),
        ("R", "vk2", "gnd", 1800), ("C", "vk2", "gnd", 1e-5), ("R", "vo2", "gnd", 1.47e6),
        ("T", "in", "vk1", "vp1", plate_current_clean), ("T", "vg2", "vk2", "vp2", plate_current_clean)]
    idle1 = [168.74709969920457, 1.466614638828678, -1.09748e-09, -7.620099e-16, 1.272083e-17, 7.842314e-17,
             -1.09748e-09, 3.549127e-18, 7.463602e-16, 244.11860525240536, 2.049865105458545, 2.261146e-10]
    names1 = ["vp1", "vk1", "vo1", "vn1", "vn2", "vn3", "vn4", "vn5", "vg2", "vp2", "vk2", "vo2"]
    # Volume at 0.5: upper leg (1 - t) 1 Mohm, lower leg t 1 Mohm || 1 Mohm, t = 0.5 / 3.25.
    t = float(np.float32(0.5) / np.float32(5.5 - np.float32(4.5) * np.float32(0.5)))
    lower = t * 1e6 * 1e6 / (t * 1e6 + 1e6)
    stage2 = [
        ("R", "E0", "vp1", 100000), ("C", "gnd", "vp1", 1.2e-10), ("C", "in", "vp1", 2.4e-12),
        ("C", "vp1", "vo1", 4.7e-8), ("R", "vk1", "gnd", 1800), ("C", "vk1", "gnd", 1e-5),
        ("R", "vo1", "vn1", 470000), ("C", "vo1", "vn1", 2.2e-10), ("R", "vn1", "vn2", (1 - t) * 1e6),
        ("R", "vn2", "gnd", lower), ("C", "vn2", "vg2", 4.7e-8), ("R", "E1", "vg2", 2.2e6), ("R", "vg2", "gnd", 2.2e6),
        ("R", "vk2", "gnd", 100000), ("C", "vk2", "vo2", 4.7e-8), ("R", "vo2", "gnd", 55000),
        ("T", "in", "vk1", "vp1", plate_current_clean), ("T", "vg2", "vk2", "E1", plate_current_clean)]
    idle2 = [244.11860525229974, 2.049865105456785, 2.623533e-10, 1.850611e-10, 4.591321e-11, 190.4999999998021,
             191.4935004452138, -5.407126e-12]
    names2 = ["vp1", "vk1", "vo1", "vn1", "vn2", "vg2", "vk2", "vo2"]
    first = Circuit(rate, stage1, {"E0": 348.0, "E1": 358.0, "in": 0.0}, names1, dict(zip(names1, idle1)))
    second = Circuit(rate, stage2, {"E0": 358.0, "E1": 381.0, "in": 0.0}, names2, dict(zip(names2, idle2)))
    return first, second


def run_clean(x, rate):
    first, second = clean_stages(rate)
    out = []
    for sample in x:
        grid = first.step({"in": sample})["vg2"]
        out.append(second.step({"in": grid})["vk2"])
    return out


# --- lead channel: one dual-triode lane per table ---
LEAD = [
    [348, 220000, 1800, 1.2e-10, 2.4e-12, 1e-6, OPEN, 1e-8, 2.2e6, 560000, OPEN, 450000, 50000, 2.2e-9, 1.1e-9, 2e-11,
     470000, 348, 100000, 1800, 1.2e-10, 2.4e-12, 1e-6, 1e-8, 1.47e6, 1, 0],
    [348, 100000, 1800, 1.2e-10, 2.4e-12, 1e-6, OPEN, 1e-8, OPEN, 470000, 1e6, 1, OPEN, 0, 0, 0, 1, 358, 100000, 39000,
     1e-9, 2.4e-12, 0, 2.2e-8, 330000, 1, 0],
    [358, 100000, 39000, 1e-9, 2.4e-12, 0, OPEN, 2.2e-8, 330000, 1, OPEN, 1, OPEN, 0, 0, 0, 220000, 381, 220000, 1800,
     1.2e-10, 2.4e-12, 1e-6, 2.2e-8, OPEN, 1, 0],
    [381, 220000, 1800, 1.2e-10, 2.4e-12, 1e-6, 1, 0, OPEN, 1, OPEN, 1, OPEN, 0, 0, 0, 1, 381, 1, 100000, 0, 2.4e-12,
     2.2e-7, 2.2e-8, OPEN, 60000, 5e-10]]
CRUNCH = [
    [348, 220000, 1800, 1.2e-10, 2.4e-12, 1e-6, OPEN, 1e-8, 2.2e6, 560000, OPEN, 450000, 50000, 2.2e-9, 1.1e-9, 2e-11,
     470000, 348, 100000, 1800, 1.2e-10, 2.4e-12, 1e-6, 1e-8, 1e6, 1, 0],
    [348, 100000, 1800, 1.2e-10, 2.4e-12, 1e-6, OPEN, 1e-8, OPEN, 470000, 1e6, 470000, 330000, 0, 1e-9, 0, 220000,
     381, 220000, 1800, 1.2e-10, 2.4e-12, 1e-6, 2.2e-8, OPEN, 1, 0],
    LEAD[3], LEAD[3]]
LEAD_IDLE = [
    [171.726331167565, 1.442239108628846, 3.600286e-11, 1.698251e-11, 7.077543e-13, 7.080088e-13, 237.6696921507281,
     1.985945541286867, 1.291008e-17, 3.194303e-12],
    [237.66969215072692, 1.985945541286844, -1.84873e-12, -1.250095e-12, -1.250095e-12, -1.250095e-12,
     347.3136908576136, 4.167660565522327, 0, 6.771391e-11],
    [347.3136908576329, 4.16766056552254, 5.233947e-12, 5.233947e-12, 5.233947e-12, 5.238404e-12, 188.116925764968,
     1.578134243741172, -1.373134e-18, 19.865123640359823],
    [188.11692576496776, 1.578134243741169, 188.11692576496776, 188.11692576496776, 188.11692576496776,
     188.11692576496776, 380.99810798439694, 189.2015603089946, 1.073305e-12, 94.8860129606556]]
CRUNCH_IDLE = [
    [171.72633116756512, 1.442239108628847, 3.524122e-11, 1.662329e-11, 6.927441e-13, 6.947356e-13,
     237.66969215072683, 1.985945541286842, 2.281434e-17, 1.85138e-11],
    [237.66969215072785, 1.985945541286843, -8.155291e-12, -3.963989e-12, -1.634303e-12, -1.63403e-12,
     188.11692576527113, 1.578134243738691, -2.894859e-20, -90.84995493211122],
    [188.11692576527093, 1.578134243738688, 188.11692576527093, 188.11692576527093, 188.11692576527093,
     188.11692576527093, 380.9981079843969, 189.20156030929317, -1.07895e-13, 94.88601371062856]]
CRUNCH_IDLE.append(CRUNCH_IDLE[2])
NODES = ["vp1", "vk1", "vo1", "vn1", "vn2", "vg2", "vp2", "vk2", "vlk2", "vo2"]


def lead_lane(rate, c, idle, gain_legs=None):
    if gain_legs is not None:
        c = list(c)
        c[11], c[12] = gain_legs
    elements = [
        ("R", "E1", "vp1", c[1]), ("R", "vk1", "gnd", c[2]), ("C", "gnd", "vp1", c[3]), ("C", "in", "vp1", c[4]),
        ("C", "vk1", "gnd", c[5]), ("R", "vp1", "vo1", c[6]), ("C", "vp1", "vo1", c[7]), ("R", "vo1", "gnd", c[8]),
        ("R", "vo1", "vn1", c[9]), ("R", "vn1", "gnd", c[10]), ("R", "vn1", "vn2", c[11]), ("R", "vn2", "gnd", c[12]),
        ("C", "vo1", "vn1", c[13]), ("C", "vn1", "vn2", c[14]), ("C", "vg2", "gnd", c[15]), ("R", "vn2", "vg2", c[16]),
        ("R", "E2", "vp2", c[18]), ("R", "vk2", "gnd", c[19]), ("C", "gnd", "vp2", c[20]), ("C", "vg2", "vp2", c[21]),
        ("C", "vk2", "vlk2", c[22]), ("C", "vp2", "vo2", c[23]), ("R", "vo2", "gnd", c[24]), ("R", "vlk2", "gnd", c[25]),
        ("C", "vlk2", "gnd", c[26]),
        ("T", "in", "vk1", "vp1", plate_current_lead), ("T", "vg2", "vk2", "vp2", plate_current_lead)]
    elements = [e for e in elements if not (e[0] == "C" and e[3] == 0)]
    return Circuit(rate, elements, {"E1": float(c[0]), "E2": float(c[17]), "in": 0.0}, NODES, dict(zip(NODES, idle)))


def run_lead(x, rate, crunch):
    tables, idles = (CRUNCH, CRUNCH_IDLE) if crunch else (LEAD, LEAD_IDLE)
    # Lead gain at 0.5: t = (0.5 / 0.6) 0.05 in single precision; legs (1 - t) 500 k and t (500 k / 1000) 1000.
    t = np.float32(np.float32(0.5) / np.float32(0.6)) * np.float32(0.05)
    legs = ((1.0 - float(t)) * 500000.0, float(t * np.float32(500.0)) * 1000.0)
    lanes = [lead_lane(rate, tables[k], idles[k], legs if k == 0 else None) for k in range(4)]
    handoff = ["vg2", "vg2", "vk2" if crunch else "vg2", "vk2"]
    result_lane = 2 if crunch else 3
    inputs = [0.0, 0.0, 0.0, 0.0]
    out = []
    for sample in x:
        inputs[0] = sample
        solved = [lanes[k].step({"in": inputs[k]}) for k in range(4)]
        out.append(solved[result_lane][handoff[result_lane]])
        for k in range(result_lane):
            inputs[k + 1] = float(np.float32(solved[k][handoff[k]]))
    return out


# --- boost ---
def run_boost(x, rate):
    sat, vt = 6.7e-15, 1.0 / 38.7596899
    input_buffer = Circuit(rate, [("C", "in", "a", 2.7e-8), ("R", "a", "b", 1000.0), ("R", "b", "Vb", 510000.0),
                                  ("Q", "b", "e", sat, vt), ("R", "e", "gnd", 10000.0), ("C", "e", "o", 1e-6),
                                  ("R", "o", "Vb", 10000.0)],
                           {"Vb": 4.5, "in": 0.0}, ["a", "b", "e", "o"], {"a": 4.5, "b": 4.5, "e": 3.86075, "o": 4.5})
    output_buffer = Circuit(rate, [("Q", "in", "e", sat, vt), ("R", "e", "gnd", 10000.0), ("C", "e", "n", 1e-5),
                                   ("R", "n", "o", 470.0), ("R", "o", "gnd", 100000.0)],
                            {"in": 4.5}, ["e", "n", "o"], {"e": 3.86075, "n": 0.0, "o": 0.0})
    # Tone and level network at tone = level = 0.5 with the series capacitor, bilinear at the rate.
    t = l = 0.5
    c, r = 1.4985507246376813e-7, 1000.0
    tt, ll = t * (1 - t), l * (1 - l)
    p = [2e8, 30209680 + 2e6 * l + 880000 * tt,
         1021461.68 + 200096.8 * l - 200000 * l * l + 132880 * tt + 8800 * l * tt,
         49.368 + 9.68 * ll + 4488 * tt + 880 * ll * tt]
    q = [20000, 3064.968 + 200 * l + 44 * t - 88 * t * t,
         108.790168 + 20.44968 * l - 20 * l * l + 6.644 * t - 13.288 * t * t + 0.44 * l * t - 0.88 * l * t * t,
         0.2293368 + 0.044968 * ll + 0.2244 * t - 0.4488 * t * t + 0.044 * ll * (t - 2 * t * t)]
    a = [p[0] + r * q[0], p[1] + r * q[1] + r * c * p[0], p[2] + r * q[2] + r * c * p[1],
         p[3] + r * q[3] + r * c * p[2], r * c * p[3]]
    b = [0, 0, 1020000 * l, l * (49.368 + 4712.4 * t - 4488 * t * t), 0]
    bz, az = signal.bilinear(b[::-1], a[::-1], fs=rate)
    tone_state = signal.lfilter_zi(bz, az) * 0.0
    k_dc = rate / (rate + 100.0)
    x_dc, y_dc = 4.5, 0.0
    # Clipping stage: non-inverting op-amp stage with the gain resistor || 51 pF || diodes in feedback, 4.7 kohm + 47 nF to ground.
    kk = 2.0 * rate
    # "Boost Gain" 0.5: 51 kohm + 500 kohm x 0.1 (single precision).
    rg, rl, c1, c2 = 51000.0 + 500000.0 * float(np.float32(0.1)), 4700.0, 47e-9, 51e-12
    isat, kd, gp = 2.2282239999999998e-8, 17.691988579516337, 1.92e-7
    vm = h1 = h2 = 0.0
    x_prev = y_prev = 0.0
    out = []
    for sample in x:
        buffered = input_buffer.step({"in": sample})["o"]
        centred = k_dc * (buffered - x_dc + y_dc)
        x_dc, y_dc = buffered, centred

        def equations(v):
            y, m = v
            diode = 2 * (gp * (y - centred) + isat * math.sinh(kd * (y - centred)))
            feedback = (y - centred) / rg + kk * c2 * ((y - centred) - (y_prev - x_prev)) - h2 + diode
            leg = (centred - m) / rl
            return [feedback - leg, leg - (kk * c1 * (m - vm) - h1)]

        v = np.array([y_prev, vm])
        for _ in range(200):
            f = np.array(equations(v))
            j = np.zeros((2, 2))
            for c_ in range(2):
                e_ = np.zeros(2)
                e_[c_] = 1e-7
                j[:, c_] = (np.array(equations(v + e_)) - np.array(equations(v - e_))) / 2e-7
            d = np.linalg.solve(j, f)
            v = v - d
            if np.max(np.abs(d)) < 1e-13:
                break
        y, m = v
        h2 = kk * c2 * ((y - centred) - (y_prev - x_prev)) - h2
        h1 = kk * c1 * (m - vm) - h1
        vm, x_prev, y_prev = m, centred, y
        shaped, tone_state = signal.lfilter(bz, az, [y], zi=tone_state)
        out.append(output_buffer.step({"in": shaped[0] + 4.5})["o"])
    return out


def main():
    circuit, kind, n, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
    x = test_signal(kind, n, rate)
    if circuit == "clean":
        out = run_clean(x, rate)
    elif circuit in ("lead", "crunch"):
        out = run_lead(x, rate, circuit == "crunch")
    else:
        out = run_boost(x, rate)
    sys.stdout.buffer.write(struct.pack("<q", len(out)))
    sys.stdout.buffer.write(struct.pack("<%dd" % len(out), *out))


if __name__ == "__main__":
    main()

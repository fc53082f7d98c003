#!/usr/bin/python3
"""Reference output of the Dado's diode-clipping op-amp stage, from a nodal analysis of its circuit.

The circuit: an ideal op-amp follows the input x at its inverting input; from there R and then C1 lead
to ground (node m between them), and the feedback path from the output y back to the inverting input
holds the gain resistor Rg, C2 and an antiparallel pair of Shockley diodes (each Is, k = 1/(n Vt) and a
leakage conductance Gp) in parallel, so that the pair carries 2 (Is sinh(k u) + Gp u) at u = y - x.
Both capacitors are discretised by the trapezoidal rule (companion conductance 2 fs C and a history
current). Per sample the node m follows from Kirchhoff's current law at m, and the feedback voltage u
from Kirchhoff's current law at the inverting input, whose current is strictly increasing in u: it is
solved by Brent's method (scipy.optimize.brentq) to the last bits of a double.

Arguments: SAMPLE_RATE GAIN_RESISTOR R C1 C2 IS K GP INPUT_FILE, where INPUT_FILE holds the input as
raw little-endian float64 values. Writes the output as one float64 array to standard output: a
little-endian int64 count followed by the values.
"""

import math
import struct
import sys

import numpy as np
from scipy.optimize import brentq


def main():
    rate, rg, r, c1, c2, saturation, k, gp = (float(a) for a in sys.argv[1:9])
    x = np.fromfile(sys.argv[9], dtype="<f8")
    g1 = 2.0 * rate * c1
    g2 = 2.0 * rate * c2
    vm = ic1 = 0.0   # C1: its voltage (node m) and history current
    u_prev = ic2 = 0.0  # C2: its voltage and history current
    y = np.empty_like(x)
    for n, xn in enumerate(x):
        # KCL at m: (x - vm)/R = g1 (vm - vm_prev) - ic1_prev.
        vm_new = (xn / r + g1 * vm + ic1) / (1.0 / r + g1)
        i_r = (xn - vm_new) / r

        def feedback(u):
            diodes = 2.0 * (saturation * math.sinh(k * u) + gp * u)
            return u / rg + (g2 * (u - u_prev) - ic2) + diodes - i_r

        u = brentq(feedback, -5.0, 5.0, xtol=1e-15, rtol=1e-15, maxiter=500)
        ic1 = g1 * (vm_new - vm) - ic1
        vm = vm_new
        ic2 = g2 * (u - u_prev) - ic2
        u_prev = u
        y[n] = xn + u
    sys.stdout.buffer.write(struct.pack("<q", len(y)))
    sys.stdout.buffer.write(y.astype("<f8").tobytes())


if __name__ == "__main__":
    main()

"""The transfer curve of the Vudave Duzeder's post-tone-stack cathode-follower stage as a natural cubic
spline on the knots -4.3 V to 17.5 V in steps of 0.1 V (219 knots).

The curve is known at a few points: its flat ends (knots 0 and 1 equal, knots 217 and 218 equal), the
interval starting at 0 V (value, slope and curvature), the interval starting at -4.3 V (curvature at
knot 1) and seventeen sampled values. The other knot values are filled by a monotone (PCHIP)
interpolation through every fixed value (scipy.interpolate.PchipInterpolator); then the fewest-change
correction of the filled knots (least squares, knots that are fixed stay fixed) makes the natural cubic
spline through all 219 knots meet the fixed curvatures at knots 1, 43 and 44, so the intervals at -4.3 V
and at 0 V come out as fixed. The spline's coefficients follow (scipy.interpolate.CubicSpline, natural
ends) in the normalised variable t = (x - knot) * 10.

Usage:
  cathode_follower_curve.py table   prints the C++ table rows (c0, c1, c2, c3 per knot, last row zero)
  cathode_follower_curve.py binary  writes the 219 x 4 coefficients as one float64 array (tests)
"""
import struct
import sys

import numpy as np
from scipy.interpolate import CubicSpline, PchipInterpolator

KNOTS = 219
FIRST = 43  # knot of 0 V
LOW_END = 316.84768512552336
HIGH_END = 18.365050401152583
# The interval from 0 V: c0 .. c3 in t.
AT_ZERO = (171.40713707742407, -4.509599884513503, -0.00541630059144564, 8.741727802499e-05)
# The interval from -4.3 V: c0 .. c3 in t (flat: c1 + c3 = 0).
AT_LOW_END = (LOW_END, 0.0256915830504814, 0.0, -0.0256915830504814)
# Sampled values (V in, V out): full precision where known, else three decimals.
SAMPLES = {
    -4.0: 315.17132844429807,
    -3.0: 291.385,
    -2.0: 257.9294828144487,
    -1.0: 215.876,
    1.0: 125.86435500369622,
    2.0: 92.6947291830722,
    3.0: 79.096,
    4.0: 69.30366697457725,
    5.0: 61.345,
    6.0: 54.566622083308786,
    8.0: 43.46703531358866,
    10.0: 34.85509205333087,
    12.0: 28.289456852132627,
    14.0: 23.466838935084763,
    16.0: 20.044848152564754,
}


def knot_of(x):
    return int(round(x * 10)) + FIRST


def fixed_values():
    fixed = {0: LOW_END, 1: LOW_END, KNOTS - 2: HIGH_END, KNOTS - 1: HIGH_END}
    fixed[FIRST] = AT_ZERO[0]
    fixed[FIRST + 1] = sum(AT_ZERO)
    for x, y in SAMPLES.items():
        fixed[knot_of(x)] = y
    return fixed


def curvatures(y):
    """Second derivatives (per t^2) of the natural spline through y at every knot."""
    return CubicSpline(np.arange(KNOTS, dtype=float), y, bc_type="natural")(np.arange(KNOTS), 2)


def knot_values():
    fixed = fixed_values()
    known = sorted(fixed)
    pchip = PchipInterpolator(np.array(known, dtype=float), np.array([fixed[k] for k in known]))
    y = pchip(np.arange(KNOTS, dtype=float))
    for k, v in fixed.items():
        y[k] = v
    # The curvatures the fixed intervals hold, and the linear map from the filled knots to them.
    targets = {1: 6.0 * AT_LOW_END[3], FIRST: 2.0 * AT_ZERO[2], FIRST + 1: 2.0 * AT_ZERO[2] + 6.0 * AT_ZERO[3]}
    free = [k for k in range(KNOTS) if k not in fixed]
    rows = list(targets)
    base = curvatures(y)
    columns = []
    for k in free:
        unit = np.zeros(KNOTS)
        unit[k] = 1.0
        columns.append(curvatures(unit)[rows])
    a = np.array(columns).T
    r = np.array([targets[k] - base[k] for k in rows])
    y[free] += np.linalg.lstsq(a, r, rcond=None)[0]
    return y


def coefficients():
    y = knot_values()
    spline = CubicSpline(np.arange(KNOTS, dtype=float), y, bc_type="natural")
    rows = np.zeros((KNOTS, 4))
    # CubicSpline holds c[3 - m] as the t^m coefficient of each interval.
    rows[: KNOTS - 1, 0] = spline.c[3]
    rows[: KNOTS - 1, 1] = spline.c[2]
    rows[: KNOTS - 1, 2] = spline.c[1]
    rows[: KNOTS - 1, 3] = spline.c[0]
    rows[: KNOTS - 1, 0] = y[: KNOTS - 1]
    return rows


def main():
    rows = coefficients()
    if len(sys.argv) > 1 and sys.argv[1] == "binary":
        flat = rows.reshape(-1)
        sys.stdout.buffer.write(struct.pack("<q", flat.size))
        sys.stdout.buffer.write(flat.astype("<f8").tobytes())
        return
    for row in rows:
        print("    {" + ", ".join(repr(float(v)) for v in row) + "},")


if __name__ == "__main__":
    main()

/*
 * Computes a second-order analog response from the source resistance and the selected channel,
 * then converts it to digital coefficients; construction and later parameter changes share one
 * method.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroInputFilter.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"

namespace Pyravin
{

DidurarivOvizudAvurazoroInputFilter::DidurarivOvizudAvurazoroInputFilter(double sourceResistanceOhms,
                                                                         float sampleRate)
    : ParametricIIRFilter<double, 2, 1>(sampleRate), sourceResistance(sourceResistanceOhms)
{
    onParameterValueChange();
}

void DidurarivOvizudAvurazoroInputFilter::onParameterValueChange() noexcept
{
    const bool lead = DidurarivOvizudAvurazoroTapers::twoPositions(parameters[0]) == 1;
    const double r = lead ? 500000.0 : 100000.0;
    const double ck = lead ? 1e-6 : 2.3e-5;
    // The series resistor in parallel with 220 kohm: 68750 ohm clean, about 152778 ohm lead.
    const double rp = r * 220000.0 / (r + 220000.0);
    const double rs = sourceResistance;

    analogA[0] = 2.443e11 + 1e6 * rp + 244300.0 * rs + rp * rs;
    analogA[1] = 19348.56 + 1.125e14 * ck + 8.58552 * rp + 0.60566856 * rs + 1.8e9 * ck * rp +
                 1.125e8 * ck * rs + 2.5098552e-4 * rp * rs + 1800.0 * ck * rp * rs;
    analogA[2] = 8.91e6 * ck + 14668.56 * ck * rp + 278.91 * ck * rs + 0.45098856 * ck * rp * rs;
    // analogA[0] equals this times (1 + rs / 1e6), so the DC gain does not depend on the channel:
    // 5000 ohm gives about 0.995.
    analogB[0] = 2.443e11 + 1e6 * rp;
    analogB[1] = 1.125e14 * ck + 0.58632 * rp + 1.8e9 * ck * rp;
    analogB[2] = 270.0 * ck * rp;
    updateDigitalCoefficients();
}

} // namespace Pyravin

#pragma once

#include "models/generation4/PowerAmpFilter.h"

namespace Pyravin
{

/**
    Linear model of the JCM800 power section: phase-inverter driver, the output valves as a
    transconductance RX into the primary (with their plate resistance RP across it), an
    ideal output transformer (n = 0.0338), the loudspeaker's impedance
    Zs = R1 + R2 || sL1 + R3 || sL2 || 1/(sC1) + R4 || sL3, the 100 kohm negative feedback
    and the presence control (22 kohm variable resistor with 0.1 uF from the feedback node to
    ground). Order 8: the loudspeaker's four reactances, the presence capacitor and the
    driver's three. The grid-drive tap gives V(grid drive)/V(source) with the loop closed;
    the speaker tap gives V(speaker)/V(grid drive). Parameter 0 is the presence position.
*/
class MarshallJCM800HotModV2PowerAmpReactive : public PowerAmpFilter<double, 8, 1>
{
public:
    MarshallJCM800HotModV2PowerAmpReactive(double sourceResistance, OutputTap::Value tap, float sampleRate);
    ~MarshallJCM800HotModV2PowerAmpReactive() override = default;

    void onParameterValueChange() noexcept override;
    using PowerAmpFilter<double, 8, 1>::onParameterValueChange;
};

} // namespace Pyravin

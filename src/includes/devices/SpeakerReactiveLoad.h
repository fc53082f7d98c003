#pragma once

namespace Pyravin
{

/**
    Component values of a loudspeaker's equivalent electrical network, in the order of
    a cabinet description's "Load" keys: resistances in ohms, C1 in farads, the
    inductances in henries. The cabinet stage measures it; the amplifiers' power-amp
    networks take it as their load.
*/
struct SpeakerReactiveLoad
{
    double R0, R1, R2, R3, R4, RP, RX;
    double C1;
    double L1, L2, L3;

    /** The load every amplifier starts with before a cabinet reports its own. */
    static constexpr SpeakerReactiveLoad defaultLoad() noexcept
    {
        return {32, 0.9425, 63.685, 8.84, 3.75, 14382, 0.0105, 4.4e-4, 4.875e-4, 0.00275, 0.003};
    }
};

} // namespace Pyravin

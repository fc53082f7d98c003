#pragma once

#include "models/generation4/vudave/VudaveDuzederVolumeTonestack.h"

namespace Pyravin
{

/** Channel 2's tone stack with the channel volume: 470000 ohm in series with the volume leg. */
class VudaveDuzederCh2Tonestack : public VudaveDuzederVolumeTonestack
{
public:
    VudaveDuzederCh2Tonestack(double sourceResistanceOhms, float sampleRate)
        : VudaveDuzederVolumeTonestack(sourceResistanceOhms, 470000.0, sampleRate)
    {
    }
};

} // namespace Pyravin

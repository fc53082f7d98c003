#pragma once

#include "models/generation4/vudave/VudaveDuzederVolumeTonestack.h"

namespace Pyravin
{

/** Channel 3's tone stack with the channel volume: 330000 ohm in series with the volume leg. */
class VudaveDuzederCh3Tonestack : public VudaveDuzederVolumeTonestack
{
public:
    VudaveDuzederCh3Tonestack(double sourceResistanceOhms, float sampleRate)
        : VudaveDuzederVolumeTonestack(sourceResistanceOhms, 330000.0, sampleRate)
    {
    }
};

} // namespace Pyravin

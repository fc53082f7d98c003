#pragma once

#include "cabinets/CabinetCatalogue.h"

#include <vector>

namespace Pyravin::Cabinets
{

/** A microphone placement in front of one speaker: offset from the cone's centre along +X (positive) or -X
    (negative), distance from the baffle and angle off the speaker's axis. */
struct MicrophonePlacement
{
    double offsetM = 0.0;
    double distanceM = 0.02;
    double offAxisDeg = 0.0;
};

/** Synthesises the impulse response of a miked loudspeaker in a closed 4x12 box, as minimum-phase filter
    sections driven by a unit impulse plus the early reflections of the enclosure:

    - the speaker: its mounted resonance (second-order high-pass), box body, two cone break-up peaks with the
      cancellation dip between them and a sixth-order roll-off above the break-up range; away from the dust
      cap, towards the surround, the cone radiates less of its break-up and the roll-off moves down;
    - the microphone: capsule low cut, proximity bass that falls with distance, presence peak, high-frequency
      limit, and the off-axis loss of highs;
    - reflections: the back panel behind the cone, the adjacent speakers of the cabinet and the floor, each a
      low-passed, delayed copy whose delay and level follow the path lengths at 343.1 m/s.

    The level is the caller's: the response of a given placement is not normalised. Deterministic: the same
    arguments always give the same samples. */
class CabinetSynthesiser
{
public:
    CabinetSynthesiser(const SpeakerModel& speaker, const MicrophoneModel& microphone,
                       const GridLayout& layout);

    std::vector<float> render(const MicrophonePlacement& placement) const;

    const GridLayout& getLayout() const noexcept { return layout; }

private:
    std::vector<double> renderDirect(const MicrophonePlacement& placement) const;

    SpeakerModel speaker;
    MicrophoneModel microphone;
    GridLayout layout;
};

} // namespace Pyravin::Cabinets

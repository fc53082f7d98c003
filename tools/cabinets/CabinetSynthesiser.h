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

/** Synthesises the impulse response of a miked loudspeaker in a closed 4x12 box as the sum of sound paths,
    each a minimum-phase filter cascade heard through the microphone at its angle of arrival:

    - the speaker: its mounted resonance, the box's thump and floor coupling, the low-mid warmth or scoop,
      the upper-mid hump, the notch and the presence peak of its voice, and the cone break-up as many narrow
      peaks and dips whose density grows with frequency, drawn for each speaker from its own seed; the box's
      standing waves couple to the cone by where it sits in the box; away from the dust cap, towards the
      surround, and off axis, the cone radiates less of its break-up and the roll-off moves down;
    - the microphone: capsule low cut, proximity bass that grows as the acoustic centre (the recessed dust
      cap) comes near, mid character, presence peak and the dip above it, high-frequency limit, and off its
      axis the polar pattern and the loss of highs;
    - reflections: the sound bounced between the microphone body and the cone, the back panel behind the
      cone, the adjacent speakers (each with its own break-up) and the floor, each delayed by its path length
      at 343.1 m/s and heard at its own angle.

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
    /** What the cone radiates towards the microphone: brightness 1 on the dust cap on axis, less towards
        the surround and off axis. */
    std::vector<double> radiate(double brightness, double across, std::uint32_t seed) const;
    /** The microphone's response to a signal arriving at the given angle off its axis from a source at the
        given distance. */
    std::vector<double> hear(std::vector<double> signal, double arrivalDeg, double sourceDistanceM) const;

    SpeakerModel speaker;
    MicrophoneModel microphone;
    GridLayout layout;
};

} // namespace Pyravin::Cabinets

#pragma once

#include "cabinets/CabinetCatalogue.h"
#include "cabinets/CabinetSynthesiser.h"

#include <string>
#include <vector>

namespace Pyravin::Cabinets
{

/** Builds a cabinet archive (".kvc"): the description "Config.json" with the grid counts ("IRs"), the
    speaker's electrical load ("Load") and the render settings ("Render"), and one mono 32-bit float WAV entry
    per grid cell, named "PZ_zz_Dkrr_Www.wav" (Z index at characters 3-4, direction letter at 7: 'C' for the
    centre, 'R' for +X, 'L' for -X, radius index at 8-9, W index at 12-13). The centre is written once per Z
    and W: it holds for every direction. */
class CabinetArchiveWriter
{
public:
    CabinetArchiveWriter(const SpeakerModel& speaker, const MicrophoneModel& microphone,
                         const GridLayout& layout = {});

    /** The cabinet's library name: model, " - ", microphone. */
    std::string getName() const;

    /** The archive's bytes; empty when it could not be built. */
    std::vector<unsigned char> build() const;

    /** The placement of a grid cell (angle index 0 towards +X, 1 towards -X). */
    MicrophonePlacement placementOf(int radiusIndex, int angleIndex, int zIndex, int wIndex) const;

    /** The response of a grid cell, scaled by the cabinet's level. */
    std::vector<float> renderCell(int radiusIndex, int angleIndex, int zIndex, int wIndex) const;

    static std::string entryName(int radiusIndex, int angleIndex, int zIndex, int wIndex);

    std::string configText() const;

private:
    SpeakerModel speaker;
    MicrophoneModel microphone;
    GridLayout layout;
    CabinetSynthesiser synthesiser;
    double level = 1.0;
};

/** Every cabinet of the catalogue with every microphone. */
std::vector<CabinetArchiveWriter> allCabinets();

} // namespace Pyravin::Cabinets

#pragma once

#include "cabinet/KavaroCabinetManager.h"
#include "engine/cabinet/CabinetStages.h"

/** The cabinet library of the cabinet archives: names, loading and loudspeaker loads from the cabinet
   manager. The impulse-response grids reach the built-in cabinets once they convolve; until then only the
   load is taken (the pass-through cabinets have no grid to take). */
class ManagedCabinetLibrary : public KavaroCabinetLibrary
{
public:
    explicit ManagedCabinetLibrary(KavaroCabinetManager& manager) : manager(manager) {}

    bool containsCabinet(const Pyravin::String& name) const override { return manager.containsCabinet(name); }
    int getCabinetIndex(const Pyravin::String& name) const override { return manager.getCabinetIndex(name); }
    Pyravin::Result loadCabinet(int index) override { return manager.loadCabinet(index); }
    Pyravin::SpeakerReactiveLoad getSpeakerLoad(int index) const override
    {
        const KavaroCabinet* cabinet = manager.getCabinet(index);
        return cabinet != nullptr ? cabinet->speakerLoad : getDefaultSpeakerLoad();
    }

private:
    KavaroCabinetManager& manager;
};

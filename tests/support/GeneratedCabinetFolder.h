#pragma once

#include "TempFolder.h"
#include "cabinets/CabinetArchiveWriter.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace PyravinTest
{

/** A temporary folder holding the archives ("<name>.kvc") of the named cabinets of the cabinet generator
    (tools/cabinets), as the cabinet library finds them in the product's cabinet folder. Needs the generator
    library (pyravin_cabinet_generator). */
class GeneratedCabinetFolder : public PyravinTest::TempFolder
{
public:
    explicit GeneratedCabinetFolder(const std::vector<std::string>& names)
    {
        for (const auto& cabinet : Pyravin::Cabinets::allCabinets())
            if (std::find(names.begin(), names.end(), cabinet.getName()) != names.end())
            {
                const auto bytes = cabinet.build();
                std::ofstream file(*this / (cabinet.getName() + ".kvc"), std::ios::binary);
                file.write(reinterpret_cast<const char*>(bytes.data()),
                           static_cast<std::streamsize>(bytes.size()));
                written += file.good() && !bytes.empty() ? 1 : 0;
            }
    }

    /** How many of the named cabinets were written (a name the generator lacks is skipped). */
    int written = 0;
};

/** The cabinet models of the factory preset. */
inline std::vector<std::string> factoryPresetCabinets()
{
    return {"4x12 Cali Rect V30 TL - Dyn 57", "4x12 Cali Rect V30 TL - Dyn 201"};
}

} // namespace PyravinTest

#pragma once

#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"

namespace Pyravin
{

/** The neutral handler, installed until the application supplies its own. */
class DummyProgramBackwardCompatibilityHandler : public ProgramBackwardCompatibilityHandler
{
public:
    explicit DummyProgramBackwardCompatibilityHandler(int32_t latestVersion = 0)
        : ProgramBackwardCompatibilityHandler(latestVersion)
    {
    }
};

} // namespace Pyravin

#pragma once

#include "pyravin_core/text/String.h"

namespace Pyravin
{

/** A custom event addressed to the application by name: its text says what is asked. */
struct Event
{
    String text;
};

} // namespace Pyravin

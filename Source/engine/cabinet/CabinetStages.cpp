/*
 * Answers each cabinet index with the default load unless a subclass overrides it.
 */
#include "engine/cabinet/CabinetStages.h"

Pyravin::SpeakerReactiveLoad KavaroCabinetLibrary::getSpeakerLoad(int) const
{
    return getDefaultSpeakerLoad();
}

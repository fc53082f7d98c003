/*
 * Chooses the banks folder anew on each call, so a set folder that appears or vanishes later
 * changes the answer.
 */
#include "pyravin_components/banks/AudioApplicationDescriptor.h"

namespace Pyravin
{

const File& AudioApplicationDescriptor::getProgramBanksFolder() const
{
    static const File fallbackFolder(String("${documents}/") + getVendor() + "/" + getName() + "/Banks");
    if (!programBanksFolder.isNull() && programBanksFolder.existsAsDirectory())
        return programBanksFolder;
    return fallbackFolder;
}

} // namespace Pyravin

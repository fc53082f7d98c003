/*
 * Hands out the process-wide account provider, built on first use, and reads the banks folder from
 * the program's properties.
 */
#include "services/KavaroApplicationServiceHost.h"

#include "engine/application/PluginProperties.h"

QuenloAccountProvider& KavaroApplicationServiceHost::getProcessAccountProvider()
{
    static NoAccountProvider provider;
    return provider;
}

Pyravin::File KavaroApplicationServiceHost::getProgramBanksFolder() const
{
    return PluginProperties::getInstance().getProgramBanksFolder();
}

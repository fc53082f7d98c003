#pragma once

#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/threads/Singleton.h"

/**
 * The product's descriptor: "QVN Veloria - Marrowind" 1.2.2 by Quorvane, 193 parameters, internal id "5",
 * and the product's folders below the user's documents folder (banks, manual, global MIDI bindings) and the
 * system-wide application-data folder (cabinet and resource archives). Each folder is built on first use and
 * kept; nothing is created on disk.
 */
class PluginProperties : public Pyravin::ApplicationDescriptor, public Pyravin::Singleton<PluginProperties>
{
public:
    static constexpr int numInputChannels = 2;
    static constexpr int numOutputChannels = 2;

    const Pyravin::String& getInternalId() const noexcept { return internalId; }
    const Pyravin::String& getInternalVersion() const noexcept { return internalVersion; }
    /** The product name, the vendor and the version text joined: "com.quorvane.qvnveloria-marrowind". */
    Pyravin::String getProductIdentifier() const;

    const Pyravin::File& getProgramBanksFolder() const;
    const Pyravin::File& getApplicationManualFile() const;
    const Pyravin::File& getCabinetFolder() const;
    Pyravin::String getCabinetExtension() const { return "kvc"; }
    const Pyravin::File& getBinaryResourcesFolder() const;
    Pyravin::String getBinaryResourcesExtension() const { return "rsc"; }
    const Pyravin::File& getGlobalMidiBindingsFile() const;
    Pyravin::String getGlobalMidiBindingsFileExtension() const { return "kvmb"; }

private:
    friend class Pyravin::Singleton<PluginProperties>;
    PluginProperties();

    Pyravin::String internalId = "5";
    Pyravin::String internalVersion = "1.2.2";
};

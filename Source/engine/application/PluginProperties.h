#pragma once

#include "pyravin_components/banks/AudioApplicationDescriptor.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/threads/Singleton.h"

/**
 * The product's descriptor: "QVN Veloria - Marrowind" 1.2.2 by Quorvane (id "QVNM", internal id "5"), two
 * inputs and two outputs in single precision, 193 parameters, and the product's folders below the user's
 * documents folder (banks, manual, global MIDI bindings) and the system-wide application-data folder (cabinet
 * and resource archives). Each folder is built on first use and kept; nothing is created on disk.
 */
class PluginProperties : public Pyravin::AudioApplicationDescriptor,
                         public Pyravin::Singleton<PluginProperties>
{
public:
    /** The documents folder followed by "/QVN/Veloria/Marrowind/Banks", whatever folder was set. */
    const Pyravin::File& getProgramBanksFolder() const override;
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
};

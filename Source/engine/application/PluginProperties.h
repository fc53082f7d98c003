#pragma once

#include "pyravin_components/banks/AudioApplicationDescriptor.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/threads/Singleton.h"

#include <vector>

/**
 * The product's descriptor: "QVN Veloria - Marrowind" 1.2.2 by Quorvane (id "QVNM", internal id "5"), two
 * inputs and two outputs in single precision, 193 parameters, and the product's folders below the user's
 * documents folder (banks, manual, global MIDI bindings) and the system-wide application-data folder (cabinet
 * and resource archives, and the manual as the build and an installation put it). Each folder is built on
 * first use and kept; nothing is created on disk.
 */
class PluginProperties : public Pyravin::AudioApplicationDescriptor,
                         public Pyravin::Singleton<PluginProperties>
{
public:
    /** The documents folder followed by "/QVN/Veloria/Marrowind/Banks", whatever folder was set. */
    const Pyravin::File& getProgramBanksFolder() const override;
    /** The user manual: the first of getApplicationManualLocations() that exists as a file, else the first
        (where an installer of the user's own puts it), whose absence the window reports. Looked up at each
        call, so that a manual put in place while the program runs is found. */
    Pyravin::File getApplicationManualFile() const;
    /** Where the manual is looked for, in this order: the documents folder followed by
        "/QVN/Veloria/Marrowind/Manual/QVN Veloria - Marrowind - User Manual.pdf"; the application-data folder
        (the build tree's or an installed prefix's "share", beside the program's own folder) followed by
        "/doc/marrowind/QVN Veloria - Marrowind - User Manual.pdf", where the build writes it and
        `cmake --install` installs it. */
    static std::vector<Pyravin::File> getApplicationManualLocations();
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

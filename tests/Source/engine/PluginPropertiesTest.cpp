#include "engine/application/PluginProperties.h"

#include <gtest/gtest.h>

#include <string>

using Pyravin::File;

// The product's descriptor as the rest of the program reads it: names, identifiers, version texts, channels
// and the folders below the documents and the system-wide application-data folders.
TEST(PluginProperties, TheProductsValues)
{
    const PluginProperties& properties = PluginProperties::getInstance();
    EXPECT_EQ(properties.getId(), 0x51564E4D) << "\"QVNM\", the first character in the top byte";
    EXPECT_EQ(properties.getName().toStdString(), "QVN Veloria - Marrowind");
    EXPECT_EQ(properties.getInternalName().toStdString(), "QVN Veloria - Marrowind");
    EXPECT_EQ(properties.getShortName().toStdString(), "QVN Veloria - Marrowind");
    EXPECT_EQ(properties.getDescription().toStdString(), "QVN Veloria - Marrowind");
    EXPECT_EQ(properties.getVendor().toStdString(), "Quorvane");
    EXPECT_EQ(properties.getVersion(), 1220);
    EXPECT_EQ(properties.getVersionAsString(false).toStdString(), "1.2.2");
    EXPECT_EQ(properties.getVersionAsString(true).toStdString(), "1.2.2.0");
    EXPECT_EQ(properties.getProductIdentifier().toStdString(), "com.quorvane.qvnveloria-marrowind");
    EXPECT_EQ(properties.getFullProductDescriptor().toStdString(), "QVN Veloria - Marrowind v1.2.2 x86_64");
    EXPECT_EQ(properties.getInternalId().toStdString(), "5");
    EXPECT_EQ(properties.getInternalVersion().toStdString(), "1.2.2");
    EXPECT_EQ(properties.getNumInputChannels(), 2);
    EXPECT_EQ(properties.getNumOutputChannels(), 2);
    EXPECT_FALSE(properties.isDoublePrecision());
    EXPECT_EQ(properties.getNumParameters(), 193);
    EXPECT_EQ(properties.getProgramBanksExtension().toStdString(), "json");

    const std::string documents =
        File::getSpecialLocation(File::SpecialLocation::documents).getFullPath().toStdString();
    const std::string common =
        File::getSpecialLocation(File::SpecialLocation::commonApplicationData).getFullPath().toStdString();
    struct Case
    {
        const File& file;
        const std::string& base;
        const char* path;
    };
    for (const Case& c :
         {Case{properties.getProgramBanksFolder(), documents, "/QVN/Veloria/Marrowind/Banks"},
          Case{properties.getApplicationManualFile(), documents,
               "/QVN/Veloria/Marrowind/Manual/QVN Veloria - Marrowind - User Manual.pdf"},
          Case{properties.getGlobalMidiBindingsFile(), documents,
               "/QVN/Veloria/Marrowind/GlobalMidiBindings.kvmb"},
          Case{properties.getCabinetFolder(), common, "/QVN/Veloria/Marrowind/Resources/Cabinet"},
          Case{properties.getBinaryResourcesFolder(), common, "/QVN/Veloria/Marrowind/Resources"}})
        EXPECT_EQ(c.file.getFullPath().toStdString(), c.base + c.path);
    EXPECT_EQ(properties.getCabinetExtension().toStdString(), "kvc");
    EXPECT_EQ(properties.getBinaryResourcesExtension().toStdString(), "rsc");
    EXPECT_EQ(properties.getGlobalMidiBindingsFileExtension().toStdString(), "kvmb");
    EXPECT_EQ(&properties.getCabinetFolder(), &PluginProperties::getInstance().getCabinetFolder())
        << "built once";
}

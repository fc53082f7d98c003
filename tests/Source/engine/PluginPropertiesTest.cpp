/*
 * Checks the product's fixed values and the lookup of its manual. The fixed values are compared
 * with literals, the folders with paths put together from the special locations. The manual tests
 * steer those locations through two environment variables, set for the length of a test by a small
 * guard class, and place or remove files there before asking again.
 */
#include "engine/application/PluginProperties.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
    // The digits of 1220 are the four parts of the long version text, 1.2.2.0.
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

    // The base folders are asked from the same function the properties build on, so the checks
    // hold whatever the user's home is; only the part below them is fixed.
    const std::string documents =
        File::getSpecialLocation(File::SpecialLocation::documents).getFullPath().toStdString();
    const std::string common =
        File::getSpecialLocation(File::SpecialLocation::commonApplicationData).getFullPath().toStdString();
    struct Case
    {
        File file;
        // A reference to one of the two strings above, which outlive the loop.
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
    // Equal addresses on two calls mean that the getter returns a stored object, so a reference to
    // it does not end with the statement.
    EXPECT_EQ(&properties.getCabinetFolder(), &PluginProperties::getInstance().getCabinetFolder())
        << "built once";
}

namespace
{
/** Sets an environment variable for the life of the object and restores its earlier value after. */
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : name(name)
    {
        // The earlier value is copied before setenv runs, since the pointer getenv returns may not
        // survive a change of the environment.
        if (const char* earlier = std::getenv(name))
            previous = earlier;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        // A variable that was set but empty still has a value here and is set to empty again; only
        // one that did not exist is removed.
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }
    // A copy would restore the variable a second time, at the end of its own life.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used
    // below do.
    const char* name;
    std::optional<std::string> previous;
};
} // namespace

// "?" opens the manual where an installer of the user's own put it (the documents folder) and, failing that,
// where the program finds its other data: the build tree's "share" folder, where the build writes it, and an
// installed prefix's "share/doc/marrowind", where `cmake --install` puts it. With none present the answer is
// the documents folder's path, which the window reports as missing.
TEST(ManualLookupFaults, TheManualIsFoundInTheDocumentsOrTheApplicationDataFolder)
{
    // Declared before the variables, the folders are destroyed after them: the environment is back
    // to its earlier state before the folders it pointed to go away.
    const PyravinTest::TempFolder documents;
    const PyravinTest::TempFolder share;
    const ScopedVariable documentsVariable("PYRAVIN_DOCUMENTS_DIR", documents.path().string());
    const ScopedVariable shareVariable("PYRAVIN_COMMON_DATA_DIR", share.path().string());
    const std::string name = "QVN Veloria - Marrowind - User Manual.pdf";
    const auto inDocuments = documents.path() / "QVN/Veloria/Marrowind/Manual" / name;
    const auto inShare = share.path() / "doc/marrowind" / name;

    // The order of this list is the order of preference, the documents folder first.
    const std::vector<File> locations = PluginProperties::getApplicationManualLocations();
    ASSERT_EQ(locations.size(), 2u);
    EXPECT_EQ(locations[0].getFullPath().toStdString(), inDocuments.string());
    EXPECT_EQ(locations[1].getFullPath().toStdString(), inShare.string());

    struct Case
    {
        bool documents;
        bool share;
        std::filesystem::path expected;
    };
    // The four combinations of the two places. With both files present the documents folder wins;
    // with neither, its path is still the answer.
    for (const Case& c : {Case{false, false, inDocuments}, Case{true, false, inDocuments},
                          Case{false, true, inShare}, Case{true, true, inDocuments}})
    {
        for (const auto& [present, path] : {std::pair{c.documents, inDocuments}, std::pair{c.share, inShare}})
        {
            // Each case starts by removing what the one before left. The error_code overload
            // reports a failure without throwing.
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            if (present)
            {
                std::filesystem::create_directories(path.parent_path());
                // The temporary stream closes at the end of the statement, so the file is written
                // out before the lookup.
                std::ofstream(path) << "%PDF-1.4\n";
            }
        }
        // The one shared instance is asked each time, so an answer kept from an earlier case would
        // fail here: the third case expects the share folder right after the second found the
        // documents one.
        EXPECT_EQ(PluginProperties::getInstance().getApplicationManualFile().getFullPath().toStdString(),
                  c.expected.string())
            << "in the documents folder: " << c.documents << ", in share/doc/marrowind: " << c.share;
    }

    // A folder of the manual's name is no manual.
    std::filesystem::remove(inDocuments);
    // The last case left both files in place. The one in the documents folder has to go before a
    // directory can take its path.
    std::filesystem::remove(inShare);
    std::filesystem::create_directories(inDocuments);
    std::filesystem::create_directories(inShare.parent_path());
    std::ofstream(inShare) << "%PDF-1.4\n";
    // The directory in the preferred place is passed over, and the regular file in the second
    // place is the answer.
    EXPECT_EQ(PluginProperties::getInstance().getApplicationManualFile().getFullPath().toStdString(),
              inShare.string());
}

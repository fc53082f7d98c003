/*
 * Checks the descriptor that holds an application's identity, and the audio variant that adds
 * channels, precision and a banks folder. A version is kept as one integer and rendered as dotted
 * text, while the full product descriptor and the product identifier are derived from other fields
 * and rebuilt by the setters of those fields. The tests therefore look both at what a setter
 * updates and at what it must leave alone.
 */
#include "pyravin_components/banks/AudioApplicationDescriptor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using Pyravin::ApplicationDescriptor;
using Pyravin::AudioApplicationDescriptor;
using Pyravin::String;

namespace
{
// Turns the library string into a std::string, so that comparisons with literals go by content and
// failures print readable text.
std::string text(const String& s)
{
    return s.toStdString();
}
} // namespace

// Version integer to texts: thousands, hundreds, tens and units; the first number has no upper bound.
TEST(ApplicationDescriptor, VersionTexts)
{
    struct Case
    {
        int version;
        const char* three;
        const char* four;
    };
    for (const Case& c :
         {Case{1220, "1.2.2", "1.2.2.0"}, Case{100, "0.1.0", "0.1.0.0"}, Case{7, "0.0.0", "0.0.0.7"},
          Case{12345, "12.3.4", "12.3.4.5"}, Case{0, "0.0.0", "0.0.0.0"}})
    {
        ApplicationDescriptor descriptor;
        descriptor.setVersion(c.version);
        EXPECT_EQ(descriptor.getVersion(), c.version);
        EXPECT_EQ(text(descriptor.getVersionAsString(false)), c.three) << c.version;
        EXPECT_EQ(text(descriptor.getVersionAsString(true)), c.four) << c.version;
    }
}

// Text to version integer: tokens weighted 1000, 100, 10, 1, then 0; a non-number counts 0; carries.
TEST(ApplicationDescriptor, VersionFromText)
{
    struct Case
    {
        const char* text;
        int version;
        const char* three;
    };
    // "1.10.0" gives 1000 + 10 * 100 + 0 = 2000 and so reads back as "2.0.0": a part above 9 does
    // not survive the round trip. In "1.x.3" the middle token adds nothing, giving 1000 + 30 =
    // 1030, and a fifth token leaves 1234 unchanged.
    for (const Case& c : {Case{"1.2.2", 1220, "1.2.2"}, Case{"1.2", 1200, "1.2.0"}, Case{"2", 2000, "2.0.0"},
                          Case{"1.2.3.4", 1234, "1.2.3"}, Case{"1.2.3.4.5", 1234, "1.2.3"},
                          Case{"1.x.3", 1030, "1.0.3"}, Case{"1.10.0", 2000, "2.0.0"}, Case{"", 0, "0.0.0"}})
    {
        ApplicationDescriptor descriptor;
        descriptor.setVersionFromString(c.text);
        EXPECT_EQ(descriptor.getVersion(), c.version) << c.text;
        EXPECT_EQ(text(descriptor.getVersionAsString(false)), c.three) << c.text;
    }
}

// The constructed defaults lack the architecture in the full descriptor; the setters keep the derived
// texts in step, each only with its own.
TEST(ApplicationDescriptor, DefaultsAndDerivedTexts)
{
    ApplicationDescriptor descriptor;
    EXPECT_EQ(descriptor.getId(), 0);
    EXPECT_EQ(descriptor.getNumParameters(), 0);
    EXPECT_EQ(text(descriptor.getName()), "My Application");
    EXPECT_EQ(text(descriptor.getDescription()), "My Application Description");
    EXPECT_EQ(text(descriptor.getFullProductDescriptor()), "My Application v0.1.0");
    // The default identifier is what the rule gives for the default vendor and name.
    EXPECT_EQ(
        text(descriptor.getProductIdentifier()),
        text(
            (String("com.") + descriptor.getVendor() + ".My Application").replaceAll(" ", "").toLowerCase()));
    EXPECT_FALSE(descriptor.getSite().isNullOrEmpty());
    EXPECT_FALSE(descriptor.getEmail().isNullOrEmpty());
    EXPECT_EQ(text(descriptor.getInternalId()), "0");
    EXPECT_EQ(text(descriptor.getInternalVersion()), "0.0.0");
    EXPECT_TRUE(descriptor.getInformations().isNull());

    // Setting the name rebuilds the full descriptor, and from here on it ends with the
    // architecture. The expected text assumes an x86_64 target.
    descriptor.setName("QVN Veloria - Marrowind");
    EXPECT_EQ(text(descriptor.getFullProductDescriptor()), "QVN Veloria - Marrowind v0.1.0 x86_64");
    // Taken before the vendor changes, to prove that setVendor rebuilds the identifier without
    // altering this text.
    const std::string beforeVendor = text(descriptor.getFullProductDescriptor());
    descriptor.setVendor("Quorvane");
    // Only spaces are removed, so "QVN Veloria - Marrowind" keeps its hyphen and becomes
    // "qvnveloria-marrowind".
    EXPECT_EQ(text(descriptor.getProductIdentifier()), "com.quorvane.qvnveloria-marrowind");
    EXPECT_EQ(text(descriptor.getFullProductDescriptor()), beforeVendor) << "the vendor is not part of it";
    // The version setter also refreshes the full descriptor, which uses the three-part form of
    // 1220.
    descriptor.setVersionFromString("1.2.2");
    EXPECT_EQ(text(descriptor.getFullProductDescriptor()), "QVN Veloria - Marrowind v1.2.2 x86_64");

    // Plain setters change their field only.
    descriptor.setSite("https://example.org");
    descriptor.setEmail("someone@example.org");
    descriptor.setDescription("An amplifier");
    descriptor.setInformations("Notes");
    descriptor.setInternalId("5");
    descriptor.setInternalVersion("1.2.2");
    descriptor.setId(42);
    descriptor.setNumParameters(193);
    EXPECT_EQ(text(descriptor.getSite()), "https://example.org");
    EXPECT_EQ(text(descriptor.getEmail()), "someone@example.org");
    EXPECT_EQ(text(descriptor.getDescription()), "An amplifier");
    EXPECT_EQ(text(descriptor.getInformations()), "Notes");
    EXPECT_EQ(text(descriptor.getInternalId()), "5");
    EXPECT_EQ(text(descriptor.getInternalVersion()), "1.2.2");
    EXPECT_EQ(descriptor.getId(), 42);
    EXPECT_EQ(descriptor.getNumParameters(), 193);
    // Repeated after the plain setters to show that none of them, the site and the ids included,
    // disturbs the derived identifier.
    EXPECT_EQ(text(descriptor.getProductIdentifier()), "com.quorvane.qvnveloria-marrowind");
}

TEST(ApplicationDescriptor, InternalAndShortNamesFallBackToTheName)
{
    ApplicationDescriptor descriptor;
    descriptor.setName("Product");
    EXPECT_EQ(text(descriptor.getInternalName()), "Product");
    EXPECT_EQ(text(descriptor.getShortName()), "Product");
    // An empty text counts as not set, so both getters go on answering with the name instead of
    // returning an empty string.
    descriptor.setInternalName("");
    descriptor.setShortName("");
    EXPECT_EQ(text(descriptor.getInternalName()), "Product");
    EXPECT_EQ(text(descriptor.getShortName()), "Product");
    descriptor.setInternalName("Inner");
    descriptor.setShortName("Prod");
    EXPECT_EQ(text(descriptor.getInternalName()), "Inner");
    EXPECT_EQ(text(descriptor.getShortName()), "Prod");
}

// Equality looks at the id and the name alone; a null name equals nothing, not even itself.
TEST(ApplicationDescriptor, EqualityByIdAndName)
{
    // Both start with the same default id, so giving them the same name is enough to make them
    // equal despite the differing vendor and version.
    ApplicationDescriptor a, b;
    a.setName("Same");
    b.setName("Same");
    b.setVendor("Other");
    b.setVersion(9999);
    EXPECT_TRUE(a == b);
    b.setId(1);
    EXPECT_FALSE(a == b);
    // Comparing the object with itself rules out any other difference: the null name alone makes
    // the result false.
    ApplicationDescriptor unnamed;
    unnamed.setName(String());
    EXPECT_FALSE(unnamed == unnamed);
}

// The banks folder answers the set folder only while it exists as a directory, else the fallback below the
// documents folder built from the first caller's vendor and name.
TEST(AudioApplicationDescriptor, ChannelsPrecisionAndBanksFolder)
{
    AudioApplicationDescriptor descriptor;
    EXPECT_EQ(descriptor.getNumInputChannels(), 2);
    EXPECT_EQ(descriptor.getNumOutputChannels(), 2);
    EXPECT_FALSE(descriptor.isDoublePrecision());
    EXPECT_EQ(text(descriptor.getProgramBanksExtension()), "json");
    descriptor.setNumInputChannels(1);
    descriptor.setNumOutputChannels(4);
    descriptor.setDoublePrecision(true);
    descriptor.setProgramBanksExtension("bank");
    EXPECT_EQ(descriptor.getNumInputChannels(), 1);
    EXPECT_EQ(descriptor.getNumOutputChannels(), 4);
    EXPECT_TRUE(descriptor.isDoublePrecision());
    EXPECT_EQ(text(descriptor.getProgramBanksExtension()), "bank");

    // Read before any folder is set, and kept as the reference for the last check, where the same
    // path must come back.
    const std::string fallback = text(descriptor.getProgramBanksFolder().getFullPath());
    const std::string documents =
        text(Pyravin::File::getSpecialLocation(Pyravin::File::SpecialLocation::documents).getFullPath());
    // rfind with position 0 can match only at the start, so this is a prefix test: the fallback
    // must lie below the documents folder.
    EXPECT_EQ(fallback.rfind(documents, 0), 0u) << fallback;
    // "/Banks" is six characters long, hence the 6.
    EXPECT_EQ(fallback.substr(fallback.size() - 6), "/Banks");

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "descriptor-banks-folder";
    // The directory has to exist before the getter is called, otherwise the fallback would be
    // returned. A directory left from an earlier run is no error here.
    std::filesystem::create_directories(folder);
    descriptor.setProgramBanksFolder(Pyravin::File(String(folder.string())));
    EXPECT_EQ(text(descriptor.getProgramBanksFolder().getFullPath()), folder.string());
    // The descriptor still has this folder set when it is deleted. The next call returns the
    // fallback, so existence is checked on each request and not just when the folder is set.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(text(descriptor.getProgramBanksFolder().getFullPath()), fallback)
        << "a deleted folder gives way";
}

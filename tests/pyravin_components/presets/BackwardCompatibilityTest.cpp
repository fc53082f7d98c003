/*
 * Checks how programs and banks stored at one version are brought to another, with every Kavaro
 * handler here built for version 1220. Input comes from programAt, which makes a program at a
 * chosen version, or from JSON text read through ProgramBank::fromJSON. The handler then changes
 * the object in place, and the tests read it back through getters or by serializing it. Older data
 * moves up to 1220, while data at 1220 or above keeps its version. Loading and upgrading are
 * separate steps, so a freshly loaded bank still reports the version in its text.
 */
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/compatibility/DummyProgramBackwardCompatibilityHandler.h"
#include "pyravin_components/compatibility/KavaroBackwardCompatibilityHandler.h"

#include "BankFixtures.h"

#include <gtest/gtest.h>

using namespace Pyravin;
using namespace BankFixtures;

namespace
{
// The result differs from its prototype in one value: parameter 1 is 0.8 while its default is
// still 0.5. That makes it count as modified, and an upgrade shows itself by moving the default to
// 0.8.
Program programAt(int32_t version, bool readOnly = false)
{
    Program p = Program::buildFromPrototype(String("Old"), prototype());
    // The fixture prototype registers no "Cab1Model", so the entry is added here for the cabinet
    // test to fill.
    p.registerMetadata(String("Cab1Model"), Variant());
    p.setBankReference(String("Bank"), version);
    p.setParameterValue(1, 0.8f);
    p.setReadOnly(readOnly);
    return p;
}

// Slot object with a second member besides the model, so a comparison of the whole text also shows
// that a rename leaves "Name" as it was. The model is pasted in unescaped and must not contain
// quotes or backslashes.
Variant slot(const char* model)
{
    return parse(std::string("{ \"Model\" : \"") + model + "\", \"Name\" : \"x\" }");
}
} // namespace

// Covers the three relations to the handler's version: equal (1220), older (1210) and newer
// (1300). All three report success, so success does not mean that something was changed.
TEST(BackwardCompatibility, ProgramsAreBroughtUpToTheLatestVersion)
{
    KavaroBackwardCompatibilityHandler handler(1220);

    Program latest = programAt(1220);
    ASSERT_TRUE(latest.isModified());
    EXPECT_TRUE(handler.updateProgramToLatestVersion(latest).success);
    EXPECT_TRUE(latest.isModified()) << "a program at the latest version is left untouched";
    // Still the prototype's 0.5: with no upgrade to do, the current 0.8 has not been taken over as
    // the default.
    EXPECT_FLOAT_EQ(latest.getParameterDefaultValue(1), 0.5f);

    // An upgrade goes through on a read-only program and leaves the flag set. The current value
    // 0.8 becomes the default, which is why the program no longer counts as modified.
    Program readOnly = programAt(1210, true);
    readOnly.setMetadataValue(String("Stompbox 1"), slot("Boss GE7"));
    EXPECT_TRUE(handler.updateProgramToLatestVersion(readOnly).success);
    EXPECT_EQ(readOnly.getBankVersion(), 1220);
    EXPECT_TRUE(readOnly.isReadOnly());
    EXPECT_FALSE(readOnly.isModified());
    EXPECT_FLOAT_EQ(readOnly.getParameterDefaultValue(1), 0.8f);
    EXPECT_EQ(serialize(readOnly.getMetadataValue(String("Stompbox 1"))), serialize(slot("Boss GE7")))
        << "models are renamed only in presets from before 0.5.0";

    Program newer = programAt(1300);
    EXPECT_TRUE(handler.updateProgramToLatestVersion(newer).success);
    EXPECT_EQ(newer.getBankVersion(), 1300) << "a newer program is not downgraded";
}

TEST(BackwardCompatibility, OldCatalogueNamesAreRenamedInTheSlots)
{
    KavaroBackwardCompatibilityHandler handler(1220);
    // Each pair is the old name and the name expected after an upgrade from a version below 500.
    // Two old names may lead to the same new one, the lower-case "boss ge7" shows that the match
    // is case-sensitive, and an unknown name stays.
    const char* renames[][2] = {
        {"Boss GE7", "Divu Vu R7"},
        {"Airis Effects Liverkick", "Vezidozu Vovizeviz"},
        {"Maxon Dado", "Zuv Edode Vuviri"},
        {"Vudave Duzeder", "Dodud-Oridud"},
        {"Marshall JCM800 Hot Mod V2", "Vere Ruzirir"},
        {"Mean Bastard", "Vere Ruzirir"},
        {"boss ge7", "boss ge7"},
        {"Something Else", "Something Else"},
    };
    for (const auto& rename : renames)
    {
        // 499 is the last version whose names are renamed and 500 the first whose names are kept;
        // 0 stands for the far end of the old range.
        for (const int32_t version : {0, 499, 500})
        {
            Program p = programAt(version);
            p.setMetadataValue(String("Stompbox 1"), slot(rename[0]));
            handler.updateProgramToLatestVersion(p);
            const char* expected = version <= 499 ? rename[1] : rename[0];
            EXPECT_EQ(serialize(p.getMetadataValue(String("Stompbox 1"))), serialize(slot(expected)))
                << rename[0] << " at " << version;
            // The version reaches 1220 even when no name was changed, as for "Something Else" or
            // for any name at 500.
            EXPECT_EQ(p.getBankVersion(), 1220);
        }
    }

    // The bare string equals a name that would be renamed inside a slot object, so it is the shape
    // of the value that keeps it unchanged.
    Program odd = programAt(0);
    odd.setMetadataValue(String("Stompbox 1"), Variant("Boss GE7")); // not an object: unchanged
    handler.updateProgramToLatestVersion(odd);
    EXPECT_TRUE(odd.getMetadataValue(String("Stompbox 1")) == Variant("Boss GE7"));
}

TEST(BackwardCompatibility, CabinetNamesAreTidied)
{
    // The conversion leaves one space on each side of a dash. A string without a separator, a null
    // and a number come back as they were, so callers can pass whatever the entry holds.
    KavaroBackwardCompatibilityHandler handler(1220);
    EXPECT_TRUE(handler.convertCabinetMetadata(Variant("4x12 Cali Rect V30 TL  -   SM57")) ==
                Variant("4x12 Cali Rect V30 TL - SM57"));
    EXPECT_TRUE(handler.convertCabinetMetadata(Variant("No separator")) == Variant("No separator"));
    EXPECT_TRUE(handler.convertCabinetMetadata(Variant()).isNull());
    EXPECT_TRUE(handler.convertCabinetMetadata(Variant(3)) == Variant(3));

    // The same tidying reached through a program upgrade: the outer spaces go as well, and both
    // dashes are handled, giving "A - B - C".
    Program p = programAt(100);
    p.setMetadataValue(String("Cab1Model"), Variant(" A  -  B - C "));
    handler.updateProgramToLatestVersion(p);
    EXPECT_TRUE(p.getMetadataValue(String("Cab1Model")) == Variant("A - B - C"));
}

TEST(BackwardCompatibility, BanksAreUpgradedButNeverDowngraded)
{
    KavaroBackwardCompatibilityHandler handler(1220);
    // A version 1210 bank file, as an older version wrote it.
    const std::string old =
        bankText("[ " + programText("A", 0.25, 1210) + ", " + programText("B", 0.25, 1210) + ", " +
                     programText("C", 0.25, 1210) + " ]",
                 "2", "QVN Veloria - Marrowind", 1210);
    // The constructor's name "Default" differs from the "Test" in the text, so the bank name
    // checked in the programs below can only come from the loaded file.
    ProgramBank bank(String("Default"), prototype(), &descriptor());
    ASSERT_TRUE(bank.fromJSON(parse(old), &handler).success);
    // Set before the upgrade, to show that a read-only bank is upgraded too and is still read-only
    // afterwards.
    bank.setReadOnly(true);
    EXPECT_EQ(bank.getVersion(), 1210);
    EXPECT_TRUE(handler.updateProgramBankToLatestVersion(bank).success);
    EXPECT_EQ(bank.getVersion(), 1220);
    EXPECT_TRUE(bank.isReadOnly());
    // The upgrade has to reach the programs as well as the bank. Their default for parameter 1 is
    // the 0.25 of the file, not the prototype's 0.5.
    for (int i = 0; i < bank.size(); ++i)
    {
        EXPECT_EQ(bank[i].getBankVersion(), 1220);
        EXPECT_EQ(bank[i].getBankName().toStdString(), "Test");
        EXPECT_FLOAT_EQ(bank[i].getParameterDefaultValue(1), 0.25f);
    }

    // 1220 has nothing to upgrade and 1300 is newer than the handler; in both cases the bank and
    // its program keep their version.
    for (const int32_t version : {1220, 1300})
    {
        ProgramBank kept(String("Default"), prototype(), &descriptor());
        ASSERT_TRUE(kept.fromJSON(parse(bankText("[ " + programText("A", 0.25, version) + " ]", "0",
                                                 "QVN Veloria - Marrowind", version)),
                                  &handler)
                        .success);
        handler.updateProgramBankToLatestVersion(kept);
        EXPECT_EQ(kept.getVersion(), version);
        EXPECT_EQ(kept[0].getBankVersion(), version);
    }

    DummyProgramBackwardCompatibilityHandler dummy;
    ProgramBank untouched(String("Default"), prototype(), &descriptor());
    // The lambda is called on the spot, so the text is taken before the handler runs and can be
    // const.
    const std::string before = [&]
    {
        Variant v{NamedVariantSet()};
        untouched.toJSON(v);
        return serialize(v);
    }();
    // The dummy handler must change nothing that is written, so the whole serialized bank is
    // compared instead of single fields.
    dummy.updateProgramBankToLatestVersion(untouched);
    Variant after{NamedVariantSet()};
    untouched.toJSON(after);
    EXPECT_EQ(serialize(after), before);
}

TEST(BackwardCompatibility, MetadataOfANewerVersionSurvivesASave)
{
    KavaroBackwardCompatibilityHandler handler(1220);
    // "Looper" is not among the metadata entries of the prototype. It has to come through loading
    // and writing all the same, or saving a newer program here would lose it.
    const std::string program =
        "{ \"Name\" : \"A\", \"Attributes\" : { \"Version\" : 1300 }, \"Parameters\" : [ ], \"Metadata\" : { "
        "\"Stompbox 1\" : null, \"Looper\" : { \"Length\" : 4 } } }";
    ProgramBank bank(String("Default"), prototype(), &descriptor());
    ASSERT_TRUE(
        bank.fromJSON(parse(bankText("[ " + program + " ]", "0", "QVN Veloria - Marrowind", 1300)), &handler)
            .success);
    Variant json{NamedVariantSet()};
    bank[0].toJSON(json);
    EXPECT_EQ(serialize(json.objectValue().get(String("Metadata")).objectValue().get(String("Looper"))),
              "{ \"Length\" : 4 }");
}

// An older bank brought up to date writes every program up to date, those never asked for included.
TEST(BackwardCompatibility, ProgramsNotYetBuiltAreWrittenUpToDate)
{
    KavaroBackwardCompatibilityHandler handler(1220);
    // These programs carry no "Attributes" and so no version of their own. The rename therefore
    // has to follow from the bank's version, 400, which is below 500.
    const auto old = [](const char* name)
    {
        return std::string("{ \"Name\" : \"") + name +
               "\", \"Parameters\" : [ ], \"Metadata\" : { \"Stompbox 1\" : { \"Model\" : \"Boss GE7\" } } }";
    };
    ProgramBank bank(String("Default"), prototype(), &descriptor());
    ASSERT_TRUE(bank.fromJSON(parse(bankText("[ " + old("A") + ", " + old("B") + " ]", "0",
                                             "QVN Veloria - Marrowind", 400)),
                              &handler)
                    .success);
    handler.updateProgramBankToLatestVersion(bank);
    Variant json{NamedVariantSet()};
    bank.toJSON(json);
    // The written JSON is examined before bank[1] is used below. Asking for a program first would
    // defeat the test, which is about programs nobody has asked for.
    for (const Variant& program : json.objectValue().get(String("Programs")).arrayValue())
    {
        const NamedVariantSet& members = program.objectValue();
        EXPECT_EQ(serialize(members.get(String("Metadata")).objectValue().get(String("Stompbox 1"))),
                  "{ \"Model\" : \"Divu Vu R7\" }");
        // The version is written as 1220 although the program's text had none.
        EXPECT_EQ(members.get(String("Attributes")).objectValue().get(String("Version")).intValue(), 1220);
    }
    // A program first asked for after the upgrade shows the same rename as the written text.
    EXPECT_EQ(serialize(bank[1].getMetadataValue(String("Stompbox 1"))), "{ \"Model\" : \"Divu Vu R7\" }");
}

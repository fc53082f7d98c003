/*
 * Pins down which bank names are accepted and the exact message for each refusal. Table entries
 * are turned into String values with an explicit length and passed to BankFiles::getFile, or to
 * checkName where no file is needed. Two limits apply side by side, 200 characters and 236 bytes,
 * and a refusal names the one it applied. An accepted name gives a file directly inside the
 * folder, and a refused one leaves the File null.
 */
#include "pyravin_components/banks/BankFiles.h"

#include "TextRepeat.h"

#include <gtest/gtest.h>

#include <string>

using namespace Pyravin;

TEST(BankFiles, NamesThatCouldLeaveTheBanksFolderAreRefused)
{
    const File folder(String("/home/user/Documents/QVN/Veloria/Marrowind/Banks"));
    struct Case
    {
        std::string name;
        const char* message; // null: accepted
    };
    // Where a name breaks several rules, the message shows which is applied first: "../x" also
    // contains a slash but is refused for its leading dot. The last entry has only 79 characters,
    // well under 200, but at three bytes each they take 237, one more than allowed.
    const Case cases[] = {
        {"Factory", nullptr},
        {"My bank (2) - clean..crunch", nullptr},
        {"Élan ünïcode", nullptr},
        {std::string(200, 'b'), nullptr},
        {"", "A bank name cannot be empty."},
        {"../x", "A bank name cannot start with \".\"."},
        {"..", "A bank name cannot start with \".\"."},
        {".hidden", "A bank name cannot start with \".\"."},
        {"~root", "A bank name cannot start with \"~\"."},
        {"/etc/passwd", "A bank name cannot contain \"/\" or \"\\\"."},
        {"a/../../x", "A bank name cannot contain \"/\" or \"\\\"."},
        {"a\\b", "A bank name cannot contain \"/\" or \"\\\"."},
        {"tab\there", "A bank name cannot contain control characters."},
        {"line\nbreak", "A bank name cannot contain control characters."},
        {"delete\x7F", "A bank name cannot contain control characters."},
        {std::string("nul\0/x", 6), "A bank name cannot contain control characters."},
        {std::string(201, 'b'), "A bank name cannot be longer than 200 characters."},
        {repeat("\xC3\xA9", 118), nullptr}, // 118 characters in 236 bytes
        {repeat("\xE2\x82\xAC", 79),
         "A bank name cannot take more than 236 bytes as a file name; this one "
         "takes 237 (a letter such as \"\xC3\x9C\" takes 2 bytes, some characters 3 "
         "or 4)."},
    };
    for (const Case& c : cases)
    {
        // The length is passed so that the name with an embedded zero byte arrives with all 6
        // bytes; read as a C string it would end after "nul" and be accepted.
        const String name = String::parseRawData(c.name.data(), 0, static_cast<int64_t>(c.name.size()));
        File file;
        const Result r = BankFiles::getFile(folder, name, file);
        // A null message in the table means that success is expected, so this one comparison
        // covers both outcomes.
        EXPECT_EQ(r.success, c.message == nullptr) << c.name;
        if (c.message == nullptr)
        {
            // Comparing the parent shows that the name added no folder level and did not climb
            // out.
            EXPECT_TRUE(file.getParentDirectory() == folder) << c.name;
            EXPECT_EQ(file.getFileName(true).toStdString(), c.name + ".bank");
        }
        else
        {
            EXPECT_EQ(r.message.toStdString(), c.message) << c.name;
            EXPECT_TRUE(file.isNull()) << c.name;
        }
    }
    // A null String is refused, as the empty one is.
    EXPECT_FALSE(BankFiles::checkName(String::null).success);
}

// A name of 140 "Ü" (280 bytes) used to be refused as "longer than 200 characters": each refusal counts what
// its message says, characters (code points) or the bytes of the file name.
TEST(BankFileNameFaults, ATooLongNameIsRefusedForWhatItCounts)
{
    struct Case
    {
        std::string name;
        const char* message; // null: accepted
    };
    // 118 two-byte letters and 59 four-byte ones both come to exactly 236 bytes and pass. 201 "Ü"
    // exceed both limits (402 bytes), and the character limit is the one reported. 200 "a" and one
    // "Ü" take only 202 bytes but are 201 characters.
    const Case cases[] = {
        {repeat("\xC3\x9C", 140),
         "A bank name cannot take more than 236 bytes as a file name; this one takes 280 "
         "(a letter such as \"\xC3\x9C\" takes 2 bytes, some characters 3 or 4)."},
        {repeat("\xC3\x9C", 118), nullptr},        // 236 bytes
        {repeat("\xF0\x9F\x8E\xB8", 59), nullptr}, // 59 guitars, 236 bytes
        {repeat("\xC3\x9C", 201), "A bank name cannot be longer than 200 characters."}, // 201 code points
        {std::string(200, 'a') + "\xC3\x9C", "A bank name cannot be longer than 200 characters."},
    };
    for (const Case& c : cases)
    {
        const String name = String::parseRawData(c.name.data(), 0, static_cast<int64_t>(c.name.size()));
        const Result r = BankFiles::checkName(name);
        EXPECT_EQ(r.success, c.message == nullptr) << c.name.size() << " bytes";
        if (c.message != nullptr)
        {
            EXPECT_EQ(r.message.toStdString(), c.message);
        }
    }
}

#include "integrations/quenlo/usage_reporting/SessionFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace
{
unsigned modeOf(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 0777) : 0u;
}

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
} // namespace

// The session file's edges: a planted file of the keyless older form is refused once a key exists, an
// unusable key file is replaced, one readable by others is made the user's only, and a link planted at the
// temporary name or at the session file's own name is neither followed nor in the way.
TEST(SessionFileEdges, PlantedAndUnusableFilesAreRefusedOrReplaced)
{
    const juce::String text = "token|me@x.org|1.2.2|me|true";
    struct Case
    {
        const char* name;
        /** Sets the scene in the folder, with the session file and the key file's paths. */
        std::function<void(const juce::File& session, const juce::File& key, const std::string& folder)>
            plant;
        /** Whether the planted session is read (before any write). */
        bool plantedIsRead;
        /** Whether a write then succeeds and is read back. */
        bool writeWorks;
    };
    const Case cases[] = {
        {"older form, no key yet (the one upgrade)",
         [&](const juce::File& session, const juce::File&, const std::string&)
         {
             session.replaceWithData(SessionFile::encryptOldForm(session, text).getData(),
                                     SessionFile::encryptOldForm(session, text).getSize());
         },
         true, true},
        {"older form planted beside an existing key",
         [&](const juce::File& session, const juce::File&, const std::string&)
         {
             ASSERT_TRUE(SessionFile::write(session, "real|me@x.org|1.2.2|me|true").wasOk());
             const auto planted = SessionFile::encryptOldForm(session, "planted|evil@x.org|1|e|false");
             session.replaceWithData(planted.getData(), planted.getSize());
         },
         false, true},
        {"empty key file",
         [&](const juce::File&, const juce::File& key, const std::string&) { key.replaceWithText(""); },
         false, true},
        {"key file cut short",
         [&](const juce::File&, const juce::File& key, const std::string&) { key.replaceWithText("short"); },
         false, true},
        {"key file readable by others",
         [&](const juce::File& session, const juce::File& key, const std::string&)
         {
             ASSERT_TRUE(SessionFile::write(session, text).wasOk());
             ::chmod(key.getFullPathName().toRawUTF8(), 0644);
         },
         true, true},
        {"link planted at the temporary name",
         [&](const juce::File& session, const juce::File&, const std::string& folder)
         {
             std::ofstream(folder + "/victim") << "victim";
             std::filesystem::create_symlink(folder + "/victim",
                                             session.getFullPathName().toStdString() + ".tmp");
         },
         false, true},
        {"link planted at the session file's name",
         [&](const juce::File& session, const juce::File&, const std::string& folder)
         {
             std::ofstream(folder + "/victim") << "victim";
             std::filesystem::create_symlink(folder + "/victim", session.getFullPathName().toStdString());
         },
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PyravinTest::TempFolder folder;
        const juce::File session(folder.file(".qo"));
        const juce::File key = SessionFile::getKeyFile(session);
        c.plant(session, key, folder.path().string());

        const auto planted = SessionFile::read(session);
        EXPECT_EQ(planted.has_value(), c.plantedIsRead);
        if (planted)
        {
            EXPECT_TRUE(planted->mText.startsWith("token|"));
        }

        EXPECT_EQ(SessionFile::write(session, text).wasOk(), c.writeWorks);
        const auto back = SessionFile::read(session);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->mText, text);
        EXPECT_FALSE(back->mOldForm);
        EXPECT_EQ(key.getSize(), 32);
        EXPECT_EQ(modeOf(key.getFullPathName().toStdString()), 0600u);
        EXPECT_EQ(modeOf(session.getFullPathName().toStdString()), 0600u);
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos)
                << "no temporary file stays: " << entry.path();
        if (std::filesystem::exists(folder.file("victim")))
        {
            EXPECT_EQ(readText(folder.file("victim")), "victim") << "the link's target is untouched";
        }
    }
}

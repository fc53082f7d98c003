#include "standalone/SettingsFile.h"

#include "engine/application/PlayerFiles.h"
#include "engine/application/PluginProperties.h"
#include "standalone/StandalonePluginWrapper.h"

#include "FailingWrites.h"
#include "FileContents.h"
#include "GuiTestEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace
{
using PyravinTest::TempFolder;

const juce::String audioSetup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Built-in Audio\" "
                                "audioInputDeviceName=\"Built-in Audio\" audioDeviceRate=\"48000.0\"/>";

/** Values shaped like the program's: a flag, an audio setup stored as XML, and an application state of
    stateBytes characters of base64 text. */
void fillLikeTheProgram(juce::PropertySet& settings, int stateBytes)
{
    settings.setValue("shouldMuteInput", false);
    settings.setValue("audioSetup", audioSetup);
    juce::String state;
    for (int i = 0; i < stateBytes; ++i)
        state << juce::String::charToString(static_cast<juce::juce_wchar>("AbCd+.09"[i % 8]));
    settings.setValue("filterState", state);
}

/** What the body writes to standard output, where the console logger writes. */
template <typename Body>
std::string consoleOutputOf(Body&& body)
{
    testing::internal::CaptureStdout();
    body();
    std::cout.flush();
    return testing::internal::GetCapturedStdout();
}

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/** A tmpfs of sizeBytes mounted on a fresh folder for the object's life, when this process may mount. */
class SmallFileSystem
{
public:
    explicit SmallFileSystem(int sizeBytes)
    {
        const std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0700";
        if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted = true;
        else
            refusal = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted)
            ::umount2(folder.path().c_str(), MNT_DETACH);
    }

    bool isMounted() const { return mounted; }
    const std::string& getRefusal() const { return refusal; }
    std::string file(const std::string& name) const { return folder.file(name); }

    /** Fills the file system with the file name until exactly freeBytes are left free. */
    bool leaveFree(const std::string& name, int64_t freeBytes) const
    {
        const int fd = ::open(file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string page(4096, 'x');
        int64_t size = 0;
        for (ssize_t n; (n = ::write(fd, page.data(), page.size())) > 0;)
            size += n;
        const bool cut = ::ftruncate(fd, std::max<int64_t>(0, size - freeBytes)) == 0;
        ::close(fd);
        return cut && getFreeBytes() == freeBytes;
    }

    int64_t getFreeBytes() const
    {
        struct statvfs info;
        return ::statvfs(folder.path().c_str(), &info) == 0
                   ? static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize)
                   : -1;
    }

private:
    TempFolder folder;
    bool mounted = false;
    std::string refusal;
};
} // namespace

// JUCE builds the settings file's path from the shell's options; it, the note beside the instance lock and
// the banks' and bindings' paths are those of the player files' list, which the start's sweep of killed saves
// and the program tests go by.
TEST(SettingsFile, LiesWhereThePlayerFilesListSaysAsDoTheShellsOtherFiles)
{
    const auto listed = [](const PlayerFiles::PlayerFile& file)
    { return juce::File(juce::String(PlayerFiles::pathOf(file).getFullPath().toStdString())); };
    const auto juceFile = [](const Pyravin::File& file)
    { return juce::File(juce::String(file.getFullPath().toStdString())); };
    const PluginProperties& properties = PluginProperties::getInstance();
    const struct
    {
        juce::File used;
        juce::File listed;
    } cases[] = {
        {StandalonePluginWrapper::getSettingsFileOptions().getDefaultFile(), listed(PlayerFiles::settings)},
        {juce::File(StandalonePluginWrapper::getSettingsNoteFile()), listed(PlayerFiles::settingsNote)},
        {juceFile(properties.getProgramBanksFolder()), listed(PlayerFiles::banks)},
        {juceFile(properties.getGlobalMidiBindingsFile()), listed(PlayerFiles::globalMidiBindings)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.used.getFullPathName(), c.listed.getFullPathName());
}

// JUCE's own PropertiesFile is the reference: a file it writes reads back value for value, and the same
// values are saved byte for byte as it saves them, so existing settings files keep loading either way.
TEST(SettingsFile, ReadsAndWritesJucesPropertiesFileFormat)
{
    const TempFolder folder;
    const juce::File juceFile(folder.file("juce.settings"));
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    {
        juce::PropertiesFile reference(juceFile, options);
        fillLikeTheProgram(reference, 3000);
        reference.setValue("text", "quotes \" <angles> & \xc3\xa9 line\nend");
        reference.setValue("empty", juce::String());
        ASSERT_TRUE(reference.save());
    }
    juce::PropertiesFile reference(juceFile, options);

    const std::string ourPath = folder.file("ours.settings");
    std::filesystem::copy_file(juceFile.getFullPathName().toStdString(), ourPath);
    SettingsFile ours(juce::File(ourPath), 0);
    EXPECT_EQ(ours.getAllProperties(), reference.getAllProperties());
    EXPECT_TRUE(ours.getXmlValue("audioSetup") != nullptr);

    std::filesystem::remove(ourPath);
    ASSERT_TRUE(ours.save().wasOk());
    EXPECT_TRUE(readFile(ourPath) == readFile(juceFile.getFullPathName().toStdString()));
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"juce.settings", "ours.settings"}));
}

// As with JUCE's PropertiesFile, a change is written once the autosave delay has passed on the message
// thread.
TEST(SettingsFile, SavesAChangeAfterTheAutosaveDelay)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TempFolder folder;
    const std::string path = folder.file("Marrowind.settings");
    SettingsFile settings(juce::File(path), 20);
    settings.setValue("windowX", 12);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(PyravinTest::waitFor(
        [&]
        {
            PyravinTest::dispatchPendingMessages();
            return !settings.needsToBeSaved();
        }));
    EXPECT_EQ(SettingsFile(juce::File(path), 0).getIntValue("windowX"), 12);
}

// A nearly full disk (4 and 8 KiB free) cuts the new document short: the old file stays byte for byte, the
// temporary file is gone, the failure is logged and the changes are saved once there is room.
TEST(SettingsFileFaults, ANearlyFullDiskKeepsTheOldFile)
{
    for (const int64_t freeBytes : {4096, 8192})
    {
        SCOPED_TRACE(freeBytes);
        const SmallFileSystem disk(256 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << "a tmpfs could not be mounted (" << disk.getRefusal() << "); this needs root";
        const std::string path = disk.file("Marrowind.settings");
        {
            SettingsFile first(juce::File(path), 0);
            fillLikeTheProgram(first, 100);
            ASSERT_TRUE(first.save().wasOk());
        }
        const std::string oldContent = readFile(path);
        ASSERT_TRUE(disk.leaveFree("filler", freeBytes));

        SettingsFile settings(juce::File(path), 0);
        fillLikeTheProgram(settings, 12000);
        juce::Result saved = juce::Result::ok();
        const std::string log = consoleOutputOf([&] { saved = settings.save(); });

        EXPECT_TRUE(saved.failed());
        EXPECT_TRUE(readFile(path) == oldContent)
            << "the file now holds " << readFile(path).size() << " bytes";
        EXPECT_EQ(namesIn(std::filesystem::path(path).parent_path()),
                  (std::vector<std::string>{"Marrowind.settings", "filler"}));
        EXPECT_NE(log.find("Settings not saved to " + path + ": " + saved.getErrorMessage().toStdString()),
                  std::string::npos)
            << log;
        EXPECT_TRUE(settings.needsToBeSaved());

        std::filesystem::remove(disk.file("filler"));
        EXPECT_TRUE(settings.saveIfNeeded().wasOk());
        EXPECT_EQ(SettingsFile(juce::File(path), 0).getAllProperties(), settings.getAllProperties());
    }
}

// A write the system cuts short (here at a file size limit) is not taken for a whole one.
TEST(SettingsFileFaults, AShortWriteKeepsTheOldFile)
{
    for (const rlim_t limitBytes : {4096, 8192})
    {
        SCOPED_TRACE(limitBytes);
        const TempFolder folder;
        const std::string path = folder.file("Marrowind.settings");
        SettingsFile settings(juce::File(path), 0);
        fillLikeTheProgram(settings, 100);
        ASSERT_TRUE(settings.save().wasOk());
        const std::string oldContent = readFile(path);

        fillLikeTheProgram(settings, 12000);
        juce::Result saved = juce::Result::ok();
        const std::string log = consoleOutputOf(
            [&]
            {
                const PyravinTest::FailingWrites shortWrites(limitBytes);
                saved = settings.save();
            });

        EXPECT_TRUE(saved.failed());
        EXPECT_TRUE(readFile(path) == oldContent)
            << "the file now holds " << readFile(path).size() << " bytes";
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"Marrowind.settings"});
        EXPECT_NE(log.find("Settings not saved to " + path), std::string::npos) << log;
    }
}

// A file that does not read as settings is renamed aside with its bytes, never over an earlier one, before
// a new file is written in its place.
TEST(SettingsFileFaults, AnUnreadableFileIsKeptAsideBeforeANewOneIsWritten)
{
    std::string whole;
    {
        const TempFolder folder;
        SettingsFile written(juce::File(folder.file("whole.settings")), 0);
        fillLikeTheProgram(written, 12000);
        ASSERT_TRUE(written.save().wasOk());
        whole = readFile(folder.file("whole.settings"));
    }
    struct Case
    {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"cut short at 4096 bytes", whole.substr(0, 4096)},
        {"cut short at 8192 bytes", whole.substr(0, 8192)},
        {"empty", ""},
        {"not XML", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"another document", "<?xml version=\"1.0\"?>\n<BANK/>\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TempFolder folder;
        const std::string path = folder.file("Marrowind.settings");
        for (const char* keptAs : {".unreadable", ".unreadable-2"})
        {
            writeFile(path, c.content);
            std::string log;
            {
                std::unique_ptr<SettingsFile> settings;
                log =
                    consoleOutputOf([&] { settings = std::make_unique<SettingsFile>(juce::File(path), 0); });
                EXPECT_TRUE(readFile(path + keptAs) == c.content) << keptAs;
                EXPECT_NE(log.find("kept as " + path + keptAs), std::string::npos) << log;
                EXPECT_TRUE(settings->getAllProperties().getAllKeys().isEmpty());
                settings->setValue("shouldMuteInput", false);
            }
            EXPECT_FALSE(SettingsFile(juce::File(path), 0).getBoolValue("shouldMuteInput", true));
        }
        EXPECT_TRUE(readFile(path + ".unreadable") == c.content);
        EXPECT_EQ(namesIn(folder.path()),
                  (std::vector<std::string>{"Marrowind.settings", "Marrowind.settings.unreadable",
                                            "Marrowind.settings.unreadable-2"}));
    }
}

// A failed save used to be said on the console only: every save's outcome, the autosave's too, reaches the
// program through onSaved, with the system's reason; a file kept aside at start leaves the notice the window
// shows, and a file that read leaves none.
TEST(SettingsFileFaults, SaveOutcomesAndAFileKeptAsideReachTheProgram)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const TempFolder folder;
    const std::string path = folder.file("Marrowind.settings");
    std::vector<juce::String> outcomes;
    {
        SettingsFile settings(juce::File(path), 20);
        EXPECT_TRUE(settings.getLoadNotice().isEmpty());
        settings.onSaved = [&](const juce::Result& r)
        { outcomes.push_back(r.wasOk() ? "saved" : r.getErrorMessage()); };
        fillLikeTheProgram(settings, 12000);
        {
            const PyravinTest::FailingWrites shortWrites(4096);
            EXPECT_TRUE(settings.save().failed());
        }
        settings.setValue("windowX", 12);
        EXPECT_TRUE(PyravinTest::waitFor(
            [&]
            {
                PyravinTest::dispatchPendingMessages();
                return !settings.needsToBeSaved();
            }));
        settings.onSaved = nullptr;
    }
    EXPECT_EQ(outcomes, (std::vector<juce::String>{"File too large", "saved"}));
    EXPECT_TRUE(SettingsFile(juce::File(path), 0).getLoadNotice().isEmpty());

    writeFile(path, "not settings");
    const SettingsFile kept(juce::File(path), 0);
    EXPECT_EQ(kept.getLoadNotice(),
              juce::String("The settings file " + path + " could not be read; it was kept as " + path +
                           ".unreadable and new settings are saved in its place"));
}

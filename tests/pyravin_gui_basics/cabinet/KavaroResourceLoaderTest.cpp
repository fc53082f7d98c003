// The resource loader: images from resource archives written by Python's zipfile (with PNGs written from
// their definition), opened and extracted once, missing ones giving null images.

#include "graphics/resources/KavaroResourceLoader.h"
#include "graphics/resources/BinaryResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace Pyravin;
namespace fs = std::filesystem;

namespace
{
// The folder and the success flag are static because the archives are written once for the whole
// suite. SetUp then stops each test with a fatal failure if writing failed, so no test runs
// against missing archives.
class KavaroResourceLoaderTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each test process writes its own archives, so tests run in parallel do not meet.
        folder = fs::path(PYRAVIN_TEST_BINARY_DIR) / "cabinet" / ("resources-" + std::to_string(::getpid()));
        // A process id can be used again, so a folder left behind by an earlier run is cleared
        // before the script writes into it.
        fs::remove_all(folder);
        // The quotes around the folder keep a path with spaces as one argument of the shell
        // command.
        const std::string command =
            "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
            "/tests/pyravin_gui_basics/cabinet/reference/make_resource_archives.py '" +
            folder.string() + "'";
        generated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }
    void SetUp() override { ASSERT_TRUE(generated) << "the archive writer failed"; }

    static juce::Image image(const char* archive, const char* entry)
    {
        return KavaroResourceLoader::getInstance().getImage(String(folder.string()), String(archive),
                                                            String(entry));
    }

    static inline fs::path folder;
    static inline bool generated = false;
};
} // namespace

TEST_F(KavaroResourceLoaderTest, ImagesComeFromTheirArchiveOnceExtracted)
{
    struct Case
    {
        const char* archive;
        const char* entry;
        int width, height;
        juce::Colour colour;
    };
    const Case cases[] = {
        {"Commons", "Knob.png", 3, 2, juce::Colours::red},
        {"Commons", "Icon.png", 1, 1, juce::Colours::blue},
        {"Vere Ruzirir", "Background.png", 4, 4, juce::Colour(0xff00ff00)},
    };
    // The two requests sample opposite corners. For Knob.png, 3 x 2, the first reads pixel (0, 0)
    // and the second reads (2, 1).
    for (const Case& c : cases)
    {
        const juce::Image first = image(c.archive, c.entry);
        ASSERT_TRUE(first.isValid()) << c.entry;
        EXPECT_EQ(first.getWidth(), c.width);
        EXPECT_EQ(first.getHeight(), c.height);
        EXPECT_EQ(first.getPixelAt(0, 0), c.colour) << c.entry;
        const juce::Image second = image(c.archive, c.entry);
        EXPECT_EQ(second.getPixelAt(c.width - 1, c.height - 1), c.colour);
    }
    auto& commons =
        KavaroResourceLoader::getInstance().getArchive(String(folder.string()), String("Commons"));
    // Commons was asked for two entries, twice each, and the third case belongs to another
    // archive, hence 2. The loader is shared by the tests of a process, so asking Commons for
    // further entries before this point could change the count.
    EXPECT_EQ(commons.getNumExtractedEntries(), 2);
    const auto* block = commons.getBinaryFile(String("Knob.png"));
    EXPECT_EQ(commons.getBinaryFile(String("Knob.png")), block); // the same bytes, never extracted again
}

TEST_F(KavaroResourceLoaderTest, WhatIsMissingGivesANullImage)
{
    struct Case
    {
        const char* archive;
        const char* entry;
    };
    // The cases fail for different reasons: "knob.png" differs from the stored name only in case,
    // so lookup is case-sensitive, and "Nowhere" has no archive at all.
    for (const Case& c :
         {Case{"Commons", "Missing.png"}, Case{"Commons", "knob.png"}, Case{"Commons", "Inner.png"},
          Case{"Commons", "Broken.png"}, Case{"Nowhere", "Knob.png"}})
        EXPECT_FALSE(image(c.archive, c.entry).isValid()) << c.archive << " " << c.entry;

    auto& commons =
        KavaroResourceLoader::getInstance().getArchive(String(folder.string()), String("Commons"));
    EXPECT_EQ(commons.getBinaryFile(String("Missing.png")), nullptr); // nothing is stored for it
    // Broken.png does have bytes, so its null image above comes from decoding and not from the
    // lookup.
    ASSERT_NE(commons.getBinaryFile(String("Broken.png")), nullptr);

    // An archive that was missing at its first request stays missing for the run.
    fs::copy_file(folder / "Commons.rsc", folder / "Nowhere.rsc");
    // The copy holds a valid Knob.png, so a loader that looked at the disk again would return an
    // image here. The loop above has to request "Nowhere" before the copy is made, or this would
    // prove nothing.
    EXPECT_FALSE(image("Nowhere", "Knob.png").isValid());
}

TEST(BinaryResources, TransformAndDrawables)
{
    const juce::AffineTransform& transform = BinaryResources::getImageTransform();
    EXPECT_EQ(&transform, &BinaryResources::getImageTransform());
    float x = 100.0f, y = 50.0f;
    // transformPoint changes x and y in place. The transform halves both, so (100, 50) becomes
    // (50, 25).
    transform.transformPoint(x, y);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 25.0f);
    const auto drawable = BinaryResources::getDrawableImage("An entry no archive holds.png");
    // An unknown entry still gives a drawable object, and only the image inside it is null.
    ASSERT_NE(drawable, nullptr);
    EXPECT_FALSE(drawable->getImage().isValid());
}

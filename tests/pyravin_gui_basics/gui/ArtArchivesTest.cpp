/*
 * Checks that the picture archives hold what the panels draw. requiredImages joins fixed tables
 * with the strips named in the model tables, and the first test reads each listed image through
 * readEntry, then checks its validity, its frame height and that its frames differ. The other two
 * tests open a few archives directly, to check background sizes and the direction a knob pointer
 * moves. Each test opens its own zip files, so none depends on another having run.
 */
#include "GuiTestEnvironment.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
// The frames of a strip are stacked from top to bottom with equal height. Both texts are borrowed
// pointers, so the model records and tables they come from must outlive the list.
struct Required
{
    const char* archive;
    const char* name;
    int frames;
};

/** Every image of the shared archive the views and popups ask for, with the frame count they cut it into. */
const Required commonImages[] = {
    // The shared archive.
    {"Commons", "Background.png", 1},
    {"Commons", "BackgroundFade.png", 1},
    {"Commons", "CabinetView.png", 1},
    {"Commons", "TunerView.png", 1},
    {"Commons", "Logo.png", 1},
    {"Commons", "KnobDefault.png", 111},
    {"Commons", "KnobTuner.png", 111},
    {"Commons", "KnobMicrophone.png", 45},
    {"Commons", "IconClose.png", 1},
    {"Commons", "IconPrev.png", 1},
    {"Commons", "IconNext.png", 1},
    {"Commons", "IconSwap.png", 1},
    {"Commons", "IconGear.png", 1},
    {"Commons", "IconResize.png", 1},
    {"Commons", "IconRefreshYellow.png", 1},
    {"Commons", "IconWarning.png", 1},
    {"Commons", "IconInfo.png", 1},
    {"Commons", "ButtonLock.png", 2},
    {"Commons", "ButtonPower.png", 2},
    {"Commons", "ButtonPhase.png", 2},
    {"Commons", "ButtonLink.png", 2},
    {"Commons", "ButtonMute.png", 2},
    {"Commons", "ButtonTunerModule.png", 2},
    {"Commons", "ButtonStompModule.png", 2},
    {"Commons", "ButtonAmpModule.png", 2},
    {"Commons", "ButtonCabModule.png", 2},
    {"Commons", "ButtonFxModule.png", 2},
    {"Commons", "ButtonMidiSettingsModule.png", 2},
    {"Commons", "CabVudaveV30Left.png", 1},
    {"Commons", "CabVudaveV30Right.png", 1},
    {"Commons", "CabVudaveK100Left.png", 1},
    {"Commons", "CabVudaveK100Right.png", 1},
    {"Commons", "CabMarshallLeft.png", 1},
    {"Commons", "CabMarshallRight.png", 1},
    {"Commons", "CabMesaLeft.png", 1},
    {"Commons", "CabMesaRight.png", 1},
    {"Commons", "CabEnglLeft.png", 1},
    {"Commons", "CabEnglRight.png", 1},
};

/** The panels whose background is not "Background.png": they paint one of two. */
const Required twoBackgrounds[] = {
    {"Didurariv Ovizud Avurazoro", "BackgroundPurple.png", 1},
    {"Didurariv Ovizud Avurazoro", "BackgroundGreen.png", 1},
};

/** Every image the views, model panels and popups ask for: the shared archive's, then each model's panel
    strips as its table cuts them (a fader's thumb is one image), its background and its thumbnail in the
    model selector. */
std::vector<Required> requiredImages()
{
    std::vector<Required> required(std::begin(commonImages), std::end(commonImages));
    // Adds an image unless the same archive and name are already listed. The first entry wins, so
    // if two rows cut one strip into different frame counts, the count of the earlier row is the
    // one checked.
    const auto add = [&required](const Required& image)
    {
        // strcmp compares the text. Comparing the pointers with == could treat equal names from
        // different tables as different images.
        const auto same = [&image](const Required& r)
        { return std::strcmp(r.archive, image.archive) == 0 && std::strcmp(r.name, image.name) == 0; };
        if (std::none_of(required.begin(), required.end(), same))
            required.push_back(image);
    };
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        for (const PanelControl& row : ModuleEditors::tableOf(record.model).controls)
            add({record.name, row.strip, row.kind == PanelControl::Kind::fader ? 1 : row.frames});
        // One side is turned into a std::string so that == compares characters and not addresses.
        const auto own =
            std::find_if(std::begin(twoBackgrounds), std::end(twoBackgrounds),
                         [&record](const Required& r) { return r.archive == std::string(record.name); });
        // A model listed in twoBackgrounds is not asked for "Background.png", since its two own
        // names are added by the loop below.
        if (own == std::end(twoBackgrounds))
            add({record.name, "Background.png", 1});
        // The search above stops at the first match, so the table is walked again to add both
        // backgrounds of the model.
        for (const Required& background : twoBackgrounds)
            if (background.archive == std::string(record.name))
                add(background);
        add({record.name, "Selector.png", 1});
    }
    return required;
}

const juce::File resources(KAVARO_RESOURCES_DIR);

// Gives a null image when the name is not in the archive, when the entry cannot be opened or when
// its data cannot be decoded, so callers need only one validity check. The stream is owned here
// and is released once the image is loaded.
juce::Image readEntry(juce::ZipFile& zip, const juce::String& name)
{
    const int index = zip.getIndexOfFileName(name);
    if (index < 0)
        return {};
    std::unique_ptr<juce::InputStream> stream(zip.createStreamForEntry(index));
    return stream != nullptr ? juce::ImageFileFormat::loadFrom(*stream) : juce::Image();
}

/** Whether two frames of a strip differ in at least one pixel. */
bool framesDiffer(const juce::Image& strip, int frameHeight, int a, int b)
{
    // Every second pixel in both directions is compared, about a quarter of the frame, which keeps
    // large strips quick. A difference that lies only in skipped pixels gives false. Frame a
    // begins at row a * frameHeight, so with frames 64 high, frame 2 begins at row 128.
    for (int y = 0; y < frameHeight; y += 2)
        for (int x = 0; x < strip.getWidth(); x += 2)
            if (strip.getPixelAt(x, a * frameHeight + y) != strip.getPixelAt(x, b * frameHeight + y))
                return true;
    return false;
}
} // namespace

TEST(ArtArchives, HoldEveryImageWithItsFrames)
{
    std::map<juce::String, std::unique_ptr<juce::ZipFile>> archives;
    // The size check that follows asks for more than three images per model on average besides the
    // shared ones. Without it, empty model tables would shorten the list and the loop would still
    // pass.
    const std::vector<Required> required = requiredImages();
    // The panels ask for more than the shared archive: every model's strips are among them.
    ASSERT_GT(required.size(), std::size(commonImages) + Kavaro::Model::numModels * 3);
    for (const auto& r : required)
    {
        // The map makes an empty pointer at the first use of an archive name. Since zip is a
        // reference into the map, the archive opened below is stored there and reused by later
        // images.
        auto& zip = archives[r.archive];
        if (zip == nullptr)
        {
            const auto file = resources.getChildFile(juce::String(r.archive) + ".rsc");
            ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
            zip = std::make_unique<juce::ZipFile>(file);
        }
        const auto image = readEntry(*zip, r.name);
        // This must stop the test before the height checks: a null image has height 0, and 0
        // divides evenly by any frame count.
        ASSERT_TRUE(image.isValid()) << r.archive << " / " << r.name;
        // A remainder would mean that the cuts do not fall on frame borders. For example, 111
        // frames of 64 rows need exactly 7104 rows.
        EXPECT_EQ(image.getHeight() % r.frames, 0) << r.name << ": frames of equal height";
        const int frameHeight = image.getHeight() / r.frames;
        EXPECT_GE(frameHeight, 16) << r.name;
        // A single image has no second frame to compare. For a strip of two frames both checks
        // compare frames 0 and 1, while for a longer one the second check also catches a strip
        // whose opening frames repeat.
        if (r.frames > 1)
        {
            EXPECT_TRUE(framesDiffer(image, frameHeight, 0, r.frames - 1))
                << r.name << ": first and last frame";
            EXPECT_TRUE(framesDiffer(image, frameHeight, 0, 1)) << r.name << ": neighbouring frames";
        }
    }
}

TEST(ArtArchives, BackgroundsArePaintedAtAboutTwiceTheirDisplaySize)
{
    struct Case
    {
        const char* archive;
        const char* name;
        int minimumWidth;
        int minimumHeight;
    };
    // The sizes are lower bounds in pixels of the stored image, so larger artwork passes as well.
    const Case cases[] = {
        {"Commons", "Background.png", 3000, 1680},
        {"Commons", "CabinetView.png", 3000, 1680},
        {"Vere Ruzirir", "Background.png", 3000, 1680},
        {"Dodud-Oridud", "Background.png", 3000, 1680},
        {"Didurariv Ovizud Avurazoro", "BackgroundGreen.png", 3000, 1680},
        {"Divu Vu R7", "Background.png", 1000, 1000},
        {"Graphic Eq", "Background.png", 1000, 1000},
    };
    for (const auto& c : cases)
    {
        juce::ZipFile zip(resources.getChildFile(juce::String(c.archive) + ".rsc"));
        const auto image = readEntry(zip, c.name);
        // If the archive or the entry is missing, the image is null with width and height 0, so
        // these expectations fail without a separate validity check.
        EXPECT_GE(image.getWidth(), c.minimumWidth) << c.archive << " / " << c.name;
        EXPECT_GE(image.getHeight(), c.minimumHeight) << c.archive << " / " << c.name;
    }
    EXPECT_TRUE(juce::File(KAVARO_CONTACT_SHEET).existsAsFile());
}

TEST(ArtArchives, KnobFramesTurnThePointerClockwise)
{
    // The pointer's bright inlay sits left of centre at the minimum and right of it at the maximum.
    juce::ZipFile zip(resources.getChildFile("Vere Ruzirir.rsc"));
    const auto strip = readEntry(zip, "KnobGain.png");
    ASSERT_TRUE(strip.isValid());
    // The strip has 111 frames, so the frame indexes run from 0 at the minimum to 110 at the
    // maximum.
    const int size = strip.getHeight() / 111;
    // Averages the columns of the nearly opaque, very bright pixels of one frame. Bright pixels in
    // columns 20, 21 and 22 give 21. The alpha limit leaves out soft, half-transparent edges.
    auto brightCentroidX = [&](int frame)
    {
        double sum = 0.0;
        double count = 0.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < strip.getWidth(); ++x)
                if (const auto c = strip.getPixelAt(x, frame * size + y);
                    c.getAlpha() > 200 && c.getBrightness() > 0.85f)
                {
                    sum += x;
                    count += 1.0;
                }
        // A frame with no bright pixel gives -1, which avoids a division by zero and cannot be
        // mistaken for a real column.
        return count > 0.0 ? sum / count : -1.0;
    };
    // The margin of 4 pixels keeps a pointer near the middle from passing. For a strip 128 wide,
    // the first frame must average below 60 and the last above 68.
    EXPECT_LT(brightCentroidX(0), strip.getWidth() / 2.0 - 4.0);
    EXPECT_GT(brightCentroidX(110), strip.getWidth() / 2.0 + 4.0);
}

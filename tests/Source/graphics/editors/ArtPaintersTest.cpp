// The artwork generator's pictures (tools/art): the same catalogue entry paints the same pixels every time,
// and a cabinet picture, drawn over the whole cabinet view, leaves the other cabinet's half transparent.

#include "art/ArtCatalogue.h"
#include "art/Painters.h"

#include <gtest/gtest.h>

namespace
{
// Searches the "Commons" archive alone, so an entry of the same name in another archive is passed
// over. A name that is not there throws, and GoogleTest reports that as a failure naming the
// entry.
const KavaroArt::Entry& entryNamed(const std::string& name)
{
    for (const auto& entry : KavaroArt::catalogue())
        if (entry.archive == "Commons" && entry.name == name)
            return entry;
    throw std::runtime_error("no entry " + name);
}

// The bounds are compared first, so that both images have every row and byte the loop then reads.
// Rows are compared one at a time over width times pixel stride, which leaves out any padding at a
// row's end.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData da(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y),
                        static_cast<size_t>(a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}
} // namespace

TEST(ArtPainters, TheSameEntryPaintsTheSamePixels)
{
    for (const char* name : {"CabinetView.png", "CabMesaLeft.png", "CabEnglRight.png", "KnobMicrophone.png"})
        EXPECT_TRUE(samePixels(KavaroArt::paint(entryNamed(name)), KavaroArt::paint(entryNamed(name))))
            << name;
}

TEST(ArtPainterFaults, CabinetPicturesLeaveTheOtherHalfClear)
{
    for (const char* stem : {"CabVudaveV30", "CabVudaveK100", "CabMarshall", "CabMesa", "CabEngl"})
        for (const bool right : {false, true})
        {
            const std::string name = std::string(stem) + (right ? "Right.png" : "Left.png");
            const auto image = KavaroArt::paint(entryNamed(name));
            ASSERT_EQ(image.getWidth(), 1600) << name;
            ASSERT_EQ(image.getHeight(), 900) << name;
            // Every second pixel both ways is sampled: 800 by 450 points, 180000 in each half, so
            // 20000 asks for about a ninth of the picture's own half. At x = 1000 the comparison
            // with 800 is true, which counts as own for a right cabinet and as other for a left
            // one.
            int own = 0, other = 0;
            for (int y = 0; y < image.getHeight(); y += 2)
                for (int x = 0; x < image.getWidth(); x += 2)
                    if (image.getPixelAt(x, y).getAlpha() != 0)
                        ++((x >= 800) == right ? own : other);
            EXPECT_GT(own, 20000) << name;
            EXPECT_EQ(other, 0) << name;
        }
}

#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct Required
{
    const char* archive;
    const char* name;
    int frames;
};

/** Every image the views, model editors and popups ask for, with the frame count they cut it into. */
const Required required[] = {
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
    // Vere Ruzirir.
    {"Vere Ruzirir", "Background.png", 1},
    {"Vere Ruzirir", "KnobGain.png", 111},
    {"Vere Ruzirir", "KnobBass.png", 111},
    {"Vere Ruzirir", "KnobMids.png", 111},
    {"Vere Ruzirir", "KnobTreble.png", 111},
    {"Vere Ruzirir", "KnobVolume.png", 111},
    {"Vere Ruzirir", "KnobPresence.png", 111},
    {"Vere Ruzirir", "ButtonStatus.png", 2},
    {"Vere Ruzirir", "ButtonHotModGain.png", 2},
    {"Vere Ruzirir", "ButtonHotModDeep.png", 2},
    {"Vere Ruzirir", "IndicatorHotModGain.png", 2},
    {"Vere Ruzirir", "Selector.png", 1},
    // Dodud-Oridud.
    {"Dodud-Oridud", "Background.png", 1},
    {"Dodud-Oridud", "KnobGain2.png", 111},
    {"Dodud-Oridud", "KnobBass2.png", 111},
    {"Dodud-Oridud", "KnobMids2.png", 111},
    {"Dodud-Oridud", "KnobTreble2.png", 111},
    {"Dodud-Oridud", "KnobVolume2.png", 111},
    {"Dodud-Oridud", "KnobGain3.png", 111},
    {"Dodud-Oridud", "KnobBass3.png", 111},
    {"Dodud-Oridud", "KnobMids3.png", 111},
    {"Dodud-Oridud", "KnobTreble3.png", 111},
    {"Dodud-Oridud", "KnobVolume3.png", 111},
    {"Dodud-Oridud", "KnobMidCutLevel.png", 111},
    {"Dodud-Oridud", "KnobMidCutIntensity.png", 111},
    {"Dodud-Oridud", "KnobMaster1.png", 111},
    {"Dodud-Oridud", "KnobMaster2.png", 111},
    {"Dodud-Oridud", "KnobPresence.png", 111},
    {"Dodud-Oridud", "KnobDeep.png", 111},
    {"Dodud-Oridud", "ButtonChannel2.png", 2},
    {"Dodud-Oridud", "ButtonChannel3.png", 2},
    {"Dodud-Oridud", "ButtonMode2.png", 2},
    {"Dodud-Oridud", "ButtonMidCut.png", 2},
    {"Dodud-Oridud", "ButtonMaster2.png", 2},
    {"Dodud-Oridud", "ButtonStatus.png", 2},
    {"Dodud-Oridud", "IndicatorChannel2.png", 2},
    {"Dodud-Oridud", "IndicatorChannel3.png", 2},
    {"Dodud-Oridud", "IndicatorMidCut.png", 2},
    {"Dodud-Oridud", "IndicatorMaster2.png", 2},
    {"Dodud-Oridud", "Selector.png", 1},
    // Didurariv Ovizud Avurazoro.
    {"Didurariv Ovizud Avurazoro", "BackgroundPurple.png", 1},
    {"Didurariv Ovizud Avurazoro", "BackgroundGreen.png", 1},
    {"Didurariv Ovizud Avurazoro", "KnobTsGain.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobTsTone.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobTsVolume.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobGain1.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobBass1.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobMids1.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobTreble1.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobVolume1.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobGain2.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobBass2.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobMids2.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobTreble2.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobVolume2.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobMaster1.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobMaster2.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobSharp.png", 111},
    {"Didurariv Ovizud Avurazoro", "KnobRumble.png", 111},
    {"Didurariv Ovizud Avurazoro", "ButtonStatus.png", 2},
    {"Didurariv Ovizud Avurazoro", "ButtonChannel.png", 2},
    {"Didurariv Ovizud Avurazoro", "ButtonTsStatus.png", 2},
    {"Didurariv Ovizud Avurazoro", "ButtonMode1.png", 2},
    {"Didurariv Ovizud Avurazoro", "ButtonMode2.png", 2},
    {"Didurariv Ovizud Avurazoro", "ButtonMaster2.png", 2},
    {"Didurariv Ovizud Avurazoro", "ButtonSharpCap.png", 3},
    {"Didurariv Ovizud Avurazoro", "IndicatorStatus.png", 2},
    {"Didurariv Ovizud Avurazoro", "IndicatorTs.png", 2},
    {"Didurariv Ovizud Avurazoro", "IndicatorCh1.png", 2},
    {"Didurariv Ovizud Avurazoro", "IndicatorCh2.png", 2},
    {"Didurariv Ovizud Avurazoro", "IndicatorMaster2.png", 2},
    {"Didurariv Ovizud Avurazoro", "Selector.png", 1},
    // Pedals.
    {"Divu Vu R7", "Background.png", 1},
    {"Divu Vu R7", "FaderThumb.png", 1},
    {"Divu Vu R7", "ButtonFootswitch.png", 2},
    {"Divu Vu R7", "IndicatorPower.png", 2},
    {"Divu Vu R7", "Selector.png", 1},
    {"Vezidozu Vovizeviz", "Background.png", 1},
    {"Vezidozu Vovizeviz", "KnobHigh.png", 111},
    {"Vezidozu Vovizeviz", "KnobLow.png", 111},
    {"Vezidozu Vovizeviz", "KnobVolume.png", 111},
    {"Vezidozu Vovizeviz", "ButtonFootswitch.png", 2},
    {"Vezidozu Vovizeviz", "IndicatorPower.png", 2},
    {"Vezidozu Vovizeviz", "Selector.png", 1},
    {"Zuv Edode Vuviri", "Background.png", 1},
    {"Zuv Edode Vuviri", "KnobDrive.png", 111},
    {"Zuv Edode Vuviri", "KnobTone.png", 111},
    {"Zuv Edode Vuviri", "KnobLevel.png", 111},
    {"Zuv Edode Vuviri", "ButtonFootswitch.png", 2},
    {"Zuv Edode Vuviri", "IndicatorPower.png", 2},
    {"Zuv Edode Vuviri", "Selector.png", 1},
    // Effects.
    {"Graphic Eq", "Background.png", 1},
    {"Graphic Eq", "FaderThumb.png", 1},
    {"Graphic Eq", "Knob.png", 99},
    {"Graphic Eq", "ButtonFootswitch.png", 2},
    {"Graphic Eq", "IndicatorPower.png", 2},
    {"Graphic Eq", "Selector.png", 1},
    {"Digital Reverb", "Background.png", 1},
    {"Digital Reverb", "Knob.png", 128},
    {"Digital Reverb", "ButtonFootswitch.png", 2},
    {"Digital Reverb", "IndicatorPower.png", 2},
    {"Digital Reverb", "Selector.png", 1},
    {"Digital Delay", "Background.png", 1},
    {"Digital Delay", "Knob.png", 128},
    {"Digital Delay", "ButtonFootswitch.png", 2},
    {"Digital Delay", "ButtonSync.png", 2},
    {"Digital Delay", "IndicatorPower.png", 2},
    {"Digital Delay", "Selector.png", 1},
};

const juce::File resources(KAVARO_RESOURCES_DIR);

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
    for (const auto& r : required)
    {
        auto& zip = archives[r.archive];
        if (zip == nullptr)
        {
            const auto file = resources.getChildFile(juce::String(r.archive) + ".rsc");
            ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
            zip = std::make_unique<juce::ZipFile>(file);
        }
        const auto image = readEntry(*zip, r.name);
        ASSERT_TRUE(image.isValid()) << r.archive << " / " << r.name;
        EXPECT_EQ(image.getHeight() % r.frames, 0) << r.name << ": frames of equal height";
        const int frameHeight = image.getHeight() / r.frames;
        EXPECT_GE(frameHeight, 16) << r.name;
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
    const int size = strip.getHeight() / 111;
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
        return count > 0.0 ? sum / count : -1.0;
    };
    EXPECT_LT(brightCentroidX(0), strip.getWidth() / 2.0 - 4.0);
    EXPECT_GT(brightCentroidX(110), strip.getWidth() / 2.0 + 4.0);
}

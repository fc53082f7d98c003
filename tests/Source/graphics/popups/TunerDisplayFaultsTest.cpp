// What the tuner displays show when nothing is heard, when the footer shows the mini tuner, and how they draw
// each note's name.

#include "PaintedInk.h"
#include "TunerPopupsFixture.h"
#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_audio/pitch/Note.h"

using Session = KavaroAudioApplication::Metadata::Session;
using ViewsTest::Application;

namespace
{
/** Plays silence through the application for that long. */
void playSilence(juce::AudioProcessor& processor, double seconds)
{
    TunerPopupsTest::playSine(processor, 440.0, seconds, 0.0f);
}

/** The pixels the label's text adds to the label painted without it. */
PyravinTest::Ink inkOf(juce::Label& label, const juce::String& text)
{
    label.setText({}, juce::dontSendNotification);
    const juce::Image blank = PyravinTest::paintToImage(label);
    label.setText(text, juce::dontSendNotification);
    return PyravinTest::inkBetween(blank, PyravinTest::paintToImage(label));
}

/** Whether two pieces of ink have one shape: their widths over their heights within a quarter of each other,
    and their shapes stretched over one grid (Ink::shape) agreeing in nine cells of ten or more. */
bool sameShape(const PyravinTest::Ink& a, const PyravinTest::Ink& b)
{
    const auto aspect = [](const PyravinTest::Ink& ink)
    { return static_cast<float>(ink.bounds().getWidth()) / static_cast<float>(ink.bounds().getHeight()); };
    if (std::abs(aspect(a) / aspect(b) - 1.0f) > 0.25f)
        return false;
    const auto cellsA = a.shape(), cellsB = b.shape();
    size_t agree = 0;
    for (size_t i = 0; i < cellsA.size(); ++i)
        agree += cellsA[i] == cellsB[i] ? 1 : 0;
    return agree * 10 >= cellsA.size() * 9;
}
} // namespace

// With no input, neither the popup nor the mini tuner names a note: not before anything was heard, and not
// once a note has died away; a note played shows its name on both.
TEST(TunerDisplayFaults, NoInputShowsNoNote)
{
    Application app;
    app.application().getTuner().setParameterValue(KavaroAudioApplication::Tuner::statusParameter, 1.0f);
    TunerComponent popup(app.application());
    TunerMiniComponent mini(app.application());
    struct Step
    {
        const char* what;
        double hz; // 0: silence
        const char* shown;
    };
    for (const Step step : {Step{"nothing heard yet", -1.0, ""},
                            {"an A played", 440.0, "A"},
                            {"silence after it", 0.0, ""},
                            {"an E played", 329.63, "E"},
                            {"silence again", 0.0, ""}})
    {
        SCOPED_TRACE(step.what);
        if (step.hz > 0.0)
            TunerPopupsTest::playSine(*app.processor, step.hz, 0.5);
        else if (step.hz == 0.0)
            playSilence(*app.processor, 0.5);
        popup.idle(true);
        mini.idle(true);
        EXPECT_EQ(popup.noteLabel.getText(), step.shown);
        EXPECT_EQ(mini.noteLabel.getText(), step.shown);
    }
}

// The footer shows the mini tuner when the stored "TunerMiniVisibility" reads as true as a boolean, whatever
// kind of value it is: a boolean, or another kind whose value reads so.
TEST(TunerDisplayFaults, TheMiniTunerWishReadsAsABooleanWhateverItsKind)
{
    Application app;
    TunerPopupsTest::FooterWindow f(app, 1200, 675);
    auto& footer = f.footer;
    struct Case
    {
        const char* what;
        Pyravin::Variant wish;
        bool shown;
    };
    const Case cases[] = {{"true", Pyravin::Variant(true), true},
                          {"false", Pyravin::Variant(false), false},
                          {"integer 1", Pyravin::Variant(1), true},
                          {"integer 0", Pyravin::Variant(0), false},
                          {"null", Pyravin::Variant(), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        app.application().setSessionMetadataValue(Session::TunerMiniVisibility, c.wish);
        footer.idle(true);
        EXPECT_EQ(footer.tunerMini.isVisible(), c.shown);
    }
}

// Each of the twelve names, sharps included, is drawn whole in the popup and in the mini tuner at both ends
// of the window's size range: ink in the label, a clear pixel between it and every edge, a sharp's sign
// beside its letter, and no piece of it the seven-segment face's missing-glyph box (which the face draws for
// any character it lacks).
TEST(TunerDisplayFaults, EveryNoteNameIsDrawnWholeInBothTunersAtBothSizes)
{
    Application app;
    TunerComponent popup(app.application());
    TunerMiniComponent mini(app.application());
    struct Display
    {
        const char* what;
        juce::Component& tuner;
        juce::Label& note;
        int width, height; // at a window 900 high
    };
    const Display displays[] = {{"popup", popup, popup.noteLabel, 1000, 331},
                                {"mini tuner", mini, mini.noteLabel, 64, 92}};
    for (const Display& display : displays)
        for (const int windowHeight : {900, 450})
        {
            const double r = windowHeight / 900.0;
            display.tuner.setSize(juce::roundToInt(display.width * r), juce::roundToInt(display.height * r));
            const PyravinTest::Ink missing = inkOf(display.note, juce::String::charToString(0x4e00));
            ASSERT_FALSE(missing.bounds().isEmpty());
            for (int noteClass = 0; noteClass < 12; ++noteClass)
            {
                const juce::String name = Pyravin::juce_ext::toJuceString(
                    Pyravin::Note::Class::toString(static_cast<Pyravin::Note::Class::Value>(noteClass)));
                SCOPED_TRACE(std::string(display.what) + " at window height " + std::to_string(windowHeight) +
                             ": " + name.toStdString());
                const PyravinTest::Ink ink = inkOf(display.note, name);
                const auto box = ink.bounds();
                ASSERT_FALSE(box.isEmpty());
                EXPECT_TRUE(display.note.getLocalBounds().reduced(1).contains(box))
                    << "clipped: ink at " << box.toString() << " in "
                    << display.note.getLocalBounds().toString();
                if (name.endsWithChar('#'))
                {
                    EXPECT_GT(box.getWidth(),
                              inkOf(display.note, name.dropLastCharacters(1)).bounds().getWidth() * 5 / 4)
                        << "no sign beside the letter";
                }
                for (const auto& piece : ink.pieces())
                    EXPECT_FALSE(sameShape(piece, missing))
                        << "a missing glyph at " << piece.bounds().toString();
            }
        }
}

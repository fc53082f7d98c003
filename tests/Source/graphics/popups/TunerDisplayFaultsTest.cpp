// What the tuner displays show when nothing is heard, and when the footer shows the mini tuner.

#include "TunerPopupsFixture.h"
#include "graphics/popups/TunerComponent.h"
#include "graphics/popups/TunerMiniComponent.h"

using Session = KavaroAudioApplication::Metadata::Session;
using ViewsTest::Application;

namespace
{
/** Plays silence through the application for that long. */
void playSilence(juce::AudioProcessor& processor, double seconds)
{
    TunerPopupsTest::playSine(processor, 440.0, seconds, 0.0f);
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

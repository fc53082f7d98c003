/*
 * Checks the popup that sets the session's input level from the loudest peak heard for a chosen
 * pickup type. Most tests drive it through the footer that owns it: a button click shows it, a
 * block is played through the processor, and the footer's idle ticks carry the peak into the
 * session's level and then into the popup's text and knob. The level is stored as 0 to 1 and
 * stands for -12 to +12 dB, so 0.5 is 0 dB. Each peak sequence gets a fresh application, since the
 * level and the largest peak outlast a single step.
 */
#include "TunerPopupsFixture.h"
#include "graphics/popups/InputLevelListenerComponent.h"

using Session = KavaroAudioApplication::Metadata::Session;
using Popup = InputLevelListenerComponent;
using TunerPopupsTest::centreOf;
using TunerPopupsTest::roundHalfEven;
using ViewsTest::Application;

namespace
{
// Returns -1 when the session holds no double. That lies outside the level's range of 0 to 1, so a
// missing or wrongly typed value fails every comparison.
double inputLevel(Application& app)
{
    const auto& v = app.application().getSessionMetadataValue(Session::InputLevel);
    return v.isDouble() ? v.doubleValue() : -1.0;
}

/** The footer's popup, shown, with that pickup type chosen as the user does. */
struct Listening
{
    // The popup has to be showing before a pickup type is chosen, as both steps start a new
    // listening and a peak counts for the latest one.
    explicit Listening(Application& app, int pickupType) : app(app), f(app)
    {
        f.footer.buttonClicked(&f.footer.inputLevelListenerButton);
        choose(pickupType);
    }

    // The synchronous notification makes the popup handle the choice before this returns, so a
    // block played next is already measured against the new type.
    void choose(int pickupType)
    {
        popup().pickupTypeBox.setSelectedId(pickupType, juce::sendNotificationSync);
    }

    /** A block that peaks at p, then the footer's ticks: the first sets the level, the next shows it. */
    void play(float peak)
    {
        TunerPopupsTest::playPeak(*app.processor, peak);
        f.footer.idle(false);
        f.footer.idle(false);
    }

    Popup& popup() { return f.footer.inputLevelListener; }

    // Held by reference, so the application has to outlive this object; the tests declare it
    // first.
    Application& app;
    TunerPopupsTest::FooterWindow f;
};
} // namespace

TEST(InputLevelListener, LayoutAtReferenceAndScaledSizes)
{
    Application app;
    Popup popup(app.application());
    EXPECT_EQ(popup.getName(), "InputLevelListenerView");
    EXPECT_EQ(popup.getWidth(), 798);
    EXPECT_EQ(popup.getHeight(), 360);
    // x and y are the control's centre at the reference size of 798 x 360, not its corner. A width
    // of 0 skips the exact size check, which the knob needs because its width is compared with a
    // tolerance further down.
    struct Place
    {
        juce::Component* control;
        int x, y, width, height;
    } places[] = {{&popup.title, 399, 20, 798, 32},          {&popup.closeButton, 778, 20, 28, 28},
                  {&popup.levelMeter, 36, 182, 24, 280},     {&popup.levelText, 160, 74, 128, 36},
                  {&popup.pickupCaption, 160, 272, 200, 16}, {&popup.pickupTypeBox, 160, 302, 200, 36},
                  {&popup.instructions, 532, 200, 512, 280}, {&popup.levelKnob, 160, 164, 0, 0}};
    for (const int height : {360, 180})
    {
        SCOPED_TRACE(height);
        // The width follows the height to keep the reference proportions: a height of 180 gives
        // 399.
        popup.setSize(roundHalfEven(798.0 * height / 360.0), height);
        const double r = height / 360.0;
        for (const auto& p : places)
        {
            EXPECT_NEAR(centreOf(*p.control).x, p.x * r, 1.0) << p.x << "," << p.y;
            EXPECT_NEAR(centreOf(*p.control).y, p.y * r, 1.0) << p.x << "," << p.y;
            if (p.width > 0)
            {
                EXPECT_EQ(p.control->getWidth(), roundHalfEven(p.width * r)) << p.x << "," << p.y;
                EXPECT_EQ(p.control->getHeight(), roundHalfEven(p.height * r)) << p.x << "," << p.y;
            }
        }
        // The knob is seen at three quarters of 128 pixels, 96 at the reference size and 48 at
        // half of it.
        EXPECT_NEAR(popup.levelKnob.getBoundsInParent().getWidth(), 128 * 0.75 * r, 1.5);
        EXPECT_FLOAT_EQ(popup.title.getFont().getHeight(), static_cast<float>(24 * r));
        EXPECT_FLOAT_EQ(popup.pickupCaption.getFont().getHeight(), static_cast<float>(14 * r));
        EXPECT_FLOAT_EQ(popup.instructions.getFont().getHeight(), static_cast<float>(20 * r));
    }
    EXPECT_EQ(popup.pickupTypeBox.getNumItems(), 3);
    EXPECT_EQ(popup.pickupTypeBox.getItemText(0), "Low Output");
    EXPECT_EQ(popup.pickupTypeBox.getItemText(2), "High Output");
    EXPECT_EQ(popup.pickupTypeBox.getSelectedId(), Popup::mediumOutput) << "at start";
    EXPECT_TRUE(popup.closeButton.isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
}

// The largest peak of one listening, after a showing or a choice of pickup, lands on the pickup's reference
// level with 6 dB to spare, within -12..+12 dB.
TEST(InputLevelListener, LevelFromTheLargestPeak)
{
    // The expected levels fit references of 0.5, 1 and 2 for low, medium and high output. A peak
    // of 0.5 is -6.02 dB, so medium output needs 0 - 6 + 6.02 = 0.02 dB, stored as (0.02 + 12) /
    // 24 = 0.5009 and written as 0.0 dB. Low output with a peak of 0.05 would need about +14 dB
    // and is held at +12.
    struct Case
    {
        int pickupType;
        float peak;
        double level;
        const char* text;
    } cases[] = {
        {Popup::lowOutput, 0.5f, 0.25, "-6.0 dB"},    {Popup::mediumOutput, 0.5f, 0.5009, "0.0 dB"},
        {Popup::highOutput, 0.5f, 0.7517, "6.0 dB"},  {Popup::lowOutput, 0.05f, 1.0, "12.0 dB"},
        {Popup::mediumOutput, 0.05f, 1.0, "12.0 dB"}, {Popup::highOutput, 0.05f, 1.0, "12.0 dB"},
        {Popup::lowOutput, 2.0f, 0.0, "-12.0 dB"},    {Popup::mediumOutput, 2.0f, 0.0, "-12.0 dB"},
        {Popup::highOutput, 2.0f, 0.25, "-6.0 dB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.pickupType) + " " + std::to_string(c.peak));
        // A new application for each case keeps an earlier, larger peak from hiding this one.
        Application app;
        Listening l(app, c.pickupType);
        l.play(c.peak);
        EXPECT_NEAR(inputLevel(app), c.level, 1e-4);
        EXPECT_EQ(l.popup().levelText.getText(), c.text);
        EXPECT_NEAR(l.popup().levelKnob.getValue(), c.level, 1e-4);
    }
}

// Within one listening only a larger peak counts; a new pickup type or a new showing starts afresh, and
// silence changes nothing.
TEST(InputLevelListener, SequencesOfPeaks)
{
    // One action and the session level expected right after it.
    struct Step
    {
        enum Kind
        {
            peak,
            pickup,
            reopen
        } kind;
        // The peak's amplitude or the pickup type's id, depending on the kind; reopening ignores
        // it.
        float value;
        double level;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a larger peak lowers the level", {{Step::peak, 0.5f, 0.5009}, {Step::peak, 1.0f, 0.25}}},
        {"a smaller peak is ignored", {{Step::peak, 0.5f, 0.5009}, {Step::peak, 0.25f, 0.5009}}},
        {"silence changes nothing", {{Step::peak, 0.0f, 0.5}, {Step::peak, 0.0f, 0.5}}},
        {"a new pickup type restarts",
         {{Step::peak, 1.0f, 0.25}, {Step::pickup, Popup::highOutput, 0.25}, {Step::peak, 0.5f, 0.7517}}},
        {"a new showing restarts",
         {{Step::peak, 1.0f, 0.25}, {Step::reopen, 0.0f, 0.25}, {Step::peak, 0.5f, 0.5009}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Application app;
        Listening l(app, Popup::mediumOutput);
        for (const auto& step : c.steps)
        {
            if (step.kind == Step::peak)
                l.play(step.value);
            else if (step.kind == Step::pickup)
                l.choose(static_cast<int>(step.value));
            else
            {
                // JUCE delivers a triggered click as a posted message, so the popup stays open
                // until the messages are dispatched.
                l.popup().closeButton.triggerClick();
                PyravinTest::dispatchPendingMessages();
                ASSERT_FALSE(l.popup().isVisible());
                l.f.footer.buttonClicked(&l.f.footer.inputLevelListenerButton);
                ASSERT_TRUE(l.popup().isShowing());
            }
            // Choosing a pickup or reopening forgets the largest peak but leaves the level alone:
            // it stays at 0.25 until the next block is played.
            EXPECT_NEAR(inputLevel(app), step.level, 1e-4);
        }
        EXPECT_EQ(l.popup().getPickupType(), l.popup().pickupTypeBox.getSelectedId());
    }
}

// The level text has one decimal and is rewritten only when the level changes.
TEST(InputLevelListener, LevelText)
{
    Application app;
    TunerPopupsTest::FooterWindow f(app);
    auto& popup = f.footer.inputLevelListener;
    f.footer.buttonClicked(&f.footer.inputLevelListenerButton);
    // No block is played here, so the level comes from the session value alone. The integer 1 has
    // to read like 1.0, and an empty value like 0. Each value differs in level from the one
    // before, so every step needs a rewritten text.
    struct Case
    {
        Pyravin::Variant value;
        const char* text;
    } cases[] = {{Pyravin::Variant(0.5), "0.0 dB"},  {Pyravin::Variant(0.0), "-12.0 dB"},
                 {Pyravin::Variant(1.0), "12.0 dB"}, {Pyravin::Variant(0.75), "6.0 dB"},
                 {Pyravin::Variant(1), "12.0 dB"},   {Pyravin::Variant(), "-12.0 dB"}};
    for (const auto& c : cases)
    {
        app.application().setSessionMetadataValue(Session::InputLevel, c.value);
        // One tick is enough here, as the level is already set and just has to be shown.
        f.footer.idle(false);
        EXPECT_EQ(popup.levelText.getText(), c.text);
    }
    // An id that is none of the three pickup types falls back to a reference level of 1.
    EXPECT_EQ(Popup::referenceLevelOf(7), 1.0f);
}

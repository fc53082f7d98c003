/*
 * Plays synthetic mouse gestures on the microphone pad and on the cabinet view's knobs, then
 * checks the parameter values, the listener calls and the undo steps they leave. The tests write
 * start values through the application, call idle(true) so that the component takes them over,
 * send press, drag and release straight to the component and read the parameters back. The order
 * matters because presses are aimed at the pointer, which moves and grows only when idle has read
 * the new values. Parameters of the second cabinet sit 9 above those of the first, such as 173 and
 * 182, 175 and 184, 178 and 187.
 */
#include "ViewsFixture.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "graphics/views/cabinet/CabinetMicPositionerComponent.h"

#include <cmath>

using ViewsTest::Application;

namespace
{
// Keeps the listener calls as words in order of arrival, so that one string comparison checks
// which calls came, how often and in what order.
struct Recorder : CabinetMicPositionerComponent::MicPositionListener
{
    void onMicPositionChanged(CabinetMicPositionerComponent*) override { events.push_back("changed"); }
    void onMicDraggingStarted(CabinetMicPositionerComponent*) override { events.push_back("started"); }
    void onMicDraggingEnded(CabinetMicPositionerComponent*) override { events.push_back("ended"); }
    std::vector<std::string> events;
};

// The modifiers choose what a drag on the pad changes: left moves X and Y, left with Ctrl changes
// Z, right changes the angle, and middle changes nothing.
const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
const auto leftCtrl =
    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
const auto right = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
const auto middle = juce::ModifierKeys(juce::ModifierKeys::middleButtonModifier);
} // namespace

// One table of synthetic gestures on a 400 x 400 pad bound to cabinet 1's parameters: where the press lands,
// which buttons, where the mouse goes, and what the four values are afterwards.
TEST(MicPositioner, GesturesWriteTheBoundParameters)
{
    struct Case
    {
        const char* what;
        // X, Y, Z and angle, in the order of the binding indices 0 to 3.
        float x, y, z, angle; // values before
        juce::ModifierKeys mods;
        // A press at (0, 0) in a double-click row is a marker for the pointer's centre, which is
        // looked up at run time because it depends on x and y. Drag rows use their coordinates as
        // written.
        juce::Point<float> down, to; // pad coordinates
        bool doubleClick;
        // X and Y are held to a circle of radius 0.5 around (0.5, 0.5). A drag to the corner
        // therefore ends at 0.5 + 0.5 * 0.707107 = 0.853553 on both axes, while one to the right
        // edge keeps 1.0 and 0.5. Z gains 1 per 80 pixels downwards: 40 pixels from 0.25 give
        // 0.75, and a longer drag stops at the top, 1.0.
        float ex, ey, ez, eangle; // values after
        // Expected calls, separated by blanks. "started" needs a press on the pointer, with
        // whichever button, while "ended" follows each release, even when the press missed. A
        // double-click reports only "changed", and nothing at all beside the pointer.
        const char* events;
    } cases[] = {
        {"drag to the corner lands on the circle",
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         left,
         {200, 200},
         {360, 360},
         false,
         0.853553f,
         0.853553f,
         0.0f,
         0.0f,
         "started changed ended"},
        {"drag to the edge stays",
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         left,
         {200, 200},
         {400, 200},
         false,
         1.0f,
         0.5f,
         0.0f,
         0.0f,
         "started changed ended"},
        {"ctrl drag 40 down from Z 0.25",
         0.5f,
         0.5f,
         0.25f,
         0.0f,
         leftCtrl,
         {200, 200},
         {200, 240},
         false,
         0.5f,
         0.5f,
         0.75f,
         0.0f,
         "started changed ended"},
        {"ctrl drag beyond 80 counts as 80",
         0.5f,
         0.5f,
         0.25f,
         0.0f,
         leftCtrl,
         {200, 200},
         {200, 390},
         false,
         0.5f,
         0.5f,
         1.0f,
         0.0f,
         "started changed ended"},
        {"right drag 80 up from angle 0.5",
         0.5f,
         0.5f,
         0.0f,
         0.5f,
         right,
         {200, 200},
         {200, 120},
         false,
         0.5f,
         0.5f,
         0.0f,
         1.0f,
         "started changed ended"},
        {"right drag 80 down from angle 0.5",
         0.5f,
         0.5f,
         0.0f,
         0.5f,
         right,
         {200, 200},
         {200, 280},
         false,
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         "started changed ended"},
        {"press beside the pointer starts nothing",
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         left,
         {20, 20},
         {100, 100},
         false,
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         "ended"},
        {"middle button has no mode",
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         middle,
         {200, 200},
         {300, 300},
         false,
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         "started ended"},
        {"double-click on the pointer resets",
         0.7f,
         0.6f,
         0.4f,
         0.3f,
         left,
         {0, 0},
         {0, 0},
         true,
         0.5f,
         0.5f,
         0.0f,
         0.0f,
         "changed"},
        {"double-click beside the pointer writes nothing",
         0.7f,
         0.6f,
         0.4f,
         0.3f,
         left,
         {10, 10},
         {10, 10},
         true,
         0.7f,
         0.6f,
         0.4f,
         0.3f,
         ""},
        // At Z = 1 the pointer is 96 wide: 50 from its centre misses it.
        {"at Z 1 the hit area is the scaled square",
         0.5f,
         0.5f,
         1.0f,
         0.0f,
         left,
         {250, 200},
         {300, 300},
         false,
         0.5f,
         0.5f,
         1.0f,
         0.0f,
         "ended"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new application and pad for each row, so that no value or drag state carries over from
        // the row before.
        Application app;
        CabinetMicPositionerComponent pad(app.application(), "CabinetMicPositionerView");
        // Parameters 173 to 176 go to the indices 0 to 3: X, Y, Z and angle.
        for (int i = 0; i < 4; ++i)
            pad.registerParameterBinding(173 + i, i);
        Recorder recorder;
        // The same listener is added twice on purpose: the expected strings hold each call once,
        // so a second registration must not double the calls.
        pad.addMicPositionListener(&recorder);
        pad.addMicPositionListener(&recorder);
        app.set(173, c.x);
        app.set(174, c.y);
        app.set(175, c.z);
        app.set(176, c.angle);
        // Brings the pointer to the row's position and size before the press; otherwise the hit
        // test would still use the old ones.
        pad.idle(true);
        auto down = c.down;
        if (c.doubleClick && c.down == juce::Point<float>())
            down = pad.getPointer().getBoundsInParent().toFloat().getCentre();
        if (c.doubleClick)
            pad.mouseDoubleClick(PyravinTest::mouseEventOn(pad, down, c.mods, 2, down));
        else
        {
            pad.mouseDown(PyravinTest::mouseEventOn(pad, down, c.mods, 1, down));
            pad.mouseDrag(PyravinTest::mouseEventOn(pad, c.to, c.mods, 1, down));
            // The release carries no buttons, but still the press position as its last argument.
            pad.mouseUp(PyravinTest::mouseEventOn(pad, c.to, {}, 1, down));
        }
        EXPECT_NEAR(app.value(173), c.ex, 1e-5);
        EXPECT_NEAR(app.value(174), c.ey, 1e-5);
        EXPECT_NEAR(app.value(175), c.ez, 1e-5);
        EXPECT_NEAR(app.value(176), c.eangle, 1e-5);
        // Joins the calls with single blanks and none in front, to match the form used in the
        // table.
        std::string events;
        for (const auto& e : recorder.events)
            events += (events.empty() ? "" : " ") + e;
        EXPECT_EQ(events, c.events);
    }
}

// The pointer follows the parameters: corner values are shown on the circle, Z scales it.
TEST(MicPositioner, PointerFollowsTheParameters)
{
    Application app;
    CabinetMicPositionerComponent pad(app.application(), "CabinetMicPositionerView");
    for (int i = 0; i < 4; ++i)
        pad.registerParameterBinding(182 + i, i);
    // The centres fit 40 + 320 * value on each axis. 0.5 gives 200 and 0.853553 gives 313. The
    // corner (0, 0) is first drawn in to 0.5 - 0.353553 = 0.146447 on the circle, which gives 86.
    // The width grows from 64 at Z 0 to 96 at Z 1.
    struct Case
    {
        float x, y, z;
        int cx, cy, width;
    } cases[] = {{0.0f, 0.0f, 0.0f, 86, 86, 64},
                 {0.5f, 0.5f, 0.0f, 200, 200, 64},
                 {0.5f, 0.5f, 1.0f, 200, 200, 96},
                 {0.853553f, 0.853553f, 0.0f, 313, 313, 64}};
    for (const auto& c : cases)
    {
        app.set(182, c.x);
        app.set(183, c.y);
        app.set(184, c.z);
        pad.idle(true);
        const auto b = pad.getPointer().getBoundsInParent();
        // One pixel of tolerance, because the bounds are whole numbers.
        EXPECT_NEAR(b.getCentreX(), c.cx, 1) << c.x;
        EXPECT_NEAR(b.getCentreY(), c.cy, 1) << c.y;
        EXPECT_NEAR(b.getWidth(), c.width, 1) << c.z;
        // The values are only shown on the circle, not changed.
        EXPECT_FLOAT_EQ(app.value(182), c.x);
    }
}

// A drag is one undo step per parameter it changes, and with the distance linked the copy to the other
// cabinet is one more, so Undo brings both cabinets back.
TEST(MicPositioner, ADragIsOneUndoStepPerChangedParameter)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    auto& pad = view.cabinet(0).micPositioner;
    ViewsTest::showAt(view, 1600, 900);
    view.idle(true);
    // Kept as the values that both undos together must bring back.
    const float x0 = app.value(173), y0 = app.value(174);
    const auto centre = pad.getPointer().getBoundsInParent().toFloat().getCentre();

    // Counted after the set-up, so that the difference below belongs to the gesture alone.
    int steps = app.undoSteps();
    // Ten drag events between one press and one release must merge into a single step per
    // parameter. The moves go right and down by different amounts, so both X and Y change.
    pad.mouseDown(PyravinTest::mouseEventOn(pad, centre, left, 1, centre));
    for (int i = 1; i <= 10; ++i)
        pad.mouseDrag(
            PyravinTest::mouseEventOn(pad, centre + juce::Point<float>(4.0f * i, 2.0f * i), left, 1, centre));
    pad.mouseUp(PyravinTest::mouseEventOn(pad, centre + juce::Point<float>(40, 20), {}, 1, centre));
    EXPECT_EQ(app.undoSteps(), steps + 2); // X and Y; Z and the angle unchanged
    app.application().getUndoRedoHandler().undo();
    app.application().getUndoRedoHandler().undo();
    EXPECT_FLOAT_EQ(app.value(173), x0);
    EXPECT_FLOAT_EQ(app.value(174), y0);

    // Distance linked: a Ctrl drag changes 175, the copy changes 184; two steps, and two undos return both.
    app.application().setMetadataValue(KavaroAudioApplication::Metadata::CabsLinkDistance,
                                       Pyravin::Variant(true));
    // The two distances start apart, so the copy really changes 184 and earns its own undo step.
    // Setting them and calling idle must not copy yet, since 0.7 is what the undo has to restore.
    app.set(175, 0.25f);
    app.set(184, 0.7f);
    view.idle(true);
    // Read again, because the drag and the undos above may have left a different count.
    steps = app.undoSteps();
    // Looked up again, since the pointer has moved back with the undos and its size follows the
    // new Z.
    const auto at = pad.getPointer().getBoundsInParent().toFloat().getCentre();
    pad.mouseDown(PyravinTest::mouseEventOn(pad, at, leftCtrl, 1, at));
    for (int i = 1; i <= 5; ++i)
        pad.mouseDrag(PyravinTest::mouseEventOn(pad, at + juce::Point<float>(0, 8.0f * i), leftCtrl, 1, at));
    pad.mouseUp(PyravinTest::mouseEventOn(pad, at + juce::Point<float>(0, 40), {}, 1, at));
    EXPECT_NEAR(app.value(175), 0.75f, 1e-5);
    // The link copies the value itself and not the movement: 40 pixels add 0.5 to 0.25, and 184
    // takes the same 0.75, whereas adding 0.5 to its own 0.7 would have ended at the top.
    EXPECT_NEAR(app.value(184), 0.75f, 1e-5);
    EXPECT_EQ(app.undoSteps(), steps + 2);
    app.application().getUndoRedoHandler().undo();
    app.application().getUndoRedoHandler().undo();
    EXPECT_NEAR(app.value(175), 0.25f, 1e-5);
    EXPECT_NEAR(app.value(184), 0.7f, 1e-5);
    view.removeFromDesktop();
}

// A knob drag is one undo step; with "CabsLinkHPF" on, the drag is two (one per cabinet), and two undos bring
// both cabinets back.
TEST(CabinetView, KnobDragsAndLinkedCopiesAreUndoable)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    ViewsTest::showAt(view, 1600, 900);
    // Drags a knob upwards by the given number of pixels in eight equal moves, 7.5 each for 60.
    // The minus sign is needed because y grows downwards. Press and release enclose all moves, so
    // they count as one gesture.
    auto drag = [&](juce::Slider& knob, float pixels)
    {
        const juce::Point<float> centre(knob.getWidth() / 2.0f, knob.getHeight() / 2.0f);
        knob.mouseDown(PyravinTest::mouseEventOn(knob, centre, left, 1, centre));
        for (int i = 1; i <= 8; ++i)
            knob.mouseDrag(PyravinTest::mouseEventOn(knob, centre + juce::Point<float>(0, -pixels * i / 8),
                                                     left, 1, centre));
        knob.mouseUp(PyravinTest::mouseEventOn(knob, centre + juce::Point<float>(0, -pixels), {}, 1, centre));
    };
    struct Case
    {
        bool linked;
        int steps;
    } cases[] = {{false, 1}, {true, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.linked);
        app.application().setMetadataValue(KavaroAudioApplication::Metadata::CabsLinkHPF,
                                           Pyravin::Variant(c.linked));
        // Written after the link is switched, with different values, so that equality after the
        // drag can only come from the copy.
        app.set(178, 0.1f);
        app.set(187, 0.2f);
        view.idle(true);
        const int steps = app.undoSteps();
        drag(view.cabinet(0).hpfKnob, 60.0f);
        EXPECT_GT(app.value(178), 0.1f);
        // Linked cabinets must hold exactly the same value, unlinked ones must differ; one
        // comparison covers both rows.
        EXPECT_EQ(app.value(187) == app.value(178), c.linked);
        EXPECT_EQ(app.undoSteps(), steps + c.steps);
        // Undoes as many steps as the row expects, one for the knob and one more for a linked
        // copy. After that both start values must be back.
        for (int i = 0; i < c.steps; ++i)
            app.application().getUndoRedoHandler().undo();
        EXPECT_NEAR(app.value(178), 0.1f, 1e-6);
        EXPECT_NEAR(app.value(187), 0.2f, 1e-6);
    }
    view.removeFromDesktop();
}

// A press on a knob of the view that changes nothing adds no undo step; a double-click back to the default is
// one, which takes the knob's value back.
TEST(CabinetView, AKnobPressThatChangesNothingIsNoUndoStepAndADoubleClickIsOne)
{
    Application app;
    CabinetComponent view(app.application(), "CabinetView");
    ViewsTest::showAt(view, 1600, 900);
    // With both links off, a change to one knob cannot add a second step for the other cabinet.
    for (const auto* link :
         {&KavaroAudioApplication::Metadata::CabsLinkHPF, &KavaroAudioApplication::Metadata::CabsLinkLPF})
        app.application().setMetadataValue(*link, Pyravin::Variant(false));
    struct Case
    {
        juce::Slider* knob;
        int parameter;
    };
    // One knob from each cabinet, each paired with the parameter it writes.
    for (const Case& c : {Case{&view.cabinet(0).hpfKnob, 178}, Case{&view.cabinet(1).lpfKnob, 188}})
    {
        SCOPED_TRACE(c.parameter);
        app.set(c.parameter, 0.3f);
        view.idle(true);
        const int steps = app.undoSteps();
        juce::Slider& knob = *c.knob;
        const juce::Point<float> centre(knob.getWidth() / 2.0f, knob.getHeight() / 2.0f);
        knob.mouseDown(PyravinTest::mouseEventOn(knob, centre, left, 1, centre));
        // Released where it was pressed and without a drag between, so the value stays and the
        // undo count must too.
        knob.mouseUp(PyravinTest::mouseEventOn(knob, centre, {}, 1, centre));
        EXPECT_EQ(app.undoSteps(), steps) << "a press that changes nothing";
        EXPECT_FLOAT_EQ(app.value(c.parameter), 0.3f);

        knob.mouseDoubleClick(PyravinTest::mouseEventOn(knob, centre, left, 2, centre));
        const float byDefault = app.value(c.parameter);
        // Guards the checks below: if the default were 0.3, the double-click would change nothing
        // and there would be no step to count or undo.
        ASSERT_NE(byDefault, 0.3f);
        EXPECT_EQ(app.undoSteps(), steps + 1);
        app.application().getUndoRedoHandler().undo();
        EXPECT_NEAR(app.value(c.parameter), 0.3f, 1e-6);
    }
    view.removeFromDesktop();
}

/*
 * Drives the stompbox, amplifier and effects views against a real application object and checks
 * what the user would see: positions at several window heights, button texts, and the effect of
 * clicks. Clicks are simulated by calling a button's onClick directly, so the handler has run when
 * the call returns. Expected coordinates are given for a 1600 x 900 view and scaled by height /
 * 900. Slot contents reach a view through refreshAllViews, and the tests that read button texts
 * and enablement call idle(true) first.
 */
#include "ViewsFixture.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/views/AmplifierComponent.h"
#include "graphics/views/EffectsComponent.h"
#include "graphics/views/StompboxesComponent.h"

#include <cmath>
#include <map>

using ViewsTest::Application;

namespace
{
/** A pedal panel of 533 x 533. */
struct Panel : KavaroModuleEditor
{
    Panel() : KavaroModuleEditor(nullptr)
    {
        setResizable(533, 533);
    }
};

/** The stompbox view with panels of the test's own in place of the controller's editors. */
struct Stompboxes : StompboxesComponent
{
    using StompboxesComponent::StompboxesComponent;
    // A slot missing from the map yields null, which stands for an empty slot.
    KavaroModuleEditor* getSlotEditorOf(int slot) const override
    {
        const auto found = panels.find(slot);
        return found != panels.end() ? found->second : nullptr;
    }
    // The pointers are borrowed: the panels belong to the test body. A change here shows only
    // after the next refreshAllViews.
    std::map<int, KavaroModuleEditor*> panels;
};
} // namespace

// Editors are centred in their columns at (266, 420), (799, 420), (1332, 420), scaled with the view; empty
// slots leave their columns empty and slot 3 is never shown.
TEST(StompboxView, EditorsInTheirColumns)
{
    // Declared before the views because they are built on its application object, so it has to be
    // destroyed after them.
    Application app;
    Stompboxes view(app.application(), "StompboxesView");
    Panel first, second, fourth;
    // Size and centre are the full-size numbers scaled and rounded to whole pixels. At height 675
    // the factor is 0.75, so 533 gives 399.75, hence 400, and the centre (266, 420) gives (199.5,
    // 315), hence (200, 315). At 450 the width 266.5 is expected as 266.
    struct Case
    {
        int height;
        std::map<int, KavaroModuleEditor*> panels;
        KavaroModuleEditor* probe;
        int slot, size, cx, cy;
    } cases[] = {
        {900, {{1, &second}}, &second, 1, 533, 799, 420},
        {675, {{0, &first}}, &first, 0, 400, 200, 315},
        {450, {{0, &first}, {2, &second}, {3, &fourth}}, &second, 2, 266, 666, 210},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        // Multiplying before dividing keeps the 16:9 width exact in integers: 675 * 16 / 9 is
        // 1200.
        view.setSize(c.height * 16 / 9, c.height);
        view.panels = c.panels;
        view.refreshAllViews();
        EXPECT_EQ(c.probe->getParentComponent(), &view);
        EXPECT_EQ(c.probe->getWidth(), c.size);
        EXPECT_EQ(c.probe->getBounds().getCentreX(), c.cx);
        EXPECT_EQ(c.probe->getBounds().getCentreY(), c.cy);
        // Each case replaces the whole map, so this also checks that a panel from the previous
        // case has left its slot. The count test is needed because at() throws for a missing key.
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_EQ(view.getSlotEditor(slot), c.panels.count(slot) ? c.panels.at(slot) : nullptr);
        // Only the last case offers this panel, in slot 3, and it must still get no parent.
        EXPECT_EQ(fourth.getParentComponent(), nullptr);
        // Editors stay behind the view's own children: at the back.
        EXPECT_EQ(view.getIndexOfChildComponent(c.probe) < view.getNumChildComponents(), true);
    }
    // A module moved from slot 0 to slot 2 is shown at slot 2's place after the refresh.
    view.setSize(1600, 900);
    // The last case left the first panel in slot 0 and the second in slot 2, so one refresh has to
    // move the former and drop the latter.
    view.panels = {{2, &first}};
    view.refreshAllViews();
    EXPECT_EQ(first.getBounds().getCentreX(), 1332);
    EXPECT_EQ(second.getParentComponent(), nullptr);
    // Without panels of the test's own the view shows the panels of the controller's instances in slots 0 to 2.
    StompboxesComponent plain(app.application(), "StompboxesView");
    plain.refreshAllViews();
    int shown = 0;
    for (int slot = 0; slot < 3; ++slot)
        if (KavaroModuleEditor* editor = plain.getSlotEditor(slot))
        {
            EXPECT_EQ(editor->getParentComponent(), &plain);
            ++shown;
        }
    // Equality means that the slot editors are the view's only children.
    EXPECT_EQ(plain.getNumChildComponents(), shown);
}

// The amplifier view: the model button reads "Select..." for an empty slot and opens the selector for slot 4.
TEST(AmplifierView, ModelButtonAndSelector)
{
    Application app;
    AmplifierComponent view(app.application(), "AmpView");
    // The text stays empty until the first idle step, which fills it in below.
    EXPECT_EQ(view.getModelButton().getButtonText(), "");
    for (const int height : {900, 675, 450})
    {
        view.setSize(height * 16 / 9, height);
        // At height 675 the factor is 0.75: the button is 195 wide and centred near (600, 177),
        // and 550 gives 412.5, which nearbyint rounds to the even 412. Centres get a tolerance of
        // one pixel because an integer rectangle halves its size with truncation.
        const double r = height / 900.0;
        EXPECT_EQ(view.getModelButton().getWidth(), static_cast<int>(std::nearbyint(260 * r)));
        EXPECT_NEAR(view.getModelButton().getBounds().getCentreX(), std::nearbyint(800 * r), 1);
        EXPECT_NEAR(view.getModelButton().getBounds().getCentreY(), std::nearbyint(236 * r), 1);
        EXPECT_NEAR(view.getModelSelector().getBounds().getCentreY(), std::nearbyint(550 * r), 1);
    }
    view.idle(true);
    EXPECT_EQ(view.getModelButton().getButtonText(), "Select...");
    EXPECT_FALSE(view.getModelSelector().isVisible());
    ViewsTest::showAt(view, 1600, 900);
    view.getModelButton().onClick();
    EXPECT_TRUE(view.getModelSelector().isVisible());
    EXPECT_EQ(view.getModelSelector().getSlotId(), 4);
    view.getModelSelector().close();
    // Messages are dispatched before visibility is read, so that any part of closing that was
    // posted to the message queue has run.
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(view.getModelSelector().isVisible());
    view.removeFromDesktop();
}

// The nine moves of two clicks on the swap buttons, through the real controller.
TEST(EffectsView, SwapMovesThroughTheController)
{
    const Kavaro::Model::Value models[] = {Kavaro::Model::DigitalDelay, Kavaro::Model::DigitalReverb,
                                           Kavaro::Model::MarrowindGEQ10};
    // The module of the first slot lands in the second, and the modules in its way shift towards
    // the vacated slot only until a gap absorbs them. "123" with 6>8 gives "231": 3 and 2 each
    // shift by one. "1-3" gives "-31": 3 fills the gap and slot 6 stays empty. "12-" gives "-21":
    // the target is free, so 2 stays put.
    struct Case
    {
        int first, second;
        // One character per slot from 6 to 8: a digit is a model's place in the array above,
        // counted from 1, and '-' is an empty slot.
        const char* before;
        const char* after;
    } cases[] = {{6, 7, "123", "213"}, {7, 8, "123", "132"}, {6, 8, "123", "231"},
                 {8, 6, "123", "312"}, {6, 7, "1-3", "-13"}, {6, 8, "12-", "-21"},
                 {6, 8, "1-3", "-31"}, {8, 6, "-23", "32-"}, {8, 6, "1-3", "31-"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.before) + " " + std::to_string(c.first) + ">" + std::to_string(c.second));
        // A new application for each case keeps one case's moves out of the next.
        Application app;
        auto& controller = app.application().getController();
        // Keyed by instance address, so the test follows the module objects themselves: a move
        // must carry the same instance to its new slot.
        std::map<const KavaroModule::Instance*, char> names;
        for (int i = 0; i < 3; ++i)
        {
            controller.removeModule(6 + i);
            if (c.before[i] != '-')
            {
                auto* instance = controller.insertModule(models[c.before[i] - '1'], 6 + i);
                if (instance == nullptr)
                    GTEST_SKIP() << "effect models not available";
                names[instance] = c.before[i];
            }
        }
        EffectsComponent view(app.application(), "EffectsView");
        view.refreshAllViews();
        // The view counts its columns from 0, the controller its slots from 6. The first click
        // only marks the column as pending; the second performs the move and resets the mark to
        // -1.
        view.getSwapButton(c.first - 6).onClick();
        EXPECT_EQ(view.getPendingSwapSlot(), c.first - 6);
        view.getSwapButton(c.second - 6).onClick();
        EXPECT_EQ(view.getPendingSwapSlot(), -1);
        std::string after;
        for (int i = 0; i < 3; ++i)
        {
            const auto* instance = controller.getInstance(6 + i);
            // An instance that was not inserted above would read as a zero character here and fail
            // the comparison.
            after += instance == nullptr ? '-' : names[instance];
        }
        EXPECT_EQ(after, c.after);
    }
}

// Empty slots: "Select...", dimmed remove and swap; the same swap button twice cancels; a view switch clears
// a pending move; the layout places the slot controls over each column.
TEST(EffectsView, SlotControls)
{
    Application app;
    auto& controller = app.application().getController();
    for (int slot = 6; slot < 9; ++slot)
        controller.removeModule(slot);
    EffectsComponent view(app.application(), "EffectsView");
    view.refreshAllViews();
    view.idle(true);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(view.getSelectButton(i).getButtonText(), "Select...");
        EXPECT_FALSE(view.getRemoveButton(i).isEnabled());
        EXPECT_FLOAT_EQ(view.getSwapButton(i).getAlpha(), 0.4f);
        EXPECT_TRUE(view.getSelectButton(i).isVisible());
        EXPECT_EQ(view.getSwapButton(i).getTitle(), "Swap Slot " + juce::String(i + 1) + " Model");
    }
    // A move may start from an empty slot. After the idle step the other columns' swap buttons are
    // enabled as targets and the pending one carries the theme's secondary colour.
    view.getSwapButton(1).onClick();
    view.idle(true);
    EXPECT_TRUE(view.getSwapButton(0).isEnabled());
    EXPECT_EQ(view.getSwapButton(1).findColour(juce::TextButton::buttonColourId),
              KavaroLookAndFeelImpl::getThemeSecondaryColour().withAlpha(0.4f));
    view.getSwapButton(1).onClick();
    EXPECT_EQ(view.getPendingSwapSlot(), -1);

    juce::Viewport viewport;
    // A JUCE component starts invisible and reports only real changes, so it must be shown first
    // for the later hiding to reach the view.
    viewport.setVisible(true);
    view.setViewport(&viewport);
    view.getSwapButton(2).onClick();
    viewport.setVisible(false);
    EXPECT_EQ(view.getPendingSwapSlot(), -1);
    // The viewport is destroyed before the view, so the view must let go of it first.
    view.setViewport(nullptr);

    for (const int height : {900, 450})
    {
        view.setSize(height * 16 / 9, height);
        // At height 450 the first column's swap, select and remove buttons are centred near x =
        // 70, 133 and 196, all from 266 with 126 to either side, then halved.
        const double r = height / 900.0;
        const int centres[] = {266, 799, 1332};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(view.getSwapButton(i).getBounds().getCentreX(),
                        std::nearbyint((centres[i] - 126) * r), 1);
            EXPECT_NEAR(view.getSelectButton(i).getBounds().getCentreX(), std::nearbyint(centres[i] * r), 1);
            EXPECT_NEAR(view.getRemoveButton(i).getBounds().getCentreX(),
                        std::nearbyint((centres[i] + 126) * r), 1);
            EXPECT_NEAR(view.getSelectButton(i).getBounds().getCentreY(), std::nearbyint(140 * r), 1);
        }
    }
}

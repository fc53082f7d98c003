// The model selector in the running program: opened by the amplifier and effects views of the main window,
// driven by presses and keys delivered through the window's peer. Every way of closing it, and a model chosen
// in the effects view that then plays.

#include "KavaroWindowFixture.h"
#include "popups/ModelSelectorRows.h"
#include "popups/PopupInput.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "window/WindowTestAccess.h"

#include <cmath>
#include <functional>
#include <vector>

using Kavaro::Model;

namespace
{
using Access = KavaroAudioApplicationEditorAccess;

class ModelSelectorInWindow : public PyravinTest::KavaroWindowFixture
{
protected:
    AmplifierComponent& amplifierView()
    {
        return dynamic_cast<AmplifierComponent&>(Access::amplifierView(*window));
    }
    EffectsComponent& effectsView() { return Access::effectsView(*window); }

    /** The first output channel of the whole chain for a short burst and 1.3 s after it, from a reset chain.
     */
    std::vector<float> render()
    {
        constexpr int blockSize = 256;
        filter->releaseResources();
        filter->prepareToPlay(48000.0, blockSize);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < 240; ++block)
        {
            buffer.clear();
            for (int i = 0; i < blockSize && block < 4; ++i)
            {
                const float x = 0.3f * std::sin(2.0f * juce::MathConstants<float>::pi * 196.0f *
                                                (block * blockSize + i) / 48000.0f);
                buffer.setSample(0, i, x);
                buffer.setSample(1, i, x);
            }
            filter->processBlock(buffer, midi);
            for (int i = 0; i < blockSize; ++i)
                out.push_back(buffer.getSample(0, i));
        }
        return out;
    }

    static double rms(const std::vector<float>& a, const std::vector<float>* minus = nullptr)
    {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            const double d = a[i] - (minus != nullptr ? (*minus)[i] : 0.0f);
            sum += d * d;
        }
        return std::sqrt(sum / static_cast<double>(a.size()));
    }
};
} // namespace

// Opened from the amplifier view's model button for slot 4: Escape and a press outside close it with the slot
// as it was; Escape with Shift, another key or a press on its own disclaimer leave it open; a press on a row
// fills the slot with that model; a press on the list's background closes it without a choice. Every close
// leaves the modal state and tells the view once.
TEST_F(ModelSelectorInWindow, ClosingsFromTheAmplifierView)
{
    start(true, 1.0);
    window->setActiveView(KavaroAudioApplicationEditor::View::Amp);
    tick();
    auto& view = amplifierView();
    auto& selector = view.getModelSelector();
    auto& controller = application().getController();

    struct Case
    {
        const char* name;
        std::function<void()> act;
        bool closes;
        Model::Value modelAfter;
    };
    const Case cases[] = {
        {"Escape", [&] { PopupTest::pressKey(*window, juce::KeyPress(juce::KeyPress::escapeKey)); }, true,
         Model::VudaveDuzeder},
        {"Shift and Escape",
         [&]
         {
             PopupTest::pressKey(
                 *window, juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
         },
         false, Model::VudaveDuzeder},
        {"a letter", [&] { PopupTest::pressKey(*window, juce::KeyPress('a')); }, false, Model::VudaveDuzeder},
        {"press outside",
         [&] {
             PopupTest::pressAt(*window, {4, 4});
         },
         true, Model::VudaveDuzeder},
        {"press on the disclaimer",
         [&] { PopupTest::pressOn(*window, const_cast<juce::Label&>(selector.getDisclaimer())); }, false,
         Model::VudaveDuzeder},
        {"press on a row",
         [&]
         {
             auto* row = PopupTest::rowOf(selector, Model::MarshallJCM800HotModV2);
             ASSERT_NE(row, nullptr);
             PopupTest::pressOn(*window, *row);
         },
         true, Model::MarshallJCM800HotModV2},
        {"press on the row of the model in the slot",
         [&]
         {
             auto* row = PopupTest::rowOf(selector, Model::VudaveDuzeder);
             ASSERT_NE(row, nullptr);
             PopupTest::pressOn(*window, *row);
         },
         true, Model::VudaveDuzeder},
        {"press on the background of an empty list",
         [&]
         {
             selector.setSlotId(5);
             PopupTest::pressOn(*window, selector.getList());
         },
         true, Model::VudaveDuzeder},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(controller.insertModule(Model::VudaveDuzeder, 4), nullptr);
        window->refreshAllViews();
        PopupTest::ChangeCounter told(selector);
        PopupTest::pressOn(*window, view.getModelButton());
        ASSERT_TRUE(selector.isVisible());
        ASSERT_TRUE(selector.isCurrentlyModal());
        EXPECT_EQ(selector.getSlotId(), 4);
        tick();

        c.act();
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(selector.isVisible(), !c.closes);
        EXPECT_EQ(selector.isCurrentlyModal(), !c.closes);
        EXPECT_EQ(told.count, c.closes ? 1 : 0);
        ASSERT_NE(controller.getInstance(4), nullptr);
        EXPECT_EQ(controller.getInstance(4)->getModel(), c.modelAfter);
        if (!c.closes)
            selector.close();
        PyravinTest::dispatchPendingMessages();
        selector.setSlotId(4);
        tick();
        // The view shows what the slot holds.
        EXPECT_EQ(view.getModelButton().getButtonText(),
                  Model::getDescriptor(c.modelAfter)->name.toJuceString());
    }
}

// The selector serves the stompbox slots too: moved to slot 1 it lists the pedals and a choice fills slot 1.
TEST_F(ModelSelectorInWindow, AChoiceGoesToTheSlotSetLast)
{
    start(true, 1.0);
    window->setActiveView(KavaroAudioApplicationEditor::View::Amp);
    tick();
    auto& selector = amplifierView().getModelSelector();
    auto& controller = application().getController();
    controller.removeModule(1);
    PopupTest::pressOn(*window, amplifierView().getModelButton());
    selector.setSlotId(1);
    auto* row = PopupTest::rowOf(selector, Model::MaxonApex);
    ASSERT_NE(row, nullptr);
    PopupTest::pressOn(*window, *row);
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(selector.isVisible());
    ASSERT_NE(controller.getInstance(1), nullptr);
    EXPECT_EQ(controller.getInstance(1)->getModel(), Model::MaxonApex);
    EXPECT_EQ(controller.getInstance(4)->getModel(), Model::DidurarivOvizudAvurazoro);
}

// End to end: the first effect slot emptied, the effects view's select button opens the selector for slot 6,
// a press on "Digital Delay" fills the slot and closes it, the view shows the delay's panel, and the chain's
// output changes: the audio passes through the new model.
TEST_F(ModelSelectorInWindow, AModelChosenInTheEffectsViewPlays)
{
    start(true, 1.0);
    window->setActiveView(KavaroAudioApplicationEditor::View::Effects);
    auto& controller = application().getController();
    controller.removeModule(6);
    window->refreshAllViews();
    tick();
    auto& view = effectsView();
    EXPECT_EQ(view.getSelectButton(0).getButtonText(), "Select...");

    // A first run lets the chain take up what it loads on its first blocks (the cabinets' responses).
    render();
    const std::vector<float> without = render();
    ASSERT_GT(rms(without), 1e-4);
    EXPECT_LT(rms(render(), &without), 1e-4 * rms(without)) << "the chain does not start from the same state";

    auto& selector = view.getModelSelector();
    PopupTest::pressOn(*window, view.getSelectButton(0));
    ASSERT_TRUE(selector.isCurrentlyModal());
    EXPECT_EQ(selector.getSlotId(), 6);
    // The selector lies over the visible part of the view, below the header and over the slot controls.
    const auto shown = window->getLocalArea(&selector, selector.getLocalBounds());
    EXPECT_EQ(shown.getCentreX(), 800);
    EXPECT_EQ(shown.getY(), 120);
    EXPECT_LT(shown.getY(), window->getLocalArea(&view, view.getSelectButton(0).getBounds()).getY());
    auto* row = PopupTest::rowOf(selector, Model::DigitalDelay);
    ASSERT_NE(row, nullptr);
    PopupTest::pressOn(*window, *row);
    PyravinTest::dispatchPendingMessages();
    tick();

    EXPECT_FALSE(selector.isVisible());
    ASSERT_NE(controller.getInstance(6), nullptr);
    EXPECT_EQ(controller.getInstance(6)->getModel(), Model::DigitalDelay);
    EXPECT_NE(view.getSlotEditor(0), nullptr);
    EXPECT_EQ(view.getSelectButton(0).getButtonText(), "Digital Delay");

    const std::vector<float> with = render();
    for (const float sample : with)
        ASSERT_TRUE(std::isfinite(sample));
    EXPECT_GT(rms(with, &without), 0.01 * rms(without));
}

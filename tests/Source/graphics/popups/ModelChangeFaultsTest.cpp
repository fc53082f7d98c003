// A model chosen through the selector in the running window: heard at once, the first time in a session too,
// without holding the window.

#include "KavaroWindowFixture.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/chain/KavaroAudioProcessor.h"
#include "graphics/modules/ModuleEditorHandle.h"
#include "graphics/views/ViewSupport.h"
#include "popups/ModelSelectorRows.h"
#include "popups/PopupInput.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "window/WindowTestAccess.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

using Kavaro::Model;

namespace
{
using Access = KavaroAudioApplicationEditorAccess;

/** What this thread has run, in milliseconds: the message thread's own work, whatever else shares the core.
 */
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

class ModelChangeFaults : public PyravinTest::KavaroWindowFixture
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 128;
    /** A change is heard within 150 ms of the press: the press's work, then at most one block. */
    static constexpr double heardWithinMs = 150.0 - 1000.0 * blockSize / sampleRate;
    /** The window, refreshed at 30 Hz, may skip no more than three frames: no gap over 100 ms. */
    static constexpr double longestFrameGapMs = 100.0;
    static constexpr int largeWidth = 2560;

    void SetUp() override
    {
        KavaroWindowFixture::SetUp();
        writeBanks();
        start(true, 1.0);
        filter->prepareToPlay(sampleRate, blockSize);
        window->setActiveView(KavaroAudioApplicationEditor::View::Amp);
        // As large as on a 2560 x 1440 display, where every picture is rescaled to the most pixels.
        window->setSize(largeWidth, largeWidth * 9 / 16);
        tick();
    }

    /** The banks the program starts with: none (it makes the factory bank) unless a test says otherwise. */
    virtual void writeBanks() {}

    AmplifierComponent& amplifierView()
    {
        return dynamic_cast<AmplifierComponent&>(Access::amplifierView(*window));
    }

    /** The row of a model listed by the amplifier view's selector, or null. */
    ModelSelectorTableItem* rowOf(Model::Value model)
    {
        return PopupTest::rowOf(amplifierView().getModelSelector(), model);
    }

    EffectsComponent& effectsView() { return Access::effectsView(*window); }
    StompboxesComponent& stompboxesView() { return Access::stompboxesView(*window); }

    /** The model the chain plays in a slot (what the next block sounds like). */
    Model::Value playing(int slot = KavaroAudioProcessor::amplifierSlot)
    {
        const auto* instance = application().getChainProcessor().getInstance(slot);
        return instance != nullptr ? instance->getModel() : static_cast<Model::Value>(-1);
    }

    /** The panel a view shows when it is the panel of the slot's instance (without making that panel). */
    KavaroModuleEditor* slotPanel(int slot, KavaroModuleEditor* shown)
    {
        const auto* instance = application().getController().getInstance(slot);
        const auto* handle =
            instance != nullptr ? dynamic_cast<const ModuleEditorHandle*>(instance->getEditor()) : nullptr;
        return handle != nullptr && handle->hasEditor() && &handle->getEditor() == shown ? shown : nullptr;
    }

    /** Shows a view and lets the window paint it for the first time. */
    void showView(KavaroAudioApplicationEditor::View::Value view)
    {
        window->setActiveView(view);
        (void)window->createComponentSnapshot(window->getLocalBounds());
        PyravinTest::dispatchPendingMessages();
        tick();
    }

    /** The message thread's time for one step of work. */
    static double timed(const std::function<void()>& work)
    {
        const double started = threadMilliseconds();
        work();
        return threadMilliseconds() - started;
    }

    /** A press that changes the slot's model: it plays once the press is over, and the press held the
        message thread for no longer than a change may take to be heard, nor than the longest frame gap. */
    void expectHeardAtOnce(const std::function<void()>& press, int slot, Model::Value model)
    {
        const double pressMs = timed(press);
        EXPECT_EQ(playing(slot), model);
        EXPECT_LE(pressMs, heardWithinMs) << "the press took " << pressMs << " ms of the message thread";
        EXPECT_LE(pressMs, longestFrameGapMs);
    }

    /** Runs the window's messages and idle steps, one at a time, until the view shows the slot's panel: none
        of them holds the message thread longer than a frame gap while the pictures are decoded (the message
        that brings the panel and the panel's first paint are not counted). */
    void expectPanelWithoutHoldingTheWindow(const std::function<KavaroModuleEditor*()>& panel)
    {
        double longestMs = 0.0;
        const auto before = std::chrono::steady_clock::now();
        while (panel() == nullptr && std::chrono::steady_clock::now() - before < std::chrono::minutes(2))
        {
            bool dispatched = true;
            while (dispatched && panel() == nullptr)
            {
                const double ms = timed([&] { dispatched = juce::dispatchNextMessageOnSystemQueue(true); });
                if (panel() == nullptr)
                    longestMs = std::max(longestMs, ms);
            }
            if (panel() == nullptr)
            {
                longestMs = std::max(longestMs, timed([&] { tick(); }));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        ASSERT_NE(panel(), nullptr);
        EXPECT_LE(longestMs, longestFrameGapMs)
            << "a message took " << longestMs << " ms of the message thread";
        // The panel's first paint, not counted either.
        PyravinTest::dispatchPendingMessages();
        tick();
    }
};
} // namespace

// The first change to each amplifier, from the window as the program starts it: the press on the selector's
// row puts the model into the chain within its own work, which holds the message thread no longer than the
// longest frame gap, and the view then shows the new panel, whose first repaint holds it no longer either.
// The panel's pictures used to be inflated and decoded on the press (300 to 800 ms per amplifier, the old
// model playing on), and every picture of the window rescaled on every repaint (120 to 260 ms).
TEST_F(ModelChangeFaults, TheFirstChangeToEachAmplifierIsHeardAtOnceWithoutHoldingTheWindow)
{
    // As the standalone program asks for it; the window's first idle step after its first paint starts it.
    window->prefetchModelArt();
    (void)window->createComponentSnapshot(window->getLocalBounds());
    tick();
    ASSERT_TRUE(window->getModelArtPrefetch().isStarted());
    // The pictures are decoded beside the window, which goes on with its start.
    const auto before = std::chrono::steady_clock::now();
    while (!window->getModelArtPrefetch().isDone() &&
           std::chrono::steady_clock::now() - before < std::chrono::minutes(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(window->getModelArtPrefetch().isDone());
    auto& view = amplifierView();
    (void)view.createComponentSnapshot(view.getLocalBounds());

    const Model::Value first = playing();
    std::vector<Model::Value> order;
    for (const Model::Value model : view.getModelSelector().getList().getListedModels())
        if (model != first && Model::getDescriptor(model)->enabled)
            order.push_back(model);
    order.push_back(first);
    ASSERT_GE(order.size(), 3u);
    for (const Model::Value model : order)
    {
        SCOPED_TRACE(Model::getDescriptor(model)->name.toJuceString());
        PopupTest::pressOn(*window, view.getModelButton());
        ASSERT_TRUE(view.getModelSelector().isCurrentlyModal());
        auto* row = rowOf(model);
        ASSERT_NE(row, nullptr);

        double started = threadMilliseconds();
        PopupTest::pressOn(*window, *row);
        const double pressMs = threadMilliseconds() - started;
        EXPECT_EQ(playing(), model);
        EXPECT_LE(pressMs, heardWithinMs) << "the press took " << pressMs << " ms of the message thread";
        EXPECT_LE(pressMs, longestFrameGapMs);

        PyravinTest::dispatchPendingMessages();
        tick();
        EXPECT_NE(view.getAmpEditor(), nullptr);
        EXPECT_EQ(view.getModelButton().getButtonText(), Model::getDescriptor(model)->name.toJuceString());

        // The window's first full repaint with the new panel, which is one message of the message thread.
        started = threadMilliseconds();
        (void)window->createComponentSnapshot(window->getLocalBounds());
        const double repaintMs = threadMilliseconds() - started;
        EXPECT_LE(repaintMs, longestFrameGapMs)
            << "the repaint took " << repaintMs << " ms of the message thread";
    }
}

namespace
{
/** A session that starts with one pedal and one effect, so that the others are used first in it. */
class FirstModelUseFaults : public ModelChangeFaults
{
protected:
    static constexpr int pedalSlot = 0;
    static constexpr int effectSlot = EffectsComponent::firstSlot;
    static constexpr Model::Value pedalAtStart = Model::BossGE7;
    static constexpr Model::Value effectAtStart = Model::MarrowindGEQ10;
    static constexpr Model::Value pedal = Model::MaxonApex;
    static constexpr Model::Value effect = Model::DigitalReverb;

    /** A bank of two presets: the amplifier, a pedal and an effect, the other slots empty; the next preset
        with another pedal. */
    void writeBanks() override
    {
        using Slot = KavaroProgramLayout::Metadata::Slot;
        const auto holding = [](Model::Value model)
        {
            Pyravin::Variant value{Pyravin::NamedVariantSet()};
            value.objectValue().set("Model", Pyravin::Variant(Model::getDescriptor(model)->name));
            return value;
        };
        Pyravin::ProgramBank bank = PyravinTest::makeBank("Default", {"Start", "Other Pedal"});
        for (int preset = 0; preset < 2; ++preset)
        {
            Pyravin::Program& program = bank.getProgram(preset);
            for (int slot = 0; slot < KavaroController::numSlots; ++slot)
                if (slot != KavaroAudioProcessor::cabinetSlot)
                    program.setMetadataValue(Slot::forSlot(slot), Pyravin::Variant());
            program.setMetadataValue(Slot::forSlot(KavaroAudioProcessor::amplifierSlot),
                                     holding(Model::DidurarivOvizudAvurazoro));
            program.setMetadataValue(Slot::forSlot(pedalSlot), holding(preset == 0 ? pedalAtStart : pedal));
            program.setMetadataValue(Slot::forSlot(effectSlot), holding(effectAtStart));
        }
        PyravinTest::writeBankFile(bank);
    }
};
} // namespace

// The first change of each kind of slot straight after the window's first paint, before the pictures of any
// model are decoded ahead: each amplifier and an effect through their selectors, a pedal through the next
// preset. The model plays once the press is over, which holds the message thread no longer than the longest
// frame gap; its panel's pictures are decoded beside the window, which keeps painting, and the panel shows
// when they are in. The press used to decode them itself (300 to 800 ms, the old model playing on). The first
// paint of a new panel at this size, its background rescaled once, is not held to the frame gap here: while
// the decoder works beside it, it takes 60 to 120 ms alone and up to 250 ms six tests to a core (the test
// above holds an amplifier's, its pictures decoded ahead, to it).
TEST_F(FirstModelUseFaults, AFirstChangeOfAnySlotStraightAfterTheFirstPaintIsHeardAtOnceWhileTheWindowPaints)
{
    ASSERT_EQ(playing(pedalSlot), pedalAtStart);
    ASSERT_EQ(playing(effectSlot), effectAtStart);
    for (int slot = 0; slot < KavaroController::numSlots; ++slot)
        ASSERT_TRUE(playing(slot) != pedal && playing(slot) != effect) << slot;

    window->prefetchModelArt();
    (void)window->createComponentSnapshot(window->getLocalBounds());
    tick();
    ASSERT_TRUE(window->getModelArtPrefetch().isStarted());

    auto& amplifiers = amplifierView();
    const Model::Value first = playing();
    for (const Model::Value model : amplifiers.getModelSelector().getList().getListedModels())
    {
        if (model == first || !Model::getDescriptor(model)->enabled)
            continue;
        SCOPED_TRACE(Model::getDescriptor(model)->name.toJuceString());
        PopupTest::pressOn(*window, amplifiers.getModelButton());
        ASSERT_TRUE(amplifiers.getModelSelector().isCurrentlyModal());
        auto* row = rowOf(model);
        ASSERT_NE(row, nullptr);
        expectHeardAtOnce([&] { PopupTest::pressOn(*window, *row); }, KavaroAudioProcessor::amplifierSlot,
                          model);
        expectPanelWithoutHoldingTheWindow(
            [&] { return slotPanel(KavaroAudioProcessor::amplifierSlot, amplifiers.getAmpEditor()); });
        EXPECT_EQ(amplifiers.getModelButton().getButtonText(),
                  Model::getDescriptor(model)->name.toJuceString());
    }

    {
        SCOPED_TRACE(Model::getDescriptor(effect)->name.toJuceString());
        showView(KavaroAudioApplicationEditor::View::Effects);
        auto& effects = effectsView();
        PopupTest::pressOn(*window, effects.getSelectButton(0));
        ASSERT_TRUE(effects.getModelSelector().isCurrentlyModal());
        auto* row = PopupTest::rowOf(effects.getModelSelector(), effect);
        ASSERT_NE(row, nullptr);
        expectHeardAtOnce([&] { PopupTest::pressOn(*window, *row); }, effectSlot, effect);
        expectPanelWithoutHoldingTheWindow([&] { return slotPanel(effectSlot, effects.getSlotEditor(0)); });
        EXPECT_EQ(effects.getSelectButton(0).getButtonText(),
                  Model::getDescriptor(effect)->name.toJuceString());
    }

    {
        SCOPED_TRACE(Model::getDescriptor(pedal)->name.toJuceString());
        showView(KavaroAudioApplicationEditor::View::Stomps);
        auto& pedals = stompboxesView();
        expectHeardAtOnce([&] { PopupTest::pressOn(*window, Access::nextPresetButton(*window)); }, pedalSlot,
                          pedal);
        expectPanelWithoutHoldingTheWindow([&]
                                           { return slotPanel(pedalSlot, pedals.getSlotEditor(pedalSlot)); });
    }
}

// Choices that follow each other before the first one's pictures are in: the last choice plays and its panel
// is the one shown, whatever answer of the decoder comes first, a model chosen again while it waits included;
// the window then closes with the decoder's thread still at work on the amplifiers.
TEST_F(ModelChangeFaults, ChoicesInQuickSuccessionShowTheLastChoicesPanel)
{
    window->prefetchModelArt();
    (void)window->createComponentSnapshot(window->getLocalBounds());
    tick();
    ASSERT_TRUE(window->getModelArtPrefetch().isStarted());
    auto& view = amplifierView();
    const Model::Value first = playing();
    std::vector<Model::Value> others;
    for (const Model::Value model : view.getModelSelector().getList().getListedModels())
        if (model != first && Model::getDescriptor(model)->enabled)
            others.push_back(model);
    ASSERT_GE(others.size(), 2u);
    const auto choose = [&](Model::Value model)
    {
        PopupTest::pressOn(*window, view.getModelButton());
        ASSERT_TRUE(view.getModelSelector().isCurrentlyModal());
        auto* row = rowOf(model);
        ASSERT_NE(row, nullptr);
        PopupTest::pressOn(*window, *row);
        EXPECT_EQ(playing(), model);
    };
    // The second again, and back to the first, all before any answer.
    const std::vector<Model::Value> choices = {others[0], others[1], others[0], others[1], first};
    for (const Model::Value model : choices)
        choose(model);
    EXPECT_EQ(view.getAmpEditor(), KavaroViews::editorOf(application().getController().getInstance(
                                       KavaroAudioProcessor::amplifierSlot)));
    // Once both waited-for models are decoded and their answers delivered: the last choice's panel.
    choose(others[1]);
    const auto& art = window->getModelArtPrefetch();
    const auto before = std::chrono::steady_clock::now();
    while (!(art.isDecoded(others[0]) && art.isDecoded(others[1])) &&
           std::chrono::steady_clock::now() - before < std::chrono::minutes(2))
    {
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(art.isDecoded(others[0]) && art.isDecoded(others[1]));
    PyravinTest::dispatchPendingMessages();
    tick();
    EXPECT_EQ(playing(), others[1]);
    ASSERT_NE(view.getAmpEditor(), nullptr);
    EXPECT_EQ(view.getAmpEditor(), KavaroViews::editorOf(application().getController().getInstance(
                                       KavaroAudioProcessor::amplifierSlot)));
    EXPECT_EQ(view.getAmpEditor()->getParentComponent(), &view);
    EXPECT_EQ(view.getModelButton().getButtonText(), Model::getDescriptor(others[1])->name.toJuceString());
}

// The desktop hands over every press that waited while the message thread worked before any message that
// work posted. A choice closes the selector within its own press, so that the press after it reaches the
// model button under it and opens the selector again; the selector used to close through a posted message,
// and that press fell on the still open list instead (its first row chosen, or the list closed under the next
// press).
TEST_F(ModelChangeFaults, AChoiceClosesTheSelectorWithinItsPressSoThatTheNextPressReachesTheButton)
{
    auto& view = amplifierView();
    auto& selector = view.getModelSelector();
    const std::vector<Model::Value> listed = selector.getList().getListedModels();
    std::vector<Model::Value> choices;
    for (const Model::Value model : listed)
        if (model != playing() && model != listed.front() && Model::getDescriptor(model)->enabled)
            choices.push_back(model);
    choices.push_back(listed.front());
    ASSERT_GE(choices.size(), 2u);

    PopupTest::pressOn(*window, view.getModelButton());
    ASSERT_TRUE(selector.isCurrentlyModal());
    for (const Model::Value model : choices)
    {
        SCOPED_TRACE(Model::getDescriptor(model)->name.toJuceString());
        auto* row = rowOf(model);
        ASSERT_NE(row, nullptr);
        PopupTest::pressOn(*window, *row);
        EXPECT_EQ(playing(), model);
        EXPECT_FALSE(selector.isVisible());
        EXPECT_FALSE(selector.isCurrentlyModal());
        // The next press, before any message: on the model button, which opens the selector again.
        PopupTest::pressOn(*window, view.getModelButton());
        EXPECT_EQ(playing(), model);
        EXPECT_TRUE(selector.isCurrentlyModal());
    }
    PyravinTest::dispatchPendingMessages();
    tick();
    EXPECT_TRUE(selector.isCurrentlyModal());
    EXPECT_EQ(view.getModelButton().getButtonText(),
              Model::getDescriptor(choices.back())->name.toJuceString());
    PopupTest::pressKey(*window, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_FALSE(selector.isVisible());
}

// The panels idling at 30 Hz and the amplifier's knobs dragged while a thread marked as the audio thread runs
// the application's blocks: that thread allocates nothing and takes no lock. Also gives each amplifier
// panel's idle time per tick (printed and recorded as a test property).

#include "EditorTestSupport.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"
#include "render/AudioThreadProbe.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>
#include <vector>

using Kavaro::Model;
using Probe = Pyravin::Render::AudioThreadProbe;

namespace
{
/** The application's blocks (stereo, 64 samples) on a thread of their own, marked as the audio thread. */
class AudioThread
{
public:
    explicit AudioThread(KavaroAudioApplication& application)
        : thread(
              [this, &application]
              {
                  std::vector<float> left(64), right(64);
                  float* channels[2] = {left.data(), right.data()};
                  Probe::setAudioThread(true);
                  int n = 0;
                  while (!done.load())
                  {
                      for (size_t i = 0; i < left.size(); ++i)
                          left[i] = right[i] = 0.2f * std::sin(0.03f * static_cast<float>(n++));
                      application.processBlock(channels, 2, 2, 64, nullptr, 0);
                      blocks.fetch_add(1);
                  }
                  Probe::setAudioThread(false);
              })
    {
    }
    ~AudioThread()
    {
        done.store(true);
        thread.join();
    }
    int getBlocks() const { return blocks.load(); }

private:
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread thread;
};
} // namespace

TEST(EditorRealTimeSafety, IdlingAndDraggingPanelsLeaveTheAudioThreadAlone)
{
    ASSERT_TRUE(Probe::isActive());
    // The application behind JUCE's processor bridge with a main window, so that every tick runs the whole
    // idle step, the panels' own onIdle included.
    Pyravin::juce_ext::AudioApplication filter(std::make_unique<KavaroAudioApplication>(false));
    auto& application = static_cast<KavaroAudioApplication&>(filter.getApplication());
    filter.prepareToPlay(48000.0, 64);
    Pyravin::juce_ext::AudioApplicationEditor window(filter, "Main");
    auto& controller = application.getController();
    controller.setModuleMasterEditor(&window);
    // Every pedal in the stompbox slots (0 to 3) and every effect in the effect slots (from 6), in record
    // order; then each amplifier in its slot (4) in turn.
    std::vector<int> placed;
    std::vector<Model::Value> amplifiers;
    int nextStompbox = 0;
    int nextEffect = 6;
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        if (record.kind == Model::Kind::Amplifier)
        {
            amplifiers.push_back(record.model);
            continue;
        }
        const int slot = record.kind == Model::Kind::Stompbox ? nextStompbox++ : nextEffect++;
        ASSERT_NE(controller.insertModule(record.model, slot), nullptr) << record.name;
        placed.push_back(slot);
    }

    for (const Model::Value amplifier : amplifiers)
    {
        KavaroModule::Instance* instance = controller.insertModule(amplifier, 4);
        ASSERT_NE(instance, nullptr);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        // The knobs of the panel's table, dragged in turn, one a tick: up, then down again.
        std::vector<const PanelControl*> knobs;
        for (const PanelControl& row : ModuleEditors::tableOf(amplifier).controls)
            if (row.kind == PanelControl::Kind::knob)
                knobs.push_back(&row);
        ASSERT_FALSE(knobs.empty()) << Model::getDescriptor(amplifier)->name.toStdString();
        Probe::reset();
        AudioThread audio(application);
        const int ticks = 30;
        double idleSeconds = 0.0;
        for (int tick = 0; tick < ticks; ++tick)
        {
            const auto start = std::chrono::steady_clock::now();
            panel.idle(true);
            for (int slot : placed)
                EditorTest::panelOf(*controller.getInstance(slot)).idle(true);
            idleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const PanelControl& knob = *knobs[static_cast<size_t>(tick) % knobs.size()];
            const bool up = (static_cast<size_t>(tick) / knobs.size()) % 2 == 0;
            EXPECT_NE(EditorTest::dragAt(panel, knob.x, knob.y, up ? -30.0f : 30.0f), nullptr) << knob.name;
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        // The amplifier panel alone, many ticks for a steady figure.
        const auto start = std::chrono::steady_clock::now();
        const int figureTicks = 2000;
        for (int tick = 0; tick < figureTicks; ++tick)
            panel.idle(true);
        const double microseconds =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
            figureTicks;
        const std::string name = Model::getDescriptor(amplifier)->name.toStdString();
        std::cout << "[ idle ] " << name << ": " << microseconds << " us per tick\n";
        ::testing::Test::RecordProperty("idle_us_" + std::to_string(static_cast<int>(amplifier)),
                                        std::to_string(microseconds));
        while (audio.getBlocks() < 10)
            std::this_thread::yield();
        EXPECT_EQ(Probe::getAllocations(), 0) << name;
        EXPECT_EQ(Probe::getLockAcquisitions(), 0) << name;
        EXPECT_GT(idleSeconds, 0.0);
    }
    controller.setModuleMasterEditor(nullptr);
}

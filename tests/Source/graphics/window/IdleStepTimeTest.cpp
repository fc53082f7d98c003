// The time the window's idle step takes per tick with each view shown and nothing changing: a measure printed
// for a person comparing two builds (the window's timer runs the step 30 times a second), not a limit.

#include "KavaroWindowFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace
{
class IdleStepTime : public PyravinTest::KavaroWindowFixture
{
};
} // namespace

TEST_F(IdleStepTime, PrintsMicrosecondsPerTickForEveryView)
{
    start(true, 1.0);
    using View = KavaroAudioApplicationEditor::View;
    const std::pair<View::Value, const char*> views[] = {
        {View::Stomps, "stomps"}, {View::Amp, "amp"}, {View::Cab, "cab"}, {View::Effects, "effects"}};
    constexpr int ticks = 3000;
    for (const auto& [view, name] : views)
    {
        window->setActiveView(view);
        tick(30);
        // The fastest of five rounds: the least disturbed by other work on the machine.
        double best = 0.0;
        for (int round = 0; round < 5; ++round)
        {
            const auto begin = std::chrono::steady_clock::now();
            tick(ticks);
            const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
            const double perTick = spent.count() / ticks;
            best = round == 0 ? perTick : std::min(best, perTick);
        }
        std::printf("idle step with the %s view: %.2f us per tick\n", name, best);
        RecordProperty(std::string("microsecondsPerTick_") + name, juce::String(best, 2).toStdString());
        EXPECT_GT(best, 0.0);
    }
}

#include "models/bossge7/BossGE7.h"
#include "models/liverkick/AirisEffectsLiverkick.h"
#include "models/marrowindgeq10/MarrowindGEQ10.h"
#include "models/maxonapex/MaxonApex.h"

#include "AudioThreadRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Pyravin
{
namespace
{
using Model = ProgrammableSpecializedAudioProcessor<double>;

struct Case
{
    const char* name;
    std::function<std::unique_ptr<Model>()> create;
    std::vector<int> parameters; // changed on the control thread
    bool settlesAtOnce;          // no crossfade: the last setting is heard from the next block on
};

std::vector<double> impulseResponseAfterReset(Model& model)
{
    model.resetMemory();
    std::vector<double> h(1024, 0.0);
    h[0] = 1.0;
    model.processMono(h.data(), h.data(), 1024);
    return h;
}

// Parameters change on a control thread while the audio thread processes. Coefficient sets reach the audio
// thread whole (triple buffers, the factorizers' published sets, atomics); the output stays finite, and an
// equaliser then answers exactly like a fresh one given the same final settings.
TEST(PedalsThreadSafety, ParameterChangesWhileProcessing)
{
    const Case cases[] = {
        {"GE-7", [] { return std::make_unique<BossGE7>("GE-7", 48000.0f); }, {1, 3, 7, 8}, true},
        {"GEQ10",
         [] { return std::make_unique<MarrowindGEQ10>("GEQ10", 48000.0f); },
         {1, 6, 10, 11, 12, 13},
         true},
        {"Liverkick",
         [] { return std::make_unique<AirisEffectsLiverkick>("Liverkick", 48000.0f); },
         {1, 2, 3},
         false},
        {"Dado", [] { return std::make_unique<MaxonApex>("Dado", 192000.0f); }, {1, 2, 3}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto model = c.create();
        PyravinTest::AudioThreadRunner<Model> audio(*model);

        float v = 0.0f;
        for (int i = 0; i < 300; ++i)
        {
            v = static_cast<float>(i % 11) / 10.0f;
            for (const int index : c.parameters)
                model->setParameterValue(index, index % 2 == 0 ? v : 1.0f - v);
            std::this_thread::yield();
        }
        audio.stop();
        EXPECT_TRUE(audio.allOutputFinite());

        if (c.settlesAtOnce)
        {
            auto fresh = c.create();
            for (const int index : c.parameters)
                fresh->setParameterValue(index, index % 2 == 0 ? v : 1.0f - v);
            EXPECT_EQ(impulseResponseAfterReset(*model), impulseResponseAfterReset(*fresh));
        }
    }
}

} // namespace
} // namespace Pyravin

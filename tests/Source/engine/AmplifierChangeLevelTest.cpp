#include "GeneratedCabinetFolder.h"
#include "engine/application/KavaroAudioApplication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace model_change
{
using Model = Kavaro::Model;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int window = 480;             // 10 ms
constexpr int changeAt = 48000;         // 1 s, on a window's and a block's boundary
constexpr int total = changeAt + 24000; // then 0.5 s more
constexpr int watchedWindows = 20;      // the 200 ms after the change

/** The application on the factory preset's generated cabinets, played a 277 Hz sine at -14 dBFS (from
    silenceUntil on); change() runs at changeAt. Returns the 10-ms RMS levels of the output in dBFS. */
std::vector<double> levels(KavaroCabinetManager& manager, const std::function<void(KavaroController&)>& setUp,
                           const std::function<void(KavaroController&)>& change, int silenceUntil)
{
    auto application = std::make_unique<KavaroAudioApplication>(
        false, KavaroAudioApplication::ServiceLayerFactory{}, manager);
    application->prepareToPlay(sampleRate, blockSize);
    setUp(application->getController());
    application->dispatchPostedCalls();
    std::vector<float> left(blockSize), right(blockSize);
    std::vector<double> result;
    double sum = 0.0;
    int inWindow = 0;
    const double amplitude = std::pow(10.0, -14.0 / 20.0) * std::sqrt(2.0);
    for (int n = 0; n < total; n += blockSize)
    {
        if (n == changeAt)
            change(application->getController());
        for (int i = 0; i < blockSize; ++i)
        {
            left[i] =
                n + i < silenceUntil
                    ? 0.0f
                    : static_cast<float>(amplitude * std::sin(2.0 * M_PI * 277.0 * (n + i) / sampleRate));
            right[i] = 0.0f;
        }
        float* channels[2] = {left.data(), right.data()};
        application->processBlock(channels, 1, 2, blockSize, nullptr, 0);
        for (int i = 0; i < blockSize; ++i)
        {
            sum += static_cast<double>(left[i]) * left[i];
            if (++inWindow == window)
            {
                result.push_back(10.0 * std::log10(sum / window + 1e-30));
                sum = 0.0;
                inWindow = 0;
            }
        }
    }
    return result;
}

/** The mean level of the windows [first, last). */
double steadyLevel(const std::vector<double>& levels, int first, int last)
{
    double sum = 0.0;
    for (int w = first; w < last; ++w)
        sum += levels[static_cast<size_t>(w)];
    return sum / (last - first);
}

struct Change
{
    int slot;
    Model::Value from, to;
};
} // namespace model_change

// A steady sine while a model changes: every 10-ms window of the 200 ms after the change stays within 1 dB
// of the louder of the two steady levels, or of the new model's own attack (its windows when the same sine
// starts from silence through it), whichever is higher. The new model used to start from cleared memories and
// swell up to 10 dB over its steady level while its stages settled.
TEST(ModelChangeLevelFaults, AModelChangeIsNoLouderThanTheLouderModelOrTheNewModelsOwnAttack)
{
    using namespace model_change;
    PyravinTest::GeneratedCabinetFolder cabinets(PyravinTest::factoryPresetCabinets());
    KavaroCabinetManager manager(Pyravin::File(Pyravin::String(cabinets.path().string())), "kvc");
    const Model::Value amplifiers[] = {Model::VudaveDuzeder, Model::DidurarivOvizudAvurazoro,
                                       Model::MarshallJCM800HotModV2};
    const Model::Value pedals[] = {Model::MaxonApex, Model::AirisEffectsLiverkick, Model::BossGE7};
    std::vector<Change> changes;
    for (const auto* models : {amplifiers, pedals})
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                if (a != b)
                    changes.push_back({models == amplifiers ? 4 : 1, models[a], models[b]});

    const int changeWindow = changeAt / window;
    for (const Change& c : changes)
    {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << ": model " << c.from << " to " << c.to);
        const auto put = [](int slot, Model::Value model) {
            return [=](KavaroController& controller)
            { ASSERT_NE(controller.insertModule(model, slot), nullptr); };
        };
        const auto nothing = [](KavaroController&) {};
        const auto changed = levels(manager, put(c.slot, c.from), put(c.slot, c.to), 0);
        const auto attack = levels(manager, put(c.slot, c.to), nothing, changeAt);
        const double before = steadyLevel(changed, changeWindow - 20, changeWindow);
        const double after =
            steadyLevel(changed, static_cast<int>(changed.size()) - 20, static_cast<int>(changed.size()));
        const double louder = std::max(before, after);
        for (int w = changeWindow; w < changeWindow + watchedWindows; ++w)
        {
            const double bound = std::max(louder, attack[static_cast<size_t>(w)]) + 1.0;
            EXPECT_LE(changed[static_cast<size_t>(w)], bound)
                << "window " << w - changeWindow << " after the change (steady " << before << " and " << after
                << " dBFS, the model's own attack " << attack[static_cast<size_t>(w)] << " dBFS)";
        }
    }
}

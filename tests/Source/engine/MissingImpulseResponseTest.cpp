#include "GeneratedCabinetFolder.h"
#include "StoredBankFiles.h"
#include "cabinets/Biquad.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "render/ChainRenderer.h"
#include "render/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using Pyravin::Variant;
using Pyravin::Render::ChainRenderer;
using Layout = KavaroProgramLayout;

namespace
{
constexpr double rate = 48000.0;

/** RMS in dBFS of the second half (the tone settled). */
double rmsDb(const std::vector<float>& samples)
{
    double sum = 0.0;
    const size_t from = samples.size() / 2;
    for (size_t i = from; i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return 10.0 * std::log10(sum / static_cast<double>(samples.size() - from) + 1e-30);
}

/** Energy above 8 kHz (two cookbook high-pass sections) of the second half, in dB. */
double highBandDb(const std::vector<float>& samples)
{
    auto first = Pyravin::Cabinets::Biquad::highPass(rate, 8000.0, 0.7071);
    auto second = Pyravin::Cabinets::Biquad::highPass(rate, 8000.0, 0.7071);
    double high = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double y = second.process(first.process(samples[i]));
        if (i >= samples.size() / 2)
            high += y * y;
    }
    return 10.0 * std::log10(high + 1e-30);
}

/** A short, dark impulse response unlike the built-in cabinets: a decaying two-pole low-pass ring. */
void writeImpulseResponse(const std::string& path)
{
    Pyravin::Render::AudioData ir;
    ir.sampleRate = rate;
    ir.channels.emplace_back(2400);
    auto lowPass = Pyravin::Cabinets::Biquad::lowPass(rate, 1500.0, 4.0);
    for (size_t i = 0; i < ir.channels[0].size(); ++i)
        ir.channels[0][i] = static_cast<float>(lowPass.process(i == 0 ? 1.0 : 0.0));
    std::string error;
    ASSERT_TRUE(Pyravin::Render::WavFile::write(path, ir, error)) << error;
}

} // namespace

// A saved preset plays a user impulse response on one cabinet; the file is moved away; the player leaves the
// preset and comes back (or starts again): the cabinet plays its built-in cabinet, as loud and as dark as
// with the internal type chosen, instead of passing the amplifier on unfiltered (11 dB louder, 28 dB more
// above 8 kHz); the preset keeps the path, and plays the file again once it is back.
TEST(MissingImpulseResponseFaults, ACabinetWhoseFileIsMissingPlaysItsBuiltInCabinet)
{
    PyravinTest::GeneratedCabinetFolder cabinets(PyravinTest::factoryPresetCabinets());
    ASSERT_EQ(cabinets.written, 2);
    PyravinTest::TempFolder work;
    const std::string ir = work / "room.wav", away = work / "moved.wav", bankFile = work / "Missing IR.bank";
    writeImpulseResponse(ir);

    std::vector<float> tone(static_cast<size_t>(rate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 277.0 * static_cast<double>(i) / rate));

    struct Case
    {
        int cabinet;
        bool restart; // a new start with the file away, else the preset left and chosen again
    };
    for (const Case c : {Case{0, false}, Case{1, false}, Case{0, true}})
    {
        const std::string what =
            "cabinet " + std::to_string(c.cabinet + 1) + (c.restart ? ", a new start" : ", preset left");
        const auto& typeKey = c.cabinet == 0 ? Layout::Metadata::Cab1Type : Layout::Metadata::Cab2Type;
        const auto& pathKey = c.cabinet == 0 ? Layout::Metadata::Cab1IRPath : Layout::Metadata::Cab2IRPath;

        // The bank as saved: "Internal" plays the factory cabinets, "With IR" the file on one cabinet; the
        // balance plays that cabinet alone.
        auto renderer = std::make_unique<ChainRenderer>(rate, 256, cabinets.path().string());
        {
            auto& application = renderer->getApplication();
            Pyravin::Program internal(application.getCurrentProgram());
            internal.setName("Internal");
            internal.setParameterValue(Layout::Index::cabsBalance, c.cabinet == 0 ? 0.0f : 1.0f);
            Pyravin::Program withFile(internal);
            withFile.setName("With IR");
            withFile.setMetadataValue(typeKey, Variant("Cab1TypeExternal"));
            withFile.setMetadataValue(pathKey, Variant(ir.c_str()));
            Pyravin::ProgramBank bank("Missing IR", internal, &application.getProperties());
            bank.addProgram(withFile, false);
            Pyravin::JSONProgramBankPersistenceManager persistence(
                PlayerFiles::storeOf<PlayerFiles::banks>());
            ASSERT_TRUE(persistence.saveToFile(Pyravin::File(bankFile.c_str()), bank).success);
        }
        std::string error;
        ASSERT_TRUE(renderer->loadBankProgram(bankFile, 1, error)) << error;
        auto* application = &renderer->getApplication();
        const int bankIndex = application->getProgramBanks().getDefaultProgramBankIndex();
        const auto choose = [&](const char* name)
        {
            auto& bank = application->getProgramBanks().getProgramBank(bankIndex);
            application->setCurrentProgram(bankIndex, bank.getProgramIndex(name), true);
            ASSERT_TRUE(application->getCurrentProgram().getName().equals(name));
        };
        choose("With IR");
        const auto withFile = renderer->render(tone, {}).left;
        choose("Internal");
        const auto builtIn = renderer->render(tone, {}).left;
        // (The amplifier's renders differ from one to the next in their fine detail; levels and spectra do
        // not.)
        ASSERT_GT(std::abs(rmsDb(withFile) - rmsDb(builtIn)), 3.0)
            << what << ": the file plays unlike the cabinet";

        std::filesystem::rename(ir, away);
        if (c.restart)
        {
            renderer = std::make_unique<ChainRenderer>(rate, 256, cabinets.path().string());
            ASSERT_TRUE(renderer->loadBankProgram(bankFile, 1, error)) << error;
            application = &renderer->getApplication();
        }
        choose("With IR");
        const auto missing = renderer->render(tone, {});
        EXPECT_EQ(missing.guardTrips, 0) << what;
        EXPECT_NEAR(rmsDb(missing.left), rmsDb(builtIn), 0.5)
            << what << ": " << rmsDb(missing.left) << " dBFS with the file missing, " << rmsDb(builtIn)
            << " dBFS through the built-in cabinet";
        EXPECT_NEAR(highBandDb(missing.left), highBandDb(builtIn), 1.0)
            << what << ": above 8 kHz " << highBandDb(missing.left) << " dB with the file missing, "
            << highBandDb(builtIn) << " dB through the built-in cabinet";
        auto& chain = application->getChainProcessor();
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(chain.getCabinetMixer(channel).getBranchProcessor(c.cabinet),
                      &chain.getBuiltInCabinet(c.cabinet, channel))
                << what;

        // The preset keeps its path and its type, in memory and when it is saved again.
        EXPECT_EQ(application->getCurrentProgram().getMetadataValue(pathKey).stringValue().toStdString(), ir)
            << what;
        EXPECT_EQ(application->getCurrentProgram().getMetadataValue(typeKey).stringValue().toStdString(),
                  "Cab1TypeExternal")
            << what;
        Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
        const std::string saved = work / "saved.bank";
        ASSERT_TRUE(persistence
                        .saveToFile(Pyravin::File(saved.c_str()),
                                    application->getProgramBanks().getProgramBank(bankIndex))
                        .success);
        EXPECT_EQ(PyravinTest::storedMetadata(saved, "With IR", pathKey.toStdString()), "\"" + ir + "\"")
            << what;

        // The file back: the next load of the preset plays it again.
        std::filesystem::rename(away, ir);
        choose("Internal");
        choose("With IR");
        const auto back = renderer->render(tone, {}).left;
        EXPECT_NEAR(rmsDb(back), rmsDb(withFile), 0.1) << what;
        EXPECT_NEAR(highBandDb(back), highBandDb(withFile), 0.2) << what;
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(chain.getCabinetMixer(channel).getBranchProcessor(c.cabinet),
                      &chain.getImpulseResponseCabinet(c.cabinet, channel))
                << what;
    }
}

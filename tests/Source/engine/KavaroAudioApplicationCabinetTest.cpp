#include "GeneratedCabinetFolder.h"
#include "cabinets/Biquad.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "pyravin_core/variant/NamedVariantSet.h"
#include "render/ChainRenderer.h"
#include "render/PluckedStringGenerator.h"
#include "render/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using Pyravin::Variant;
using Pyravin::Render::ChainRenderer;
using Pyravin::Render::PluckedStringGenerator;

namespace
{
/** Share of the signal's energy above 12 kHz (two cookbook high-pass sections), in dB. */
double highBandShareDb(const std::vector<float>& samples)
{
    auto first = Pyravin::Cabinets::Biquad::highPass(48000.0, 12000.0, 0.7071);
    auto second = Pyravin::Cabinets::Biquad::highPass(48000.0, 12000.0, 0.7071);
    double all = 0.0, high = 0.0;
    for (float x : samples)
    {
        const double y = second.process(first.process(x));
        all += static_cast<double>(x) * x;
        high += y * y;
    }
    return 10.0 * std::log10(high / all);
}
} // namespace

// The factory preset names two generated cabinets: with them in the cabinet folder the preset plays through
// them, with more than 10 dB less of its energy above 12 kHz (the speaker's roll-off) than through the
// transparent cabinet that plays when the folder lacks them.
TEST(KavaroAudioApplicationCabinets, TheFactoryPresetPlaysThroughItsCabinets)
{
    PyravinTest::GeneratedCabinetFolder cabinets(PyravinTest::factoryPresetCabinets());
    ASSERT_EQ(cabinets.written, 2);
    PyravinTest::TempFolder empty;
    const auto phrase =
        PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 1.0, 48000.0, 0.5);

    struct Case
    {
        const char* what;
        std::string folder;
        bool loaded;
    } cases[] = {{"generated cabinets", cabinets.path().string(), true},
                 {"no cabinets", empty.path().string(), false}};
    double share[2] = {};
    for (int k = 0; k < 2; ++k)
    {
        const Case& c = cases[k];
        ChainRenderer renderer(48000.0, 64, c.folder);
        auto& chain = renderer.getApplication().getChainProcessor();
        for (int cabinet = 0; cabinet < 2; ++cabinet)
            EXPECT_EQ(chain.getLoadedCabinetIndex(cabinet) >= 0, c.loaded) << c.what << " " << cabinet;
        const auto lines = renderer.describeChain();
        const std::string expected = c.loaded
                                         ? "cabinet 1       4x12 Cali Rect V30 TL - Dyn 57"
                                         : "cabinet 1       not loaded: '4x12 Cali Rect V30 TL - Dyn 57' "
                                           "is not a readable cabinet of the library (transparent cabinet)";
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << c.what;

        const auto result = renderer.render(phrase, {});
        EXPECT_EQ(result.guardTrips, 0) << c.what;
        double peak = 0.0;
        for (float x : result.left)
        {
            ASSERT_TRUE(std::isfinite(x)) << c.what;
            peak = std::max(peak, static_cast<double>(std::abs(x)));
        }
        EXPECT_GT(peak, 0.01) << c.what;
        share[k] = highBandShareDb(result.left);
    }
    EXPECT_LT(share[0], share[1] - 10.0) << "above 12 kHz: " << share[0] << " dB through the cabinet, "
                                         << share[1] << " dB through the transparent one";
}

// The cabinet types and models of a saved state come back with it: the same processors run in the cabinet
// mixers and the same cabinets are loaded.
TEST(KavaroAudioApplicationCabinets, StateRoundTripKeepsCabinetTypesAndModels)
{
    PyravinTest::GeneratedCabinetFolder cabinets(PyravinTest::factoryPresetCabinets());
    KavaroCabinetManager manager(Pyravin::File(Pyravin::String(cabinets.path().string())), "kvc");
    struct Case
    {
        const char* cab1Type;
        const char* cab2Type;
        Variant cab2Model;
        int cab2Index;
    };
    const Case cases[] = {
        {"Cab1TypeExternal", "Cab1TypeInternal", Variant("4x12 Cali Rect V30 TL - Dyn 57"),
         manager.getCabinetIndex("4x12 Cali Rect V30 TL - Dyn 57")},
        {"Cab1TypeInternal", "Cab1TypeExternal", Variant(), -1},
    };
    for (const Case& c : cases)
    {
        auto application = std::make_unique<KavaroAudioApplication>(
            false, KavaroAudioApplication::ServiceLayerFactory{}, manager);
        application->prepareToPlay(48000.0, 64);
        ASSERT_TRUE(application->setMetadataValue("Cab1Type", Variant(c.cab1Type)).success);
        ASSERT_TRUE(application->setMetadataValue("Cab2Type", Variant(c.cab2Type)).success);
        ASSERT_TRUE(application->setMetadataValue("Cab2Model", c.cab2Model).success);
        std::vector<uint8_t> state;
        application->getStateInformation(state);

        auto restored = std::make_unique<KavaroAudioApplication>(
            false, KavaroAudioApplication::ServiceLayerFactory{}, manager);
        restored->prepareToPlay(48000.0, 64);
        restored->setStateInformation(state.data(), static_cast<int>(state.size()));
        auto& chain = restored->getChainProcessor();
        EXPECT_EQ(restored->getCurrentProgram().getMetadataValue("Cab1Type").stringValue().toStdString(),
                  c.cab1Type);
        EXPECT_EQ(chain.getLoadedCabinetIndex(0), manager.getCabinetIndex("4x12 Cali Rect V30 TL - Dyn 57"));
        EXPECT_EQ(chain.getLoadedCabinetIndex(1), c.cab2Index) << c.cab2Type;
        const char* types[2] = {c.cab1Type, c.cab2Type};
        for (int cabinet = 0; cabinet < 2; ++cabinet)
            for (int channel = 0; channel < 2; ++channel)
            {
                const bool external = std::string(types[cabinet]) == "Cab1TypeExternal";
                const Pyravin::AudioProcessor* expected =
                    external ? static_cast<Pyravin::AudioProcessor*>(
                                   &chain.getImpulseResponseCabinet(cabinet, channel))
                             : &chain.getBuiltInCabinet(cabinet, channel);
                EXPECT_EQ(chain.getCabinetMixer(channel).getBranchProcessor(cabinet), expected)
                    << types[cabinet] << " " << cabinet << " " << channel;
            }
    }
}

// The render tool's probe counts what the audio thread allocates and locks: nothing, with the factory
// preset playing through its generated cabinets.
TEST(KavaroAudioApplicationCabinets, TheRenderToolsAudioThreadNeitherAllocatesNorLocks)
{
#ifndef KAVARO_RENDER_TOOL
    GTEST_SKIP() << "the render tool counts allocations and locks only in builds without sanitizers";
#else
    PyravinTest::GeneratedCabinetFolder cabinets(PyravinTest::factoryPresetCabinets());
    PyravinTest::TempFolder work;
    const std::string tool = KAVARO_RENDER_TOOL;
    ASSERT_EQ(
        std::system(("'" + tool + "' --pluck '" + work / "in.wav" + "' --seconds 1 >/dev/null").c_str()), 0);
    const std::string command = "'" + tool + "' --chain --input '" + work / "in.wav" + "' --output '" +
                                work / "out.wav" + "' --cabinets '" + cabinets.path().string() +
                                "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        report += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << report;
    for (const char* line :
         {"cabinet 1       4x12 Cali Rect V30 TL - Dyn 57\n",
          "cabinet 2       4x12 Cali Rect V30 TL - Dyn 201\n",
          "audio thread    0 allocations, 0 lock acquisitions after preparation\n", "guard trips     0\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "missing from\n" << report;
#endif
}

// A MIDI controller bound to "Cab1 Mic X Position" moves the microphone from inside the render tool's audio
// blocks: the audio thread still allocates and locks nothing (the kernels are built on the cabinets' builder
// threads, the bindings are read from published tables), and the response changes from the block after
// the controller message on, fading over 200 ms to the new position. Controllers bound to the other eight
// controls of cabinet 1, moved after that fade, allocate nothing either.
TEST(KavaroAudioApplicationCabinets, AMidiBoundMicrophoneMoveAllocatesNothingOnTheAudioThread)
{
#ifndef KAVARO_RENDER_TOOL
    GTEST_SKIP() << "the render tool counts allocations and locks only in builds without sanitizers";
#else
    PyravinTest::GeneratedCabinetFolder cabinets(PyravinTest::factoryPresetCabinets());
    KavaroCabinetManager manager(Pyravin::File(Pyravin::String(cabinets.path().string())), "kvc");
    PyravinTest::TempFolder work;
    // Cabinet 1's nine controls (host parameters 173 to 181: microphone X, Y, Z and angle, resonance,
    // high-pass, low-pass, phase, level) on controllers 20 to 28.
    constexpr int micX = 173, controls = 9, firstController = 20, moveAt = 24000, othersAt = 44000,
                  block = 64, fade = 9600;
    {
        // The factory preset with the controllers learned as preset bindings, the microphone at the centre.
        KavaroAudioApplication application(false, KavaroAudioApplication::ServiceLayerFactory{}, manager);
        application.prepareToPlay(48000.0, block);
        std::vector<float> left(block), right(block);
        float* channels[2] = {left.data(), right.data()};
        for (int k = 0; k < controls; ++k)
        {
            application.enableMidiLearn(0, micX + k, 0.0f, 1.0f, Variant(), false, nullptr);
            const auto learn = Pyravin::MidiEvent::controller(1, firstController + k, 64);
            application.processBlock(channels, 1, 2, block, &learn, 1);
            application.dispatchPostedCalls();
            EXPECT_TRUE(
                application.getMidiLearnHandler()->hasCCBinding(static_cast<uint8_t>(firstController + k)));
        }
        application.setHostParameterValueNotifyingHost(micX, 0.5f);
        std::vector<uint8_t> state;
        application.getStateInformation(state);
        std::ofstream(work / "state.json", std::ios::binary)
            .write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
    }
    {
        std::ofstream script(work / "move.txt");
        script << moveAt << " B0 14 7F\n"; // controller 20 to 127: X at the right edge
        for (int k = 1; k < controls; ++k)
            script << othersAt << " B0 " << std::hex << firstController + k << " 50\n" << std::dec;
    }

    const std::string tool = KAVARO_RENDER_TOOL;
    ASSERT_EQ(
        std::system(("'" + tool + "' --pluck '" + work / "in.wav" + "' --seconds 1 >/dev/null").c_str()), 0);
    auto render = [&](const std::string& output, const std::string& options)
    {
        const std::string command = "'" + tool + "' --chain --input '" + work / "in.wav" + "' --output '" +
                                    work / output + "' --cabinets '" + cabinets.path().string() +
                                    "' --state '" + work / "state.json" + "' " + options + " 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string report;
        char buffer[256];
        while (pipe != nullptr && std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            report += buffer;
        EXPECT_TRUE(pipe != nullptr && ::pclose(pipe) == 0) << report;
        return report;
    };
    const std::string report = render("moved.wav", "--midi '" + work / "move.txt" + "'");
    render("still.wav", "");
    for (const char* line :
         {"audio thread    0 allocations, 0 lock acquisitions after preparation\n", "guard trips     0\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "missing from\n" << report;

    Pyravin::Render::AudioData moved, still;
    std::string error;
    ASSERT_TRUE(Pyravin::Render::WavFile::read(work / "moved.wav", moved, error)) << error;
    ASSERT_TRUE(Pyravin::Render::WavFile::read(work / "still.wav", still, error)) << error;
    ASSERT_EQ(moved.getNumSamples(), still.getNumSamples());
    ASSERT_GT(moved.getNumSamples(), moveAt + 2 * fade);
    const std::vector<float>& a = moved.channels[0];
    const std::vector<float>& b = still.channels[0];
    auto differs = [&](int from, int to)
    {
        double difference = 0.0, level = 0.0;
        for (int i = from; i < to; ++i)
        {
            difference += std::pow(static_cast<double>(a[i]) - b[i], 2.0);
            level += static_cast<double>(b[i]) * b[i];
        }
        return std::sqrt(difference / std::max(level, 1e-30));
    };
    EXPECT_EQ(differs(0, moveAt + block), 0.0); // nothing changes up to the end of the controller's block
    EXPECT_GT(differs(moveAt + block, moveAt + 2 * block), 0.0); // the fade starts at the next block
    EXPECT_GT(differs(moveAt + block + fade, moveAt + 2 * fade), 0.1)
        << "the edge of the speaker sounds unlike its centre";
#endif
}

// The render tool plays a state whose preset holds CC and PC bindings of parameters and the special actions
// (next, previous and a selected preset, tap tempo, a tap binding), with global CC and PC bindings of
// parameters and of an action beside them, and MIDI that fires each of them: what the bindings ask of the
// message thread is handed over without a lock or an allocation on the audio thread.
TEST(KavaroAudioApplicationCabinets, EveryKindOfMidiBindingLeavesTheAudioThreadFreeOfLocksAndAllocations)
{
#ifndef KAVARO_RENDER_TOOL
    GTEST_SKIP() << "the render tool counts allocations and locks only in builds without sanitizers";
#else
    using Special = Pyravin::MidiBinding::SpecialParameterId;
    PyravinTest::TempFolder work;
    const std::string documents = work / "documents";
    const std::string globalFolder = documents + "/QVN/Veloria/Marrowind";
    ASSERT_EQ(std::system(("mkdir -p '" + globalFolder + "'").c_str()), 0);
    struct Binding
    {
        int target;
        float minimum, maximum;
        bool tap;
        Pyravin::MidiEvent message;
    };
    const auto cc = [](int number) { return Pyravin::MidiEvent::controller(1, number, 100); };
    const auto pc = [](int number) { return Pyravin::MidiEvent::programChange(1, number); };
    {
        // The global bindings, in the file the render tool's application reads from its documents folder.
        Pyravin::MidiLearnHandler global(
            KavaroProgramLayout::buildPrototype(),
            Pyravin::File(Pyravin::String(globalFolder + "/GlobalMidiBindings.kvmb")),
            PlayerFiles::storeOf<PlayerFiles::globalMidiBindings>(), "MIDI Bindings");
        for (const Binding& b :
             {Binding{191, 0.0f, 1.0f, false, cc(40)}, Binding{2, 0.0f, 1.0f, false, pc(4)},
              Binding{Special::PresetNext, 0.0f, 1.0f, false, pc(10)}})
        {
            global.startLearningLoop({Pyravin::MidiBinding::Type::Global, b.target,
                                      Pyravin::MidiMessageType::None, -1, b.minimum, b.maximum, Variant(),
                                      b.tap},
                                     nullptr);
            ASSERT_NE(global.saveCurrentLearning({b.message.isController() ? 0 : 1, b.message.data[1]}, true),
                      nullptr);
        }
    }
    {
        KavaroAudioApplication application(false);
        application.prepareToPlay(48000.0, 64);
        std::vector<float> left(64), right(64);
        float* channels[2] = {left.data(), right.data()};
        Pyravin::NamedVariantSet selection;
        selection.set("Bank", Variant("Default"));
        selection.set("Preset", Variant(application.getCurrentProgram().getName()));
        const Variant selected(selection);
        for (const Binding& b :
             {Binding{192, 0.2f, 0.8f, false, cc(21)}, Binding{1, 0.0f, 1.0f, false, pc(3)},
              Binding{Special::PresetNext, 0.0f, 1.0f, false, cc(30)},
              Binding{Special::PresetPrevious, 0.0f, 1.0f, false, cc(31)},
              Binding{Special::PresetUserSelected, 0.0f, 1.0f, false, cc(32)},
              Binding{Special::TapTempo, 0.0f, 1.0f, true, cc(33)},
              Binding{176, 1.0f, 2000.0f, true, cc(34)}})
        {
            application.enableMidiLearn(0, b.target, b.minimum, b.maximum,
                                        b.target == Special::PresetUserSelected ? selected : Variant(), b.tap,
                                        nullptr);
            application.processBlock(channels, 1, 2, 64, &b.message, 1);
            application.dispatchPostedCalls();
            ASSERT_FALSE(application.getMidiLearnHandler()->isLearning());
        }
        std::vector<uint8_t> state;
        application.getStateInformation(state);
        std::ofstream(work / "state.json", std::ios::binary)
            .write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
    }
    {
        std::ofstream script(work / "midi.txt");
        int offset = 1000;
        for (const char* message :
             {"B0 15 40", "C0 03", "B0 1E 7F", "B0 1F 7F", "B0 20 7F", "B0 21 7F", "B0 21 7F", "B0 21 7F",
              "B0 22 7F", "B0 22 7F", "B0 22 7F", "B0 28 40", "C0 04", "C0 0A", "B0 15 00"})
        {
            script << offset << " " << message << "\n";
            offset += 4800;
        }
    }
    const std::string tool = KAVARO_RENDER_TOOL;
    ASSERT_EQ(
        std::system(("'" + tool + "' --pluck '" + work / "in.wav" + "' --seconds 2 >/dev/null").c_str()), 0);
    const std::string command = "PYRAVIN_DOCUMENTS_DIR='" + documents + "' '" + tool + "' --chain --input '" +
                                work / "in.wav" + "' --output '" + work / "out.wav" + "' --state '" +
                                work / "state.json" + "' --midi '" + work / "midi.txt" + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        report += buffer;
    EXPECT_EQ(::pclose(pipe), 0) << report;
    for (const char* line :
         {"audio thread    0 allocations, 0 lock acquisitions after preparation\n", "guard trips     0\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << "missing from\n" << report;
#endif
}

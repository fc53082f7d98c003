// Plays a signal through a built-in cabinet the way the chain does (a Vevizu4 processor on the cabinet's
// grid, read from its archive), to listen to the generated cabinets and to time the cabinet stage.
//
//   marrowind-cabinet-render --help
//   marrowind-cabinet-render --list
//   marrowind-cabinet-render --cabinet NAME --output OUT.wav [--input IN.wav] [--rate HZ] [--block N]
//                            [--x X] [--y Y] [--z Z] [--w W]
//
// The cabinet is built in memory by the generator and read back through the archive reader. X and Y run from
// -1 to 1 (0, 0 is the centre of the speaker), Z (distance) and W (angle off axis) from 0 to 1. Without an
// input the plucked-string test phrase is played. The input is taken mono at its own rate (--rate applies to
// the test phrase only). Prints the real-time factor of the cabinet beside that of one bare convolution
// channel holding the same impulse response (the reference), and the memory allocations and lock acquisitions
// of the processing thread while the cabinet plays, which include a 200 ms fade from the centre of the
// speaker to the chosen position.

#include "cabinet/KavaroCabinet.h"
#include "cabinets/CabinetArchiveWriter.h"
#include "models/vevizu4/Vevizu4.h"
#include "render/AudioThreadProbe.h"
#include "render/PluckedStringGenerator.h"
#include "render/WavFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "marrowind-cabinet-render: %s\n", message.c_str());
    std::exit(2);
}

const char* const usage =
    "usage:\n"
    "  marrowind-cabinet-render --list\n"
    "  marrowind-cabinet-render --cabinet NAME --output OUT.wav [--input IN.wav] [--rate HZ] [--block N]\n"
    "                           [--x X] [--y Y] [--z Z] [--w W]\n"
    "\n"
    "--list names the built-in cabinets. X and Y run from -1 to 1 (0, 0 is the centre of the speaker), Z\n"
    "(distance) and W (angle off axis) from 0 to 1. Without --input the plucked-string test phrase plays\n"
    "(at --rate, default 48000 Hz); an input plays mono at its own rate.\n";

/** Seconds of processing per second of audio, inverted: how many times faster than real time. */
template <typename Processor>
double render(Processor& processor, const std::vector<float>& in, std::vector<float>& out, int block,
              double rate)
{
    out.assign(in.size(), 0.0f);
    const auto start = std::chrono::steady_clock::now();
    for (size_t offset = 0; offset < in.size(); offset += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), in.size() - offset));
        processor.processMono(in.data() + offset, out.data() + offset, n);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Render::AudioThreadProbe::setAudioThread(false);
    return static_cast<double>(in.size()) / rate / seconds;
}
} // namespace

int main(int argc, char** argv)
{
    std::string name, input, output;
    double rate = 48000.0;
    int block = 64;
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            std::printf("%s", usage);
            return 0;
        }
        if (option == "--list")
        {
            for (const auto& cabinet : Cabinets::allCabinets())
                std::printf("%s\n", cabinet.getName().c_str());
            return 0;
        }
        if (i + 1 >= argc)
            fail("missing value after " + option);
        const std::string value = argv[++i];
        if (option == "--cabinet")
            name = value;
        else if (option == "--input")
            input = value;
        else if (option == "--output")
            output = value;
        else if (option == "--rate")
            rate = std::atof(value.c_str());
        else if (option == "--block")
            block = std::atoi(value.c_str());
        else if (option == "--x")
            x = static_cast<float>(std::atof(value.c_str()));
        else if (option == "--y")
            y = static_cast<float>(std::atof(value.c_str()));
        else if (option == "--z")
            z = static_cast<float>(std::atof(value.c_str()));
        else if (option == "--w")
            w = static_cast<float>(std::atof(value.c_str()));
        else
            fail("unknown option " + option + " (--help lists them)");
    }
    if (name.empty() || output.empty() || block < 1 || !(rate >= 8000.0))
    {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }

    std::vector<unsigned char> archiveBytes;
    for (const auto& cabinet : Cabinets::allCabinets())
        if (cabinet.getName() == name)
            archiveBytes = cabinet.build();
    if (archiveBytes.empty())
        fail("no cabinet named " + name + " (see --list)");
    HeapBlock<unsigned char> block0(static_cast<int64_t>(archiveBytes.size()));
    std::copy(archiveBytes.begin(), archiveBytes.end(), block0.data);
    const ZipFile archive(block0);
    const KavaroCabinet cabinet(archive);
    if (!cabinet.result.success)
        fail("the archive does not read: " + cabinet.result.message.toStdString());

    Render::AudioData audio;
    std::string error;
    if (!input.empty())
    {
        if (!Render::WavFile::read(input, audio, error))
            fail(error);
        rate = audio.sampleRate;
        for (int c = 1; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.channels[0][static_cast<size_t>(i)] +=
                    audio.channels[static_cast<size_t>(c)][static_cast<size_t>(i)];
        audio.channels.resize(1);
    }
    else
    {
        audio.sampleRate = rate;
        audio.channels.push_back(Render::PluckedStringGenerator::render(
            Render::PluckedStringGenerator::getTestPhrase(), 4.0, rate, 0.5));
    }

    Vevizu4 processor(cabinet.irHandler.get(), static_cast<float>(rate));
    processor.setBlockSize(block);
    std::vector<float> warmUp(static_cast<size_t>(rate * 0.3)), ignored;
    render(processor, warmUp, ignored, block, rate);
    processor.setParameterValueInRange(Vevizu4Core::xParameter, x);
    processor.setParameterValueInRange(Vevizu4Core::yParameter, y);
    processor.setParameterValueInRange(Vevizu4Core::zParameter, z);
    processor.setParameterValueInRange(Vevizu4Core::wParameter, w);

    Render::AudioData result;
    result.sampleRate = rate;
    result.channels.emplace_back();
    const double speed = render(processor, audio.channels[0], result.channels[0], block, rate);
    const long long allocations = static_cast<long long>(Render::AudioThreadProbe::getAllocations());
    const long long locks = static_cast<long long>(Render::AudioThreadProbe::getLockAcquisitions());

    RadialIR4DCabinetProcessor::Channel reference(static_cast<float>(rate));
    const auto& kernel = processor.getActiveCore().getRadialCabinet().getKernel();
    reference.setBlockSize(block);
    reference.setKernel(kernel.data(), static_cast<int>(kernel.size()));
    std::vector<float> referenceOut;
    const double referenceSpeed = render(reference, audio.channels[0], referenceOut, block, rate);
    if (!Render::WavFile::write(output, result, error))
        fail(error);
    std::printf(
        "cabinet %s at %.0f Hz, block %d: real-time factor %.1f (bare convolution channel, same response: "
        "%.1f)\n",
        name.c_str(), rate, block, speed, referenceSpeed);
    if (Render::AudioThreadProbe::isActive())
        std::printf("while playing: %lld memory allocations, %lld lock acquisitions\n", allocations, locks);
    return 0;
}

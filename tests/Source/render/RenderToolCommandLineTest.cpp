// The render tools as a user meets them on the command line: bad files and values are refused with a message
// that names them and a non-zero exit, the help and list texts name what the options take, and the Stereo
// routing feeds a mono file to both inputs.

#include "TempFolder.h"
#include "render/ChainRenderer.h"
#include "render/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct Outcome
{
    int exitCode = -1;
    std::string out, err;
};

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/** Runs a command line (already quoted) with its outputs caught in the folder. */
Outcome run(const PyravinTest::TempFolder& folder, const std::string& command)
{
    const std::string out = folder / "stdout.txt", err = folder / "stderr.txt";
    const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    Outcome outcome;
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = readText(out);
    outcome.err = readText(err);
    return outcome;
}

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float x : samples)
        sum += static_cast<double>(x) * x;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}
} // namespace

TEST(RenderToolCommandLine, RefusesBadInputClearlyAndSaysWhatItDid)
{
#if !defined(KAVARO_RENDER_TOOL) || !defined(KAVARO_CABINET_RENDER_TOOL)
    GTEST_SKIP() << "the tools are run only in builds without sanitizers";
#else
    PyravinTest::TempFolder folder;
    const std::string tool = std::string("'") + KAVARO_RENDER_TOOL + "'";
    const std::string cabinetTool = std::string("'") + KAVARO_CABINET_RENDER_TOOL + "'";
    const std::string in = folder / "in.wav", out = folder / "out.wav";
    ASSERT_EQ(run(folder, tool + " --pluck '" + in + "' --seconds 0.5").exitCode, 0);
    const auto write = [&](const std::string& name, const std::string& content)
    {
        std::ofstream(folder / name, std::ios::binary) << content;
        return folder / name;
    };
    const std::string garbage = write("garbage.json", "this is not a state\n");
    const std::string notAProgram = write("not-a-program.json", "{\"Name\": 12}\n");
    const std::string badBank = write("bad.bank", "{ \"Programs\": [ \n");
    const std::string chain = tool + " --chain --input '" + in + "' --output '" + out + "'";

    struct Case
    {
        const char* what;
        std::string command;
        bool succeeds;
        std::vector<std::string> inOut, inErr; // texts the standard output and error must hold
        std::function<void()> check;           // a further check of what was written, or nothing
    };
    const std::vector<std::string> catalogue = Pyravin::Render::ChainRenderer::getCatalogueNames();
    ASSERT_FALSE(catalogue.empty());
    std::vector<std::string> listed = {"JCM800", "--insert"};
    listed.insert(listed.end(), catalogue.begin(), catalogue.end());

    const auto checkStereoOutput = [&]
    {
        Pyravin::Render::AudioData written;
        std::string error;
        ASSERT_TRUE(Pyravin::Render::WavFile::read(out, written, error)) << error;
        ASSERT_EQ(written.getNumChannels(), 2);
        EXPECT_GT(rms(written.channels[1]), 1e-3) << "the right output is silent";
        EXPECT_GT(rms(written.channels[0]), 1e-3);
    };
    const std::function<void()> none;
    const Case cases[] = {
        {"a state file that is no JSON",
         chain + " --state '" + garbage + "'",
         false,
         {},
         {garbage, "does not load", "not a JSON object"},
         none},
        {"a state file without a program",
         chain + " --state '" + notAProgram + "'",
         false,
         {},
         {notAProgram, "does not load"},
         none},
        {"a missing state file",
         chain + " --state '" + folder / "missing.json" + "'",
         false,
         {},
         {folder / "missing.json"},
         none},
        {"a bank file that does not parse",
         chain + " --bank '" + badBank + "' --program 0",
         false,
         {},
         {badBank, "cannot load the bank"},
         none},
        {"a missing bank file",
         chain + " --bank '" + folder / "missing.bank" + "' --program 0",
         false,
         {},
         {folder / "missing.bank"},
         none},
        {"a parameter value of 1.5",
         tool + " --model JCM800 --input '" + in + "' --output '" + out + "' --set Gain=1.5",
         false,
         {},
         {"Gain=1.5", "from 0 to 1"},
         none},
        {"a negative host value", chain + " --host 'Output Level=-0.1'", false, {}, {"from 0 to 1"}, none},
        {"the catalogue names beside the models", tool + " --list", true, listed, {}, none},
        {"the render tool's help",
         tool + " --help",
         true,
         {"--remove", "--insert", "--cabinets", "--state"},
         {},
         none},
        {"the cabinet render tool's help",
         cabinetTool + " --help",
         true,
         {"usage:", "--cabinet NAME", "--list"},
         {},
         none},
        {"the cabinet render tool without arguments", cabinetTool, false, {}, {"usage:"}, none},
        {"Stereo routing with a mono file",
         chain + " --routing Stereo",
         true,
         {"input           in.wav (mono): to both inputs\n", "routing         Stereo\n"},
         {},
         checkStereoOutput},
        {"a mono routing says where the file went",
         chain + " --routing Mono",
         true,
         {"input           in.wav (mono): to the left input\n"},
         {},
         none},
        {"a slot whose status is off", chain + " --host 'AMP P1=0'", true, {"(status off)"}, {}, none},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = run(folder, c.command);
        if (c.succeeds)
            EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
        else
            EXPECT_NE(outcome.exitCode, 0) << c.what;
        for (const std::string& text : c.inOut)
            EXPECT_NE(outcome.out.find(text), std::string::npos)
                << c.what << ": '" << text << "' missing from\n"
                << outcome.out;
        for (const std::string& text : c.inErr)
            EXPECT_NE(outcome.err.find(text), std::string::npos)
                << c.what << ": '" << text << "' missing from\n"
                << outcome.err;
        if (c.check)
            c.check();
    }
#endif
}

// The render tool used to name four of the nine models by names the program never shows and the reverb's
// parameters by their stored names alone: --list gives the program's names with the old ones as aliases
// (still taken by --model), and --parameters gives each parameter's panel caption and range in the panel's
// units. A parameter a model leaves unregistered used to be listed by its stored placeholder ("Parameter 12")
// alone: it is listed by what it does, which --set takes too.
TEST(RenderToolFaults, SpeaksTheProgramsLanguage)
{
#if !defined(KAVARO_RENDER_TOOL)
    GTEST_SKIP() << "the tools are run only in builds without sanitizers";
#else
    const PyravinTest::TempFolder folder;
    const std::string tool = KAVARO_RENDER_TOOL;
    const std::string in = folder / "in.wav", out = folder / "out.wav";
    ASSERT_EQ(run(folder, tool + " --pluck '" + in + "' --seconds 0.1").exitCode, 0);
    struct Case
    {
        const char* what;
        std::string command;
        std::vector<std::string> lines; // each a whole line of the output
    };
    const Case cases[] = {
        {"the list",
         tool + " --list",
         {"  Vere Ruzirir (oversampled; also \"JCM800\")", "  Divu Vu R7 (also \"GE7\")",
          "  Graphic Eq (also \"GEQ10\")", "  Vezidozu Vovizeviz (also \"Liverkick\")",
          "  Zuv Edode Vuviri (oversampled; also \"Dado\")", "  Digital Reverb", "  Digital Delay",
          "  Dodud-Oridud (oversampled; also \"VudaveDuzeder\")",
          "  Didurariv Ovizud Avurazoro (oversampled; also \"DidurarivOvizudAvurazoro\")"}},
        {"the reverb's parameters",
         tool + " --model 'Digital Reverb' --parameters",
         {" 0  Status                   default 1      footswitch: off or on",
          " 3  Dry Level                default 1",
          " 5  Pre Delay                default 0      PRE DELAY: 5 ms to 200 ms",
          "13  LPF Frequency            default 1      HIGH CUT: 0.1 KHz to 22.1 KHz"}},
        {"an old name",
         tool + " --model jcm800 --parameters",
         {" 1  Gain                     default 0.6    GAIN: 0.0 to 10.0",
          " 7  Hot Mod Gain             default 0      GAIN (HOT MOD): off or on"}},
        {"an unregistered parameter",
         tool + " --model 'Didurariv Ovizud Avurazoro' --parameters",
         {"12  Lead Mode                default 1      MODE (lead): crunch or lead (stored as \"Parameter "
          "12\")"}},
        {"the mid cut's unregistered parameters",
         tool + " --model 'Dodud-Oridud' --parameters",
         {"17  Mid Cut                  default 0      MID CUT: off or on (stored as \"Parameter 17\")",
          "18  Mid Cut Depth            default 0      DEPTH (mid cut): 0.0 to 10.0 (stored as \"Parameter "
          "18\")",
          "19  Mid Cut Level            default 0.5    LEVEL (mid cut): 0.0 to 10.0 (stored as \"Parameter "
          "19\")"}},
        {"an unregistered parameter set by its name and by its stored name",
         tool + " --model 'Didurariv Ovizud Avurazoro' --input '" + in + "' --output '" + out +
             "' --set 'lead mode=0' --set 'Parameter 12=1'",
         {}},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = run(folder, c.command);
        EXPECT_EQ(outcome.exitCode, 0) << c.what << "\n" << outcome.err;
        std::vector<std::string> lines;
        std::istringstream text(outcome.out);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        for (const std::string& expected : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end())
                << c.what << ": '" << expected << "' missing from\n"
                << outcome.out;
    }
#endif
}

// Reading a panel's captions starts JUCE's desktop, which used to open the X display DISPLAY named (":0.0"
// when unset): under a test run, that display is often another test's X server, and one that went away while
// the tool ran ended the tool with "X connection ... broken". The tool opens no display: a listener on the
// TCP port of display 127.0.0.1:N sees no connection while the tool reads a panel.
TEST(RenderToolFaults, OpensNoDisplay)
{
#if !defined(KAVARO_RENDER_TOOL)
    GTEST_SKIP() << "the tools are run only in builds without sanitizers";
#else
    constexpr int firstXPort = 6000;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int display = -1;
    for (int candidate = 100; candidate < 400 && display < 0; ++candidate)
    {
        address.sin_port = htons(static_cast<uint16_t>(firstXPort + candidate));
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
            display = candidate;
    }
    ASSERT_GE(display, 0) << "no free port for a display";
    ASSERT_EQ(::listen(listener, 8), 0);

    // Each connection is taken and closed at once, so that a client that did connect fails its handshake and
    // goes on rather than waiting for the server's answer.
    std::atomic<bool> done{false};
    std::atomic<int> connections{0};
    std::thread server(
        [&]
        {
            while (!done.load())
            {
                pollfd wanted{listener, POLLIN, 0};
                if (::poll(&wanted, 1, 20) > 0)
                {
                    const int client = ::accept(listener, nullptr, nullptr);
                    if (client >= 0)
                    {
                        connections.fetch_add(1);
                        ::close(client);
                    }
                }
            }
        });

    const PyravinTest::TempFolder folder;
    const Outcome outcome = run(folder, "DISPLAY=127.0.0.1:" + std::to_string(display) + " '" +
                                            KAVARO_RENDER_TOOL + "' --model jcm800 --parameters");
    done.store(true);
    server.join();
    ::close(listener);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(" 1  Gain                     default 0.6    GAIN: 0.0 to 10.0"),
              std::string::npos)
        << outcome.out;
    EXPECT_EQ(connections.load(), 0);
#endif
}

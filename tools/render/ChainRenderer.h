#pragma once

#include "pyravin_audio/application/MidiEvent.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class KavaroAudioApplication;
class KavaroCabinetManager;

namespace Pyravin::Render
{

/** The whole application run without a window or a device: the factory preset by default, a saved state or a
    program of a bank file, optional module changes, then a mono signal through the audio block in blocks,
   with scripted MIDI. Counts what the audio thread allocates and locks after preparation. Cabinet models
   come from the product's cabinet library, or from the cabinet archives of a folder given. */
class ChainRenderer
{
public:
    /** A MIDI message at a sample offset of the whole signal. */
    struct ScriptedMidi
    {
        int64_t sampleOffset = 0;
        MidiEvent event;
    };

    struct Result
    {
        std::vector<float> left, right;
        double processingSeconds = 0.0;
        int64_t allocations = 0;
        int64_t lockAcquisitions = 0;
        int guardTrips = 0;
        float latency = 0.0f;
        int oversamplingFactor = 1;
    };

    /** cabinetFolder: a folder of cabinet archives (".kvc") to take cabinet models from; empty for the
        product's cabinet folder. */
    ChainRenderer(double sampleRate, int blockSize, const std::string& cabinetFolder = {});
    ~ChainRenderer();

    /** False with a message when the file is no state this application restores. */
    bool loadState(const std::string& path, std::string& error);
    /** False with a message when the bank cannot be read or has no program of that index. */
    bool loadBankProgram(const std::string& path, int programIndex, std::string& error);
    /** Puts a model, by display name, into a slot. */
    bool insertModel(int slot, const std::string& modelName, std::string& error);
    /** Empties a slot. */
    void removeModel(int slot);
    bool setRouting(const std::string& routing, std::string& error);
    bool setHostParameter(const std::string& name, float value, std::string& error);

    /** A rig of the speed figures: host parameters set on the factory preset, and a routing (empty keeps the
        preset's). */
    struct Rig
    {
        std::string name;
        std::vector<std::pair<std::string, float>> hostSettings;
        std::string routing;
    };
    /** The factory preset as it is; with the amplifier's built-in boost on; with the three pedals on; and
        everything on (three pedals, boost, equaliser, delay, reverb) under the Mono/Stereo routing. */
    static std::vector<Rig> getSpeedRigs();
    /** Sets a rig's host parameters and routing; false with a message when one is refused. */
    bool applyRig(const Rig& rig, std::string& error);

    /** The display names of the application's model catalogue: the names insertModel takes. */
    static std::vector<std::string> getCatalogueNames();

    /** Reads "OFFSET BYTE BYTE [BYTE]" lines (hex bytes; '#' starts a comment). */
    static bool readMidiScript(const std::string& path, std::vector<ScriptedMidi>& script,
                               std::string& error);

    /** Mono in, stereo out. Under the Stereo routing the signal feeds both inputs. */
    Result render(const std::vector<float>& input, const std::vector<ScriptedMidi>& midi);
    /** Under the Stereo routing, left feeds the left input and right (when not empty, else left) the right
        input; under the other routings only left is played. Stereo out. */
    Result render(const std::vector<float>& left, const std::vector<float>& right,
                  const std::vector<ScriptedMidi>& midi);

    /** Prepares the chain for playing as render() does, without counting or timing. */
    void prepare();
    /** One block in place, after prepare() or render(): left (and right under the Stereo routing) in, stereo
        out; no MIDI, no posted calls run. For timing the audio block alone. */
    void processBlock(float* left, float* right, int numSamples);

    /** What the chain holds: one line per filled slot, the slots asking for a model not available, the
        routing, and per cabinet its type and model, or why the model is not loaded. */
    std::vector<std::string> describeChain() const;

    KavaroAudioApplication& getApplication() noexcept { return *application; }

private:
    double sampleRate;
    int blockSize;
    std::unique_ptr<KavaroCabinetManager> cabinetManager; // outlives the application
    std::unique_ptr<KavaroAudioApplication> application;
};

} // namespace Pyravin::Render

#pragma once

#include "pyravin_audio/oversampling/PolyphaseIIROversamplerWrapper.h"
#include "render/ModelRegistry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Pyravin
{
class AudioProcessor;
class ProgrammableComponent;
} // namespace Pyravin

namespace Pyravin::Render
{

/** One model processor run the way the chain runs it at a given host rate: an oversampled model is wrapped in
    the polyphase half-band oversampler wrapper with the application's stage table, at the smallest
   power-of-two factor that takes the host rate to four times 44.1 kHz or more (at most 8); any other model
   runs at the host rate. Mono, in double precision, in blocks of at most the block size. */
class ModelRenderer
{
public:
    using OversamplerWrapper = PolyphaseIIROversamplerWrapper<double, InstructionSet::SSE2>;

    /** The application's half-band stages: steepest first (8, 4 and 2 all-pass sections per path). */
    static Array<PolyphaseIIRPrototype<double>> getOversamplingPrototypes();

    /** Builds the model at hostRate times the factor with a block size of blockSize times the factor. Throws
        std::invalid_argument for a rate or block size that is not positive, or a model that is not mono (or,
        for a stereo-output entry, has fewer than two outputs). */
    ModelRenderer(const ModelRegistry::Entry& model, double hostRate, int blockSize);
    ~ModelRenderer();

    ModelRenderer(const ModelRenderer&) = delete;
    ModelRenderer& operator=(const ModelRenderer&) = delete;

    /** Sets a parameter by its name (exact, else without regard to case; a parameter the model leaves
        unregistered also by the entry's name for it) to a normalised value. False with a
        message when the model has no such parameter or refuses the value. A parameter the slot locks (an
        amplifier's "Circuit Mode", the reverb's room settings) is set all the same and stays locked. */
    bool setParameter(const std::string& name, float value, std::string& error);

    /** Clears the signal memory of the oversampler and of the model. */
    void resetMemory();

    /** n host-rate samples, n at most the block size; in and out may be the same buffer. Allocates nothing.
     */
    void process(const double* in, double* out, int n) noexcept;

    /** The same, mono in and stereo out, for a stereo-output model. */
    void process(const double* in, double* outLeft, double* outRight, int n) noexcept;

    /** A whole signal, block by block; returns the seconds spent processing (wall clock, conversions
        included, nothing else). A stereo-output model gives its left output here. */
    double render(const std::vector<float>& in, std::vector<float>& out);

    /** A whole signal through a stereo-output model into two channels. */
    double render(const std::vector<float>& in, std::vector<float>& outLeft, std::vector<float>& outRight);

    /** True when the model runs mono in, stereo out. */
    bool isStereo() const noexcept { return stereo; }

    /** Delay of oversampler and model together, in host-rate samples. */
    float getLatency() const;

    int getOversamplingFactor() const noexcept { return factor; }
    double getHostRate() const noexcept { return hostRate; }
    int getBlockSize() const noexcept { return blockSize; }
    /** The model itself (inside the oversampler when it is oversampled). */
    AudioProcessor& getProcessor() noexcept { return *model; }
    /** Nullptr for a model without parameters. */
    ProgrammableComponent* getParameters() noexcept { return parameters; }

private:
    double hostRate;
    int blockSize;
    int factor = 1;
    /** The entry's names of the parameters the model leaves unregistered. */
    std::map<int, std::string> unregisteredNames;
    /** What runs at the host rate: the oversampler wrapper, which owns the model, or the model itself. */
    std::unique_ptr<AudioProcessor> top;
    AudioProcessor* model = nullptr;
    ProgrammableComponent* parameters = nullptr;
    bool stereo = false;
    std::vector<double> input, output, outputRight;
};

} // namespace Pyravin::Render

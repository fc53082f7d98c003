/*
 * Builds one model, wrapped in an oversampler when its entry asks for that, and runs float signals
 * through it block by block in double precision. The constructor settles the rates, the block size
 * and who owns the model; after that all audio goes through the outermost processor, while
 * parameters are set on the model directly. Rendering copies each block into buffers sized at
 * construction, processes it and converts it back, with the audio thread probe and a clock running
 * around the loop. Signal memory carries over from one render to the next unless it is reset in
 * between.
 */
#include "render/ModelRenderer.h"

#include "render/AudioThreadProbe.h"

#include "pyravin_audio/processors/AudioProcessor.h"
#include "pyravin_components/parameters/ProgrammableComponent.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace Pyravin::Render
{

Array<PolyphaseIIRPrototype<double>> ModelRenderer::getOversamplingPrototypes()
{
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast({0.01, 0.0, 8});
    prototypes.insertLast({0.025, 0.0, 4});
    prototypes.insertLast({0.05, 0.0, 2});
    return prototypes;
}

ModelRenderer::ModelRenderer(const ModelRegistry::Entry& entry, double hostRate, int blockSize)
    : hostRate(hostRate), blockSize(blockSize), unregisteredNames(entry.unregisteredParameterNames)
{
    // Written as a negated comparison so that a NaN rate is rejected too.
    if (!(hostRate > 0.0) || blockSize < 1)
        throw std::invalid_argument("the host rate and the block size must be positive");
    std::unique_ptr<OversamplerWrapper> wrapper;
    if (entry.oversampled)
    {
        wrapper =
            std::make_unique<OversamplerWrapper>(getOversamplingPrototypes(), static_cast<float>(hostRate));
        // At a host rate of 48 kHz, for example, a factor of 4 gives 192 kHz, which is above the
        // 176.4 kHz wanted, while 2 would give only 96 kHz. Without a wrapper the factor stays 1.
        factor =
            OversamplerWrapper::Oversampler::getFactorForSampleRate(hostRate, wrapper->getMaximumFactor());
    }
    std::unique_ptr<AudioProcessor> created = entry.create(static_cast<float>(hostRate * factor));
    if (created == nullptr)
        throw std::invalid_argument("model " + entry.name + " could not be built");
    if (created->getNumInputChannels() < 1 || created->getNumOutputChannels() < 1)
        throw std::invalid_argument("model " + entry.name + " has no mono input and output");
    if (entry.stereoOutput && created->getNumOutputChannels() < 2)
        throw std::invalid_argument("model " + entry.name + " has no stereo output");
    // A plain pointer that stays usable after ownership moves into the wrapper or into top below.
    // The cast leaves parameters null for a model without a programmable side, which setParameter
    // reports as an error.
    model = created.get();
    parameters = dynamic_cast<ProgrammableComponent*>(model);
    stereo = entry.stereoOutput;
    if (stereo)
        model->setRoutingMode(AudioProcessor::RoutingMode::MonoToStereo);

    // The chain's order: insert the model, give it the oversampled rate, choose the factor, set the block
    // size.
    if (wrapper != nullptr)
    {
        wrapper->getProcessors().insertLast(created.release());
        top = std::move(wrapper);
    }
    else
        top = std::move(created);
    model->setSampleRate(static_cast<float>(hostRate * factor));
    if (auto* oversampler = dynamic_cast<OversamplerWrapper*>(top.get()))
        oversampler->setOversamplingFactor(factor);
    // The wrapper hands the model blocks of blockSize times the factor.
    top->setBlockSize(blockSize);
    input.resize(static_cast<size_t>(blockSize));
    output.resize(static_cast<size_t>(blockSize));
    outputRight.resize(static_cast<size_t>(blockSize));
}

ModelRenderer::~ModelRenderer() = default;

bool ModelRenderer::setParameter(const std::string& name, float value, std::string& error)
{
    if (parameters == nullptr)
    {
        error = "the model has no parameters";
        return false;
    }
    const int count = parameters->getNumParameters();
    const auto equalIgnoringCase = [](const std::string& a, const std::string& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](char x, char y) {
                              return std::tolower(static_cast<unsigned char>(x)) ==
                                     std::tolower(static_cast<unsigned char>(y));
                          });
    };
    // The stored names first, then the names of unregistered parameters; each exactly, then without case.
    int index = -1;
    // The exact pass covers both sets of names before case is ignored. With a stored "Gain" at
    // index 2 and an unregistered name "gain" at index 5, asking for "gain" therefore picks 5, and
    // "GAIN" picks 2.
    for (const bool exact : {true, false})
    {
        const auto matches = [&](const std::string& candidate)
        { return exact ? candidate == name : equalIgnoringCase(candidate, name); };
        for (int i = 0; i < count && index < 0; ++i)
            if (matches(parameters->getParameterName(i).toStdString()))
                index = i;
        // The entry's indices are checked against the model's parameter count, so a name for an
        // index the model does not have is never matched.
        for (const auto& [i, unregistered] : unregisteredNames)
            if (index < 0 && i < count && matches(unregistered))
                index = i;
        if (index >= 0)
            break;
    }
    if (index < 0)
    {
        error = "no parameter named \"" + name + "\"";
        return false;
    }
    bool taken = false;
    if ((parameters->getParameterFlags(index) & ParametricComponent::Flags::Locked) != 0)
    {
        // The lock keeps the player from a setting the slot fixes; asked for by name here, the value is
        // stored and applied past it.
        parameters->getProgram().setParameterValue(index, value);
        taken = parameters->refreshParameterValue(index, true, true);
    }
    else
        taken = parameters->setParameterValue(index, value);
    // A false return alone is not a failure: when the parameter already holds exactly the
    // requested value, the call still succeeds.
    if (!taken && parameters->getParameterValue(index) != value)
    {
        error = "parameter \"" + name + "\" refused the value " + std::to_string(value);
        return false;
    }
    return true;
}

void ModelRenderer::resetMemory()
{
    top->resetMemory();
}

// The right channel of a stereo model goes to a member buffer of blockSize samples, so n must not
// exceed the block size. render picks it up from there after each call.
void ModelRenderer::process(const double* in, double* out, int n) noexcept
{
    if (stereo)
        top->processMonoToStereo(in, out, outputRight.data(), n);
    else
        top->processMono(in, out, n);
}

void ModelRenderer::process(const double* in, double* outLeft, double* outRight, int n) noexcept
{
    top->processMonoToStereo(in, outLeft, outRight, n);
}

double ModelRenderer::render(const std::vector<float>& in, std::vector<float>& out)
{
    std::vector<float> unused;
    return render(in, out, unused);
}

// Both outputs are cleared before the input is read, so neither may be the same vector as in. For
// a mono model outRight comes back empty. An empty input runs no block at all.
double ModelRenderer::render(const std::vector<float>& in, std::vector<float>& outLeft,
                             std::vector<float>& outRight)
{
    outLeft.assign(in.size(), 0.0f);
    outRight.assign(stereo ? in.size() : 0, 0.0f);
    const auto toFloat = [](double sample) { return static_cast<float>(sample); };
    const auto total = static_cast<int>(in.size());
    // The loop runs as the chain's audio thread would: what the model allocates or locks there is counted
    // (by the render executable's probe; elsewhere the counts stay 0).
    AudioThreadProbe::reset();
    // Switched on only after the output vectors have been sized, so their allocations are not
    // counted against the model, and switched off again before returning so that the caller's own
    // work is not counted either.
    AudioThreadProbe::setAudioThread(true);
    const auto started = std::chrono::steady_clock::now();
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and then 488.
        const int n = std::min(blockSize, total - start);
        std::copy_n(in.data() + start, n, input.data());
        process(input.data(), output.data(), n);
        std::transform(output.data(), output.data() + n, outLeft.data() + start, toFloat);
        if (stereo)
            std::transform(outputRight.data(), outputRight.data() + n, outRight.data() + start, toFloat);
    }
    const auto finished = std::chrono::steady_clock::now();
    AudioThreadProbe::setAudioThread(false);
    return std::chrono::duration<double>(finished - started).count();
}

float ModelRenderer::getLatency() const
{
    return top->getLatency();
}

} // namespace Pyravin::Render

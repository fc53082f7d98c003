#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace Pyravin
{

/** The velvet-noise kernel of the given settings. Two 32-bit Mersenne twisters, seeded with seed and seed + 1
    and made afresh on every call, give each grid cell of Td = ceil(fs / density) samples one pulse: its
    position from the first generator, its sign from the second, each from a uniform draw of two consecutive
    outputs (r2 2^32 + r1) 2^-64. The pulses are normalised to sum 100 in magnitude and shaped by
    exp(-n / (L decay)). Without a pulse (length shorter than one cell, density not positive) the kernel is
    empty. */
inline std::vector<float> makeVelvetNoiseKernel(float sampleRate, int32_t density, float lengthMs,
                                                float decay, int32_t seed)
{
    const float lengthSamples = std::ceil(lengthMs * sampleRate / 1000.0f);
    if (!(lengthSamples > 0.0f) || !(lengthSamples <= 2147483647.0f) || density <= 0)
        return {};
    const auto length = static_cast<int64_t>(lengthSamples);
    const double cell = static_cast<double>(std::ceil(sampleRate / static_cast<float>(density)));
    const auto pulses = static_cast<int64_t>(std::trunc(static_cast<double>(length) / cell));
    if (pulses <= 0)
        return {};

    std::vector<float> kernel(static_cast<size_t>(length), 0.0f);
    std::mt19937 positions(static_cast<std::mt19937::result_type>(seed));
    std::mt19937 signs(static_cast<std::mt19937::result_type>(seed + 1));
    auto uniform = [](std::mt19937& generator)
    {
        const double r1 = static_cast<double>(generator());
        const double r2 = static_cast<double>(generator());
        return (r2 * 4294967296.0 + r1) * 0x1p-64;
    };
    for (int64_t i = 0; i < pulses; ++i)
    {
        const double u = uniform(positions);
        const auto p = static_cast<int64_t>(std::round(u * (cell - 1.0) + static_cast<double>(i) * cell));
        const double v = uniform(signs);
        const float sign = static_cast<float>(2.0 * std::round(v) - 1.0);
        if (p >= 0 && p < length)
            kernel[static_cast<size_t>(p)] = sign;
    }

    float magnitude = 0.0f;
    for (float sample : kernel)
        magnitude += std::fabs(sample);
    const float scale = 1.0f / magnitude;
    for (float& sample : kernel)
        sample = sample * scale * 100.0f;
    const float tau = static_cast<float>(length) * decay;
    if (tau > 0.0f)
        for (int64_t n = 0; n < length; ++n)
            kernel[static_cast<size_t>(n)] *= std::exp(-static_cast<float>(n) / tau);
    return kernel;
}

} // namespace Pyravin

#pragma once

// The footer that owns the tuner popups, in a window of its own on the desktop, over the real application;
// and a way to play a signal through the application's audio block.

#include "ScaledLength.h"
#include "views/ViewsFixture.h"

#include <cmath>

namespace TunerPopupsTest
{

using ViewsTest::FooterWindow;

/** Plays blocks of 512 samples through the application at 48 kHz: a sine of that frequency and amplitude on
    both inputs for that long. */
inline void playSine(juce::AudioProcessor& processor, double hz, double seconds, float amplitude = 0.3f)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const int blocks = static_cast<int>(seconds * rate / block);
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < block; ++i)
        {
            const auto t = static_cast<double>(b * block + i) / rate;
            const auto x =
                static_cast<float>(amplitude * std::sin(2.0 * juce::MathConstants<double>::pi * hz * t));
            buffer.setSample(0, i, x);
            buffer.setSample(1, i, x);
        }
        processor.processBlock(buffer, midi);
    }
}

/** One block whose first input channel peaks at the given level (before the input gain). */
inline void playPeak(juce::AudioProcessor& processor, float peak)
{
    processor.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    buffer.setSample(0, 100, -peak);
    buffer.setSample(0, 101, peak * 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

/** The component's centre in its parent. */
inline juce::Point<float> centreOf(const juce::Component& c)
{
    return c.getBoundsInParent().toFloat().getCentre();
}

using PyravinTest::roundHalfEven;

} // namespace TunerPopupsTest

#pragma once

#include "pyravin_gui_basics/controls/FilmStripKnob.h"

/** A switch of numFrames positions drawn from a film strip with one frame per position. Position k of n is
    the value (k + 0.5) / n; every release steps to the next position, after the last back to the first. */
class FilmStripMultiStateButton : public FilmStripKnob
{
public:
    FilmStripMultiStateButton(const juce::Image& filmStrip, int numPositions, bool invertFrames,
                              const juce::String& name);
    ~FilmStripMultiStateButton() override;

    void mouseDrag(const juce::MouseEvent&) override {}
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent&) override {}
    void paint(juce::Graphics& g) override;

    juce::Colour backgroundColour{0x00000000};
    juce::Colour mouseOverBackgroundColour{0x00000000};
    float cornerSize = 0.0f;
};

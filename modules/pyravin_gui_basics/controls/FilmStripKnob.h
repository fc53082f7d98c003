#pragma once

#include "pyravin_gui_basics/controls/FilmStripFrames.h"
#include "pyravin_gui_basics/controls/SliderMidiAware.h"

/** A rotary knob drawn from a film strip: numFrames frames of the image's full width stacked vertically from
    row 0. The value v of the range 0 to 1 shows frame min(floor(numFrames * v), numFrames - 1), counted from
    the bottom of the strip instead when invertFrames is set. A resize rescales the frame shown to the knob's
    size, so that repainting draws a prepared frame; turning it rescales each further frame once. */
class FilmStripKnob : public SliderMidiAware
{
public:
    FilmStripKnob(const juce::Image& filmStrip, int numFrames, bool invertFrames, const juce::String& name);
    ~FilmStripKnob() override;

    /** The frame the current value shows. */
    int getFrameIndex() const;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Image filmStrip;
    int numFrames;
    int numSteps = 0;
    int frameWidth;
    int frameHeight;
    bool invertFrames;
    float imageScaleX = 1.0f;
    float imageScaleY = 1.0f;

private:
    bool prepareFrames();

    FilmStripFrames frames;
};

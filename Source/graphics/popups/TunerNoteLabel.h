#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The label that shows a tuner's note name in the seven-segment face. The face has letters but no sharp
    sign, so a name that ends in '#' is drawn as its letter with a sharp of segment strokes raised beside
    it, the pair shrunk where needed so that both fit inside the label. Every other text is drawn as any
    label draws it. */
class TunerNoteLabel : public juce::Label
{
public:
    void paint(juce::Graphics& g) override;

private:
    void paintSharpName(juce::Graphics& g, const juce::String& letter);
};

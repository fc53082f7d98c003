#pragma once

#include "graphics/modules/KavaroModuleEditor.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"

#include <vector>

/** The face of a graphic equaliser on its 533 x 533 canvas: a bank of vertical faders, each with its value
    label, and whatever knobs, footswitch and lamp its table adds, over the model's background centred and
    fitted. */
class FaderBankComponent : public KavaroModuleEditor
{
public:
    /** Controls of one kind in the order of their rows: `bank[i]` is the i-th. */
    template <typename Control>
    struct Bank
    {
        std::vector<Control*> controls;
        Control& operator[](size_t i) const { return *controls.at(i); }
        size_t size() const noexcept { return controls.size(); }
    };

    FaderBankComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor, const PanelTable& table);
    ~FaderBankComponent() override;

    void paint(juce::Graphics& g) override;

    const Bank<ImageSlider> faders;
    const Bank<KnobListeningValueLabel> faderLabels;
};

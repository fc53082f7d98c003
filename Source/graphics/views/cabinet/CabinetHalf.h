#pragma once

#include "graphics/views/ViewSupport.h"
#include "graphics/views/cabinet/CabinetMicPositionerComponent.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/files/File.h"
#include "pyravin_gui_basics/controls/ComboBoxWithClickCallback.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/IconButtons.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "pyravin_gui_basics/controls/SliderMidiAware.h"
#include "pyravin_gui_basics/layout/ComponentResizeHelper.h"

#include <cmath>

/** The controls of one cabinet in the cabinet view: the internal-cabinet section (power button, warning icon,
    microphone steps, selector under its name label, title), the microphone positioner, the five knobs with
    their value labels, the three link buttons, the phase switch and output level, the impulse-response
    section (power button, warning and information icons, file steps, selector, title) and the label of the
    cabinet's share of the blend.

    The view builds one for cabinet 1 (its left half) and one for cabinet 2 (its right half) and adds their
    controls to itself: a half is no component and adds no child. Each control carries the view's name for it
    as its component ID ("cab1HPFKnob", "cab2ModelSelector", ...). Positions are in the view's reference size;
    the right half is a near mirror of the left, so both x values are listed rather than one computed. */
class CabinetHalf
{
public:
    /** The view's reference size, which every placement is measured in. */
    static constexpr int referenceWidth = 1600;
    static constexpr int referenceHeight = 900;

    /** cabinet: 0 for cabinet 1, 1 for cabinet 2. */
    CabinetHalf(KavaroAudioApplication& application, int cabinet);

    /** The cabinet-load notice of the model warning icon and the impedance note of the information icon. */
    static const juce::String cabinetLoadNotice;
    static const juce::String impedanceNote;

    /** One of the five knobs: its value label, its host parameter as an offset into the cabinet's block, and
        the built-in cabinet's parameter whose range the value label shows, as engine value x multiplier /
        divisor (in single precision, like the range). */
    struct Knob
    {
        FilmStripKnob CabinetHalf::*knob;
        KnobListeningValueLabel CabinetHalf::*valueLabel;
        int offset;
        int builtInParameter;
        float multiplier, divisor;
        int decimals;
        const char* unit;
    };
    /** Distance, angle, resonance, high-pass and low-pass: the order of declaration. */
    static const Knob knobs[5];

    /** One of the three settings that a pair of link buttons couples between the two cabinets. */
    struct Link
    {
        FilmStripKnob CabinetHalf::*knob;
        FilmStripIconButton CabinetHalf::*button;
        const Pyravin::String* flag;
        int offset;
    };
    /** Distance, high-pass and low-pass. */
    static const Link links[3];

    /** What a slider last showed of its parameter: the idle step sets it again only when the parameter moved
        or the slider was moved away from what it was set to. */
    class ShownSlider
    {
    public:
        /** Shows value on the slider (without notification) unless parameter and slider are as last time. */
        void follow(juce::Slider& slider, float parameter, double value);

    private:
        float parameter = std::nanf("");
        double control = std::nan("");
    };

    /** Sizes and centres every control (ComponentResizeHelper::setCenter; the value labels keep their size
        and are only centred) and scales the label fonts. */
    void layout(const Pyravin::juce_ext::ComponentResizeHelper& helper);

    /** The accessibility titles; binding a control titles it with its parameter's name, so this runs after
        the bindings. */
    void setTitles();

    /** The idle step's part for this cabinet: knobs, level and phase from the host parameters; model label,
        warning, type buttons and dimming from the metadata; the link buttons from the three flags, in the
        order of links. Touches a control only when what it shows has changed. */
    void refresh(const bool (&linked)[3]);

    /** Shows the cabinet's share of the blend, in percent. */
    void showBlendShare(int percent);

    /** The type metadata chooses the internal cabinet. */
    bool isInternal() const;
    /** The model key holds a name that the library does not list or could not load. */
    bool isFailed() const;
    /** The host parameter at an offset into this cabinet's block, and its value (0 when there is none). */
    int parameter(int offset) const noexcept { return firstParameter + offset; }
    float value(int offset) const;

    const int cabinet;
    const int firstParameter;
    const Pyravin::String& modelKey;
    const Pyravin::String& irPathKey;
    const Pyravin::String& typeKey;

    ComboBoxWithClickCallback modelSelector{juce::String()}, irSelector{juce::String()};
    IconButton previousMicButton, nextMicButton, previousIRButton, nextIRButton;
    FilmStripIconButton internalPowerButton, externalPowerButton, phaseButton;
    FilmStripIconButton linkDistanceButton, linkHPFButton, linkLPFButton;
    juce::Label modelLabel, blendLabel, internalTitleLabel, irTitleLabel;
    CabinetMicPositionerComponent micPositioner;
    FilmStripKnob distanceKnob, angleKnob, resonanceKnob, hpfKnob, lpfKnob;
    SliderMidiAware levelSlider;
    KnobListeningValueLabel distanceValueLabel, angleValueLabel, resonanceValueLabel, hpfValueLabel,
        lpfValueLabel;
    juce::ImageComponent modelWarningIcon, irWarningIcon, irInfoIcon;
    /** The files the impulse-response selector lists, in list order. */
    Pyravin::Array<Pyravin::File> irFiles{16};

private:
    void setUpLabels();
    void setUpLevelSlider();
    void attachValueLabels();
    void showModel(const Pyravin::Variant& model, bool failed);
    void showType(bool internal, bool failed);

    KavaroAudioApplication& application;
    juce::AudioProcessor& processor;
    ShownSlider shownKnobs[5];
    ShownSlider shownLevel;
    Pyravin::Variant shownModel;
    bool shownFailed = false;
    bool modelShown = false;
    int shownType = -1;
};

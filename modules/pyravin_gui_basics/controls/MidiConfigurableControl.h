#pragma once

#include "pyravin_components/midi/MidiLearnRequest.h"
#include "pyravin_gui_basics/controls/ConfigurableControl.h"

/** A configurable control that can learn a MIDI binding: once it has a listener, its configuration menu
    starts with "MIDI Learn - Preset" and "MIDI Learn - Global", and picking one sends a request with the
    scope 0 or 1 and a copy of the control's learn data to the listener. */
class MidiConfigurableControl : public ConfigurableControl
{
public:
    /** May change a request just before it goes to the listener (the preset selector adds the current bank
        and preset names). An empty callable leaves the request as it is. */
    struct MidiLearnRequestPreprocessor
    {
        std::function<void(Pyravin::MidiLearnRequest&)> preprocess;
    };

    static constexpr const char* presetLearnItemText = "MIDI Learn - Preset";
    static constexpr const char* globalLearnItemText = "MIDI Learn - Global";

    MidiConfigurableControl() = default;
    ~MidiConfigurableControl() override = default;

    /** Listener and preprocessor are not owned. The first call on a control without a listener rebuilds the
        menu with the two learn items and a separator; later calls change only the target. */
    void setMidiLearn(Pyravin::MidiLearnListener* listener, const Pyravin::MidiLearnRequest::Data& data,
                      const MidiLearnRequestPreprocessor* preprocessor);

    /** Empties the menu; with true, puts the two learn items and their separator back. */
    void resetConfigurationMenu(bool withMidiLearnItems);

    /** One shared checker that disables "MIDI Learn - Preset" and leaves every other item enabled. */
    static const ConfigurationMenuItemStatusChecker* getGlobalOnlyMenuItemStatusChecker();

    const Pyravin::MidiLearnRequest::Data& getMidiLearnData() const noexcept { return midiLearnData; }
    Pyravin::MidiLearnListener* getMidiLearnListener() const noexcept { return midiLearnListener; }

private:
    void sendMidiLearnRequest(int32_t scope) const;

    Pyravin::MidiLearnRequest::Data midiLearnData;
    Pyravin::MidiLearnListener* midiLearnListener = nullptr;
    const MidiLearnRequestPreprocessor* midiLearnRequestPreprocessor = nullptr;
};

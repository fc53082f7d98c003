/*
 * Offers MIDI learn in a control's configuration menu and turns a pick into a request to the
 * listener. The menu callbacks hold only the scope and read listener, data and preprocessor when
 * picked, so the target can change without a new menu.
 */
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

void MidiConfigurableControl::setMidiLearn(Pyravin::MidiLearnListener* listener,
                                           const Pyravin::MidiLearnRequest::Data& data,
                                           const MidiLearnRequestPreprocessor* preprocessor)
{
    // Tested before the new listener is stored: a rebuild empties the whole menu, so later calls
    // must not drop items added since.
    if (midiLearnListener == nullptr)
        resetConfigurationMenu(true);
    midiLearnListener = listener;
    midiLearnData = data;
    midiLearnRequestPreprocessor = preprocessor;
}

void MidiConfigurableControl::resetConfigurationMenu(bool withMidiLearnItems)
{
    clearConfigurationMenu();
    if (!withMidiLearnItems)
        return;
    addConfigurationMenuItem(presetLearnItemText, [this] { sendMidiLearnRequest(0); });
    addConfigurationMenuItem(globalLearnItemText, [this] { sendMidiLearnRequest(1); });
    addConfigurationMenuSeparator();
}

void MidiConfigurableControl::sendMidiLearnRequest(int32_t scope) const
{
    // resetConfigurationMenu(true) can add the learn items without a listener being set.
    if (midiLearnListener == nullptr)
        return;
    Pyravin::MidiLearnRequest request;
    request.scope = scope;
    // The preprocessor works on this copy, leaving the control's own data unchanged for the next
    // request.
    request.data = midiLearnData;
    if (midiLearnRequestPreprocessor != nullptr && midiLearnRequestPreprocessor->preprocess)
        midiLearnRequestPreprocessor->preprocess(request);
    midiLearnListener->onMidiLearn(request);
}

const ConfigurableControl::ConfigurationMenuItemStatusChecker*
MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker()
{
    static const ConfigurationMenuItemStatusChecker checker{
        [](int, const juce::String& text) { return text != presetLearnItemText; }, {}};
    return &checker;
}

#pragma once

// What the views of the main window share: the JUCE processor of the application they are built on, the model
// editor of a slot instance, the application as the listener of the learn requests of controls bound to host
// parameters, and the reading of the session's numbers.

#include "engine/application/KavaroAudioApplication.h"
#include "graphics/modules/KavaroModuleEditor.h"
#include "pyravin_components/midi/MidiLearnRequest.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace KavaroViews
{

/** The colour of the window's own captions and titles, which lie on its dark backgrounds. */
inline const juce::Colour captionColour{0xffd4dde1};

/** The JUCE processor that wraps the application; the views' editor base is built on it. Throws when the
    application is not wrapped (a program error: the window is only ever built by the processor). */
juce::AudioProcessor& processorOf(KavaroAudioApplication& application);

/** The model editor of a slot instance (made now if it was not yet), or null for no instance or an instance
    without an editor. */
KavaroModuleEditor* editorOf(const KavaroModule::Instance* instance);

/** The learn data of a control bound to a target (a host parameter index or a special action id). */
Pyravin::MidiLearnRequest::Data learnDataFor(int target);

/** A number of the session's metadata as the controls read it: an integer or a double, anything else 0. */
float sessionNumber(const Pyravin::Variant& value);

} // namespace KavaroViews

#pragma once

#include "pyravin_components/midi/MidiLearnRequest.h"
#include "pyravin_core/text/String.h"

class KavaroModuleEditorHandle;

/** What a slot instance's panel asks of the one it reports to, the slot controller; each call names the
    panel by its instance's editor handle (null for a panel outside an instance). A change of a parameter is
    framed by its gesture: a drag from its first value to its end, any other change around its one value. The
    controller alone writes the slot's processors and host parameters. Message thread. */
class KavaroSlotEditing
{
public:
    virtual ~KavaroSlotEditing() = default;

    /** Opens the parameter's gesture (the undo history takes what follows, up to its end, as one step). */
    virtual void beginGesture(const KavaroModuleEditorHandle* from, int parameter) = 0;
    /** A value that both processors take (the panel asked them, setting nothing). */
    virtual void setParameter(const KavaroModuleEditorHandle* from, int parameter, float value) = 0;
    virtual void endGesture(const KavaroModuleEditorHandle* from, int parameter) = 0;
    /** Both processors back to their prototype programs, the host parameters along. */
    virtual void resetToDefaults(const KavaroModuleEditorHandle* from) = 0;
    /** A metadata entry of the processors changed: the preset is modified. */
    virtual void metadataChanged(const KavaroModuleEditorHandle* from, const Pyravin::String& key) = 0;
    /** Arms MIDI learn of the parameter the request targets: scope 0 the preset's bindings, 1 the global
        ones. */
    virtual void learnMidi(const KavaroModuleEditorHandle* from, int scope,
                           const Pyravin::MidiLearnRequest::Data& request) = 0;
};

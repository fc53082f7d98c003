// The main window's idle step: the header's controls follow the application's state (undo and redo, the
// routing and its lock, previous and next, the tempo, the update button), the views run theirs, and the
// window's scale is kept in the session; once the window has painted, the amplifiers' pictures are decoded
// beside it.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "juce_ext/AudioApplication.h"

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Pyravin::juce_ext::toJuceString;
} // namespace

// The selector's routing text is settled in order: first the lock or the preset's metadata, then
// the single-output rule, which has the last word. Values set here use dontSendNotification, so
// following the state is not taken for a choice by the player.
void KavaroAudioApplicationEditor::onIdle()
{
    // The step runs repeatedly, so isStarted() keeps start() from being called again once the
    // decoding is under way.
    if (modelArtWanted && painted && !modelArt.isStarted())
        modelArt.start();
    auto& history = application.getUndoRedoHandler();
    undoButton.setEnabled(history.canUndo());
    redoButton.setEnabled(history.canRedo());

    const Pyravin::Variant& locked = application.getSessionMetadataValue(Metadata::Session::RoutingLocked);
    // The lock is the routing text itself: a non-null session value both disables the selector and
    // replaces the preset's own routing as the text shown below.
    const bool routingLocked = !locked.isNull();
    routingSelector.setEnabled(!routingLocked);
    if (!routingSelector.isChangePending() && hasUsableCurrentPreset())
    {
        const Pyravin::Variant& routing =
            routingLocked ? locked : application.getMetadataValue(Metadata::Routing);
        if (routing.isString())
        {
            const juce::String text = toJuceString(routing.stringValue());
            if (routingSelector.getText() != text)
                routingSelector.setText(text, juce::dontSendNotification);
        }
    }
    // Comes after the text step so that item 1 wins over the routing named by the lock or the
    // preset when there is at most one output channel.
    if (application.getTotalNumOutputChannels() <= 1 && routingSelector.getSelectedId() != 1)
        routingSelector.setSelectedId(1, juce::dontSendNotification);

    const bool severalPresets = hasUsableCurrentPreset() && banks().getDefaultProgramBank().size() > 1;
    previousPresetButton.setEnabled(severalPresets);
    nextPresetButton.setEnabled(severalPresets);

    routingLockButton.setToggleState(routingLocked, juce::dontSendNotification);

    for (Pyravin::juce_ext::AudioApplicationEditor* view :
         std::initializer_list<Pyravin::juce_ext::AudioApplicationEditor*>{
             &stompboxesView, &amplifierView, &cabinetView, &effectsView, &footer})
        view->idle(false);

    const double ratio = getResizeHelper() != nullptr ? getResizeHelper()->getRatio() : 1.0;
    double stored = 0.0;
    // Writes only when the session holds no number or a different one, so an unchanged scale is
    // not stored again at each step.
    if (!numberOf(application.getSessionMetadataValue(Metadata::Session::GUIScalingFactor), stored) ||
        stored != ratio)
        application.setSessionMetadataValue(Metadata::Session::GUIScalingFactor, Pyravin::Variant(ratio));

    if (tempoControlsShown)
    {
        double tempo = 120.0;
        bool hasTempo = false;
        double bpm = 0.0;
        if (const auto* playHead = application.getPlayHead();
            playHead != nullptr && playHead->getPosition(hasTempo, bpm) && hasTempo)
            tempo = bpm;
        // The full value is compared, not the one decimal shown, and a NaN on either side counts
        // as a change.
        if (!(tempo == lastShownBpm))
        {
            bpmLabel.setText(juce::String(tempo, 1), juce::dontSendNotification);
            lastShownBpm = tempo;
        }
    }

    // With no versionIsLatest function set, the button stays hidden.
    updateButton.setVisible(versionIsLatest ? !versionIsLatest() : false);
    tellUnseenFailures();
}

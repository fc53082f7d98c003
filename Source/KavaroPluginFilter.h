#pragma once

#include "engine/application/KavaroAudioApplication.h"
#include "graphics/popups/UpdatedVersionAvailableComponent.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"

#include <functional>

class KavaroAudioApplicationEditor;

/**
 * The application object as JUCE's processor: the Kavaro application behind the framework's JUCE bridge, with
 * the access to the current program and its metadata that the editors ask of the application; it writes the
 * bank the application made in place of none to the banks folder at once. Its editor is
 * the main window: before the first one it installs the program's look-and-feel and dialogs; it hands each
 * window to the slot controller and starts its 30 Hz idle timer.
 */
class KavaroPluginFilter final : public Pyravin::juce_ext::AudioApplication,
                                 public Pyravin::juce_ext::EditorApplicationAccess
{
public:
    explicit KavaroPluginFilter(std::unique_ptr<KavaroAudioApplication> application);
    ~KavaroPluginFilter() override;

    KavaroAudioApplication& getKavaroApplication() noexcept
    {
        return static_cast<KavaroAudioApplication&>(getApplication());
    }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** How each new window learns whether the installed version is the latest (default: always). */
    void setVersionCheck(std::function<bool()> isLatestVersion) { versionCheck = std::move(isLatestVersion); }
    /** Where each new window's update notice reads its versions and download address (default: none). */
    void setVersionSource(UpdatedVersionAvailableComponent::VersionSource source)
    {
        versionSource = std::move(source);
    }

    const Pyravin::Program& getEditorCurrentProgram() const override
    {
        return getApplication().getCurrentProgram();
    }

    Pyravin::Result setEditorMetadataValue(const Pyravin::String& key, const Pyravin::Variant& value) override
    {
        return getApplication().setMetadataValue(key, value);
    }

    /** Installs the look-and-feel and the alert-based dialogs as the process's defaults, once. */
    static void installWindowDefaults();

private:
    std::function<bool()> versionCheck;
    UpdatedVersionAvailableComponent::VersionSource versionSource;
};

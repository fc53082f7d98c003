// The application object as JUCE's processor: the Kavaro application behind the framework's JUCE bridge,
// with the access to the current program and its metadata that the editors ask of the application, and the
// application's service layer (usage reports, the preset-sharing service).

#include "KavaroApplicationServices.h"
#include "KavaroVersionChecker.h"
#include "engine/application/KavaroAudioApplication.h"
#include "graphics/modules/ModuleEditors.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"
#include "standalone/StandalonePluginHolder.h"

namespace
{
class KavaroPluginFilter final : public Pyravin::juce_ext::AudioApplication,
                                 public Pyravin::juce_ext::EditorApplicationAccess
{
public:
    using Pyravin::juce_ext::AudioApplication::AudioApplication;

    const Pyravin::Program& getEditorCurrentProgram() const override
    {
        return getApplication().getCurrentProgram();
    }

    Pyravin::Result setEditorMetadataValue(const Pyravin::String& key, const Pyravin::Variant& value) override
    {
        return getApplication().setMetadataValue(key, value);
    }
};
} // namespace

juce::AudioProcessor* createPluginFilter()
{
    const bool standalone =
        juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
    // The version check starts with the first processor: its query runs on a thread of its own, and the
    // main window reads its outcome from the shared checker.
    Pyravin::Singleton<const KavaroVersionChecker>::getInstance();
    // Every slot instance the application builds gets its model's panel.
    ModuleEditors::registerWithModelFactory();
    return new KavaroPluginFilter(
        std::make_unique<KavaroAudioApplication>(standalone, &KavaroApplicationServices::create));
}

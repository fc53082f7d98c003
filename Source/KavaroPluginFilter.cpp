// The application object as JUCE's processor, and the factory the standalone shell calls.

#include "KavaroPluginFilter.h"

#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/modules/ModuleEditors.h"
#include "graphics/popups/alerts/AlertManagerDialogs.h"
#include "services/KavaroApplicationServices.h"
#include "services/KavaroVersionChecker.h"
#include "standalone/StandalonePluginHolder.h"

KavaroPluginFilter::KavaroPluginFilter(std::unique_ptr<KavaroAudioApplication> application)
    : Pyravin::juce_ext::AudioApplication(std::move(application))
{
    // The bank offered in place of none is a bank like any other from the start.
    getKavaroApplication().storeCreatedBank();
}

KavaroPluginFilter::~KavaroPluginFilter() = default;

void KavaroPluginFilter::installWindowDefaults()
{
    static AlertManagerDialogs dialogs;
    static const bool installed = []
    {
        juce::LookAndFeel::setDefaultLookAndFeel(&KavaroLookAndFeel::getInstance());
        Pyravin::juce_ext::AsyncDialogs::setInstance(&dialogs);
        return true;
    }();
    juce::ignoreUnused(installed);
}

juce::AudioProcessorEditor* KavaroPluginFilter::createEditor()
{
    auto* window = new KavaroAudioApplicationEditor(getKavaroApplication());
    window->setVersionCheck(versionCheck);
    window->setVersionSource(versionSource);
    getKavaroApplication().getController().setAudioApplicationEditor(window);
    // The model panels report to the main window (their learn menus, their idle ticks).
    getKavaroApplication().getController().setModuleMasterEditor(window);
    window->startTimerHz(30);
    return window;
}

juce::AudioProcessor* createPluginFilter()
{
    const bool standalone =
        juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
    // The version check starts with the first processor: its query runs on a thread of its own, and the
    // main window reads its outcome from the shared checker.
    Pyravin::Singleton<const KavaroVersionChecker>::getInstance();
    // The program's look and its dialogs, before any window exists.
    KavaroPluginFilter::installWindowDefaults();
    // Every slot instance the application builds gets its model's panel.
    ModuleEditors::registerWithModelFactory();
    auto* filter = new KavaroPluginFilter(
        std::make_unique<KavaroAudioApplication>(standalone, &KavaroApplicationServices::create));
    filter->setVersionCheck(
        [] { return Pyravin::Singleton<const KavaroVersionChecker>::getInstance().isLatest(); });
    filter->setVersionSource(
        {[] { return Pyravin::Singleton<const KavaroVersionChecker>::getInstance().mInstalledVersion; },
         [] { return Pyravin::Singleton<const KavaroVersionChecker>::getInstance().getLatestVersion(); },
         [] {
             return Pyravin::Singleton<const KavaroVersionChecker>::getInstance()
                 .getLatestVersionDownloadURL();
         }});
    return filter;
}

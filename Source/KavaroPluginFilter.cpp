// The application object as JUCE's processor: the Kavaro application behind the framework's JUCE bridge.

#include "engine/application/KavaroAudioApplication.h"
#include "juce_ext/AudioApplication.h"
#include "standalone/StandalonePluginHolder.h"

juce::AudioProcessor* createPluginFilter()
{
    const bool standalone =
        juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone;
    return new Pyravin::juce_ext::AudioApplication(std::make_unique<KavaroAudioApplication>(standalone));
}

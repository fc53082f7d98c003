#include "standalone/StandalonePluginWrapper.h"

START_JUCE_APPLICATION(StandalonePluginWrapper)

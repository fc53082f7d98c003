#pragma once

#include "integrations/quenlo/utils/JsonLimits.h"

#include <juce_core/juce_core.h>

/** JUCE's JSON reader behind the bounds of JsonLimits: a text beyond them is refused as malformed
    ("Malformed JSON: nested deeper than 512 levels") before the reader sees it. Every JSON text from
    outside the program goes through here or through JsonLimits. */
juce::Result parseOutsideJson(const juce::String& text, juce::var& result, const JsonLimits& limits = {});

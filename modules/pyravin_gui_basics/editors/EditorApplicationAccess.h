#pragma once

#include "pyravin_components/programs/Program.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

namespace Pyravin::juce_ext
{

/** What the editor bases need of the application beyond JUCE's processor interface: the program that holds
    the host parameters' values and the metadata setter with its change hooks. The application object
    implements it beside juce::AudioProcessor; the editors find it on their processor. */
class EditorApplicationAccess
{
public:
    virtual ~EditorApplicationAccess() = default;
    virtual const Program& getEditorCurrentProgram() const = 0;
    virtual Result setEditorMetadataValue(const String& key, const Variant& value) = 0;
};

} // namespace Pyravin::juce_ext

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

/** The reverse half of a parameter binder: from an editor's own parameter index or metadata key to the
    host parameter index or application metadata key it stands for. */
class EditorParameterBinding
{
public:
    virtual ~EditorParameterBinding() = default;
    virtual bool hasReverseBinding(int index) const = 0;
    virtual int getReverseBinding(int index) const = 0;
    virtual bool hasMetadataReverseBinding(const String& key) const = 0;
    virtual const String& getMetadataReverseBinding(const String& key) const = 0;
    /** Number of bound parameters; a reset walks the reverse bindings of 0 to size() - 1. */
    virtual int size() const = 0;
};

} // namespace Pyravin::juce_ext

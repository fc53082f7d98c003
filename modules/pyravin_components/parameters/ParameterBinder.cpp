/*
 * Stores each pair in two hash maps, one per direction, for integer indices and for string keys
 * alike. Lookups with a default test for the key first, because a plain lookup requires a bound
 * one.
 */
#include "pyravin_components/parameters/ParameterBinder.h"

namespace Pyravin
{

void ParameterBinder::addBinding(int first, int second)
{
    forwardBindings.put(first, second);
    reverseBindings.put(second, first);
}

void ParameterBinder::removeBinding(int first, int second)
{
    // Each map is changed by its own key, so pass the pair as it was added: after addBinding(1,
    // 5), removeBinding(1, 6) leaves the reverse entry for 5.
    forwardBindings.removeEntry(first);
    reverseBindings.removeEntry(second);
}

int ParameterBinder::getForwardBinding(int index, int defaultValue) const
{
    return hasForwardBinding(index) ? forwardBindings.get(index) : defaultValue;
}

int ParameterBinder::getReverseBinding(int index, int defaultValue) const
{
    return hasReverseBinding(index) ? reverseBindings.get(index) : defaultValue;
}

void ParameterBinder::addMetadataBinding(const String& first, const String& second)
{
    metadataForwardBindings.put(first, second);
    metadataReverseBindings.put(second, first);
}

void ParameterBinder::removeMetadataBinding(const String& first, const String& second)
{
    metadataForwardBindings.removeEntry(first);
    metadataReverseBindings.removeEntry(second);
}

const String& ParameterBinder::getMetadataForwardBinding(const String& key, const String& defaultValue) const
{
    // May return a reference to defaultValue itself, so a temporary passed as default must not be
    // used beyond the calling expression.
    return hasMetadataForwardBinding(key) ? metadataForwardBindings.get(key) : defaultValue;
}

const String& ParameterBinder::getMetadataReverseBinding(const String& key, const String& defaultValue) const
{
    return hasMetadataReverseBinding(key) ? metadataReverseBindings.get(key) : defaultValue;
}

} // namespace Pyravin

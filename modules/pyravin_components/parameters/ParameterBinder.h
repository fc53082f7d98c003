#pragma once

#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/threads/Singleton.h"

namespace Pyravin
{

/** Relates the parameter indices and metadata keys of two components that show the same controls under
    different numbering: forward from the first component's numbering to the second's, and in reverse. The
    forward and reverse maps are kept apart: each add or remove changes both by their own keys, with no link
    between them. Takes no lock: fill it before other threads read it. */
class ParameterBinder
{
public:
    ParameterBinder() = default;
    virtual ~ParameterBinder() = default;

    virtual void addBinding(int first, int second);
    virtual void removeBinding(int first, int second);
    /** The index must be bound. */
    virtual int getForwardBinding(int index) const { return forwardBindings.get(index); }
    virtual int getReverseBinding(int index) const { return reverseBindings.get(index); }
    virtual bool hasForwardBinding(int index) const { return forwardBindings.containsKey(index); }
    virtual bool hasReverseBinding(int index) const { return reverseBindings.containsKey(index); }
    virtual int getForwardBinding(int index, int defaultValue) const;
    virtual int getReverseBinding(int index, int defaultValue) const;
    virtual int size() const { return forwardBindings.getSize(); }

    virtual void addMetadataBinding(const String& first, const String& second);
    virtual void removeMetadataBinding(const String& first, const String& second);
    /** The key must be bound. */
    virtual const String& getMetadataForwardBinding(const String& key) const
    {
        return metadataForwardBindings.get(key);
    }
    virtual const String& getMetadataReverseBinding(const String& key) const
    {
        return metadataReverseBindings.get(key);
    }
    virtual const String& getMetadataForwardBinding(const String& key, const String& defaultValue) const;
    virtual const String& getMetadataReverseBinding(const String& key, const String& defaultValue) const;
    virtual bool hasMetadataForwardBinding(const String& key) const
    {
        return metadataForwardBindings.containsKey(key);
    }
    virtual bool hasMetadataReverseBinding(const String& key) const
    {
        return metadataReverseBindings.containsKey(key);
    }
    virtual int sizeOfMetadata() const { return metadataForwardBindings.getSize(); }

    /** False for a null binder. */
    static bool hasReverseBinding(const ParameterBinder* binder, int index)
    {
        return binder != nullptr && binder->hasReverseBinding(index);
    }
    static bool hasMetadataReverseBinding(const ParameterBinder* binder, const String& key)
    {
        return binder != nullptr && binder->hasMetadataReverseBinding(key);
    }

private:
    HashMap<int, int> forwardBindings{16, 0.75f};
    HashMap<int, int> reverseBindings{16, 0.75f};
    HashMap<String, String> metadataForwardBindings{16, 0.75f};
    HashMap<String, String> metadataReverseBindings{16, 0.75f};
};

/** The shared binder that binds nothing: pairs may be added and are counted, but no lookup reports them. */
class FalseParameterBinder : public ParameterBinder, public Singleton<FalseParameterBinder>
{
public:
    int getForwardBinding(int) const override { return -1; }
    int getReverseBinding(int) const override { return -1; }
    bool hasForwardBinding(int) const override { return false; }
    bool hasReverseBinding(int) const override { return false; }
    int getForwardBinding(int, int defaultValue) const override { return defaultValue; }
    int getReverseBinding(int, int defaultValue) const override { return defaultValue; }
    const String& getMetadataForwardBinding(const String&) const override { return String::null; }
    const String& getMetadataReverseBinding(const String&) const override { return String::null; }
    const String& getMetadataForwardBinding(const String&, const String& defaultValue) const override
    {
        return defaultValue;
    }
    const String& getMetadataReverseBinding(const String&, const String& defaultValue) const override
    {
        return defaultValue;
    }
    bool hasMetadataForwardBinding(const String&) const override { return false; }
    bool hasMetadataReverseBinding(const String&) const override { return false; }
};

} // namespace Pyravin

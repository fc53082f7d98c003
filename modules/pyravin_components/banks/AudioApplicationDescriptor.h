#pragma once

#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_core/files/File.h"

namespace Pyravin
{

/** The descriptor of an audio application: its input and output channel counts, whether it processes 64-bit
    samples, and the folder and extension of its bank files. Without a banks folder that exists as a
    directory, getProgramBanksFolder answers "<documents>/<vendor>/<name>/Banks", built once per process from
    the first caller's vendor and name. */
class AudioApplicationDescriptor : public ApplicationDescriptor
{
public:
    AudioApplicationDescriptor() = default;

    virtual int getNumInputChannels() const { return numInputChannels; }
    virtual int getNumOutputChannels() const { return numOutputChannels; }
    virtual bool isDoublePrecision() const { return doublePrecision; }
    /** The set folder while it exists as a directory, else the shared fallback. */
    virtual const File& getProgramBanksFolder() const;
    virtual const String& getProgramBanksExtension() const { return programBanksExtension; }

    virtual void setNumInputChannels(int count) { numInputChannels = count; }
    virtual void setNumOutputChannels(int count) { numOutputChannels = count; }
    virtual void setDoublePrecision(bool enabled) { doublePrecision = enabled; }
    virtual void setProgramBanksFolder(const File& folder) { programBanksFolder = folder; }
    virtual void setProgramBanksExtension(const String& extension) { programBanksExtension = extension; }

private:
    int32_t numInputChannels = 2;
    int32_t numOutputChannels = 2;
    bool doublePrecision = false;
    File programBanksFolder;
    String programBanksExtension{"json"};
};

} // namespace Pyravin

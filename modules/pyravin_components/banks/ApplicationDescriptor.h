#pragma once

#include "pyravin_core/files/File.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** Who the application is: names, vendor, version and the size of its parameter list, plus the folder where
    its bank files live. Banks write these into their files and check the name when they read one. */
class ApplicationDescriptor
{
public:
    /** version is the product version text ("1.2.2"); banksFolder holds the ".bank" files. */
    ApplicationDescriptor(const String& productName, const String& internalName, const String& vendor,
                          const String& version, int numParameters, const File& banksFolder);
    virtual ~ApplicationDescriptor() = default;

    /** The version in integer form: major·1000 + minor·100 + patch·10 + build ("1.2.2" is 1220). */
    int32_t getVersion() const noexcept { return version; }
    int getNumParameters() const noexcept { return numParameters; }
    /** The internal name, or the product name when the internal name is null or empty. */
    String getInternalName() const;
    const String& getProductName() const noexcept { return productName; }
    const String& getVendor() const noexcept { return vendor; }
    /** "1.2.2"; with the build number "1.2.2.0". */
    String getVersionAsString(bool withBuild) const;
    const File& getBanksFolder() const noexcept { return banksFolder; }

private:
    /** The integer form of a version text: its '.'-separated numbers weighted 1000, 100, 10 and 1. */
    static int32_t parseVersion(const String& text);

    String productName;
    String internalName;
    String vendor;
    int32_t version;
    int numParameters;
    File banksFolder;
};

} // namespace Pyravin

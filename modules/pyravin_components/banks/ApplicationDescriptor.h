#pragma once

#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** What the product is: numeric id, version, parameter count, names, vendor, site, e-mail and identifiers.
    A plain value with virtual getters and setters. Three setters keep derived texts in step: setVersion the
    version texts ("1.2.2", "1.2.2.0") and the full product descriptor, setName the product identifier
    ("com." vendor "." name, blanks removed, lower case) and the full product descriptor ("name vX.Y.Z arch"),
    setVendor the product identifier.

    The constructor only lays down the defaults: "My Application", version 100 with the texts "0.1.0" and
    "0.1.0.0", and a full product descriptor without the architecture ("My Application v0.1.0") until a setter
    updates it. Banks write the internal name, the vendor and the three-number version text into their files
    and accept a file only when its application name is the internal name. */
class ApplicationDescriptor
{
public:
    ApplicationDescriptor();
    virtual ~ApplicationDescriptor() = default;

    ApplicationDescriptor(const ApplicationDescriptor&) = default;
    ApplicationDescriptor& operator=(const ApplicationDescriptor&) = default;

    /** Equal ids and names (String::equals: a null name equals nothing); no other field counts. */
    virtual bool operator==(const ApplicationDescriptor& other) const;

    virtual int getId() const { return id; }
    /** The version as one integer: thousands, hundreds, tens and units are its four numbers (1220
     * is 1.2.2.0).
     */
    virtual int getVersion() const { return version; }
    virtual int getNumParameters() const { return numParameters; }
    virtual const String& getName() const { return name; }
    /** The name tagging bank files: the internal name, or the name while that is null or empty. */
    virtual const String& getInternalName() const
    {
        return internalName.isNullOrEmpty() ? name : internalName;
    }
    /** The short name, or the name while that is null or empty. */
    virtual const String& getShortName() const { return shortName.isNullOrEmpty() ? name : shortName; }
    virtual const String& getDescription() const { return description; }
    virtual const String& getVendor() const { return vendor; }
    virtual const String& getSite() const { return site; }
    virtual const String& getEmail() const { return email; }
    virtual const String& getProductIdentifier() const { return productIdentifier; }
    virtual const String& getFullProductDescriptor() const { return fullProductDescriptor; }
    /** Four numbers ("1.2.2.0") when full, else three ("1.2.2"). */
    virtual const String& getVersionAsString(bool full) const
    {
        return full ? fullVersionAsString : versionAsString;
    }
    virtual const String& getInformations() const { return informations; }
    virtual const String& getInternalId() const { return internalId; }
    virtual const String& getInternalVersion() const { return internalVersion; }

    virtual void setId(int newId) { id = newId; }
    virtual void setVersion(int newVersion);
    virtual void setNumParameters(int count) { numParameters = count; }
    virtual void setName(const String& newName);
    virtual void setInternalName(const String& text) { internalName = text; }
    virtual void setShortName(const String& text) { shortName = text; }
    virtual void setDescription(const String& text) { description = text; }
    virtual void setVendor(const String& newVendor);
    virtual void setSite(const String& text) { site = text; }
    virtual void setEmail(const String& text) { email = text; }
    virtual void setInformations(const String& text) { informations = text; }
    virtual void setInternalId(const String& text) { internalId = text; }
    virtual void setInternalVersion(const String& text) { internalVersion = text; }

    /** The version of a text of '.'-separated numbers weighted 1000, 100, 10 and 1 ("1.2.2" is 1220, "1.10.0"
        2000); a token that does not begin with a number counts 0, tokens after the fourth nothing. */
    virtual void setVersionFromString(const String& text);

private:
    void updateVersionAsString();
    void updateProductIdentifier();
    void updateFullProductDescriptor();

    int32_t id = 0;
    int32_t version = 100;
    int32_t numParameters = 0;
    String name;
    String internalName;
    String shortName;
    String description;
    String vendor;
    String site;
    String email;
    String productIdentifier;
    String versionAsString;
    String fullVersionAsString;
    String fullProductDescriptor;
    String informations;
    String architecture;
    String internalId;
    String internalVersion;
};

} // namespace Pyravin

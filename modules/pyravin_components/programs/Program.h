#pragma once

#include "pyravin_components/parameters/ParametricComponent.h"
#include "pyravin_components/parameters/SharedValue.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Pyravin
{

class ProgramBackwardCompatibilityHandler;

/** One preset: parameter values and metadata for a component, with its name, model, author, flags and the
    bank it belongs to. A plain value object; copies are deep and start unmodified.

    The modified flag is set by the value setters when a value really changes (a NaN on either side counts as
    a change; a null metadata value never equals anything) and cleared by construction, copying, reading from
    JSON and taking over or resetting defaults. Read-only protects the name and the defaults; current values
    stay settable. */
class Program : public ParametricComponent
{
public:
    Program(const String& name, int numParams, const String& model, const String& author);
    Program(const Program& other);
    Program& operator=(const Program& other);
    ~Program() override = default;

    /** A writable copy of the prototype under another name whose defaults are its current values. */
    static Program buildFromPrototype(const String& name, const Program& prototype);
    static Program buildFromPrototypeForBank(const String& name, const Program& prototype,
                                             const String& bankName, int32_t bankVersion);

    /** A stand-alone program whose parameter layout comes from the JSON form itself. Unusable input (not an
        object, no string "Name", no "Parameters" array) gives a program named "Error" without parameters. */
    static Program buildFromJSON(const Variant& json);

    /** Whether fromJSON reads the form without a structural error: an object with a string "Name", a
        "Parameters" array and a "Metadata" object or none. */
    static bool canReadJSON(const Variant& json);

    //==================================================================================================================
    const String& getName() const noexcept { return name; }
    /** Ignored when read-only. */
    void setName(const String& newName);
    const String& getModel() const noexcept { return model; }
    const String& getAuthor() const noexcept { return author; }

    bool isModified() const noexcept { return modified.get(); }
    void markAsModified() noexcept { modified.set(true); }
    /** For a load that only brings the stored values into their played form. */
    void clearModified() noexcept { modified.set(false); }
    bool isReadOnly() const noexcept { return readOnly; }
    void setReadOnly(bool shouldBeReadOnly) noexcept { readOnly = shouldBeReadOnly; }
    /** Kept in memory only; not part of the JSON form. */
    bool isTemporary() const noexcept { return temporary; }
    void setTemporary(bool shouldBeTemporary) noexcept { temporary = shouldBeTemporary; }
    bool isCopyable() const noexcept { return copyable; }

    const String& getBankName() const noexcept { return bankName; }
    int32_t getBankVersion() const noexcept { return bankVersion; }
    void setBankReference(const String& newBankName, int32_t newBankVersion);

    //==================================================================================================================
    void setParameterValue(int index, float value) override;
    void setParameterValue(const String& parameterName, float value) override;
    /** Ignored when read-only. */
    void setParameterDefaultValue(int index, float value) override;
    void setParameterDefaultValue(const String& parameterName, float value) override;
    void setMetadataValue(const String& key, const Variant& value) override;
    /** Ignored when read-only. */
    void setMetadataDefaultValue(const String& key, const Variant& value) override;
    void resetParametersToDefaultValue(bool notify) override;
    /** Does nothing when read-only. */
    void setCurrentParametersAsDefaultValue() override;

    /** Takes over the values of the parameters (by name) and metadata keys both programs have, through the
        value setters. */
    void copySettingsFrom(const Program& other);

    //==================================================================================================================
    /** Writes the JSON form into target (made an object if it is not one); members of other names stay.
        Entries flagged NotSaved are left out. Non-finite numbers are never written: a parameter whose value
       is not finite is written with its default (0.5 when that is not finite either), and a non-finite number
        inside metadata is written as null.

        A program that keeps the stored form it was read from (keepStoredForm) writes that form with its own
        values in it: every member, attribute, metadata entry and parameter this version does not know stays
        where it stood, and a stored value equal to the program's (a parameter at float precision) keeps its
        stored number, so that a 12-digit value is not cut. */
    void toJSON(Variant& target) const;

    /** Keeps the JSON text of the stored form the program was just read from, which toJSON writes the
        program into; copies share it. Reading the program again (fromJSON) drops it. */
    void keepStoredForm(std::shared_ptr<const std::string> storedText) { storedForm = std::move(storedText); }
    /** That text, or null. */
    const std::string* getStoredForm() const noexcept { return storedForm.get(); }

    /** Fills this program from the JSON form, keeping its parameter layout. Stops at the first structural
        error with its message (fields already applied stay applied). The handler, when given, hears about
        stored parameters and metadata keys this program lacks. */
    Result fromJSON(const Variant& json, ProgramBackwardCompatibilityHandler* handler);

    struct JSONKeys
    {
        static const String Model;
        static const String Name;
        static const String Author;
        static const String Attributes;
        static const String ReadOnly;
        static const String Copyable;
        static const String Bank;
        static const String Version;
        static const String Parameters;
        static const String Metadata;
    };

private:
    void applyAttributes(const Variant& attributes);
    /** The JSON form of the program's own values alone. */
    void writeOwnJSON(Variant& target) const;
    /** The name and number of a "Parameters" element, or false when the element is unusable. */
    static bool readParameterElement(const Variant& element, String& parameterName, float& value);

    String model;
    String name;
    String author;
    SharedValue<bool> modified{false};
    bool readOnly = false;
    bool temporary = false;
    bool copyable = true;
    String bankName;
    int32_t bankVersion = 0;
    std::shared_ptr<const std::string> storedForm;
};

} // namespace Pyravin

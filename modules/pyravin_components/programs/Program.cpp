/*
 * Guards a preset's name and defaults, tracks whether its current values have changed, and
 * converts it to and from JSON. Reading either fills an existing layout, matching parameters by
 * name (fromJSON), or takes the layout from the list itself (buildFromJSON). Writing first builds
 * the program's own form; if the text it was read from has been kept, that text is parsed again
 * and the own form is merged into it, so that unknown members and unchanged digits survive.
 * Because fromJSON drops the kept text, keepStoredForm has to be called after the read, not before
 * it.
 */
#include "pyravin_components/programs/Program.h"

#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace Pyravin
{

// These strings are the stored format: changing one makes programs written with the old spelling
// lose that member on reading, or be refused in the case of "Name" and "Parameters". They are
// objects with dynamic initialisation, so static initialisers in other source files must not rely
// on them being ready.
const String Program::JSONKeys::Model = "Model";
const String Program::JSONKeys::Name = "Name";
const String Program::JSONKeys::Author = "Author";
const String Program::JSONKeys::Attributes = "Attributes";
const String Program::JSONKeys::ReadOnly = "Read Only";
const String Program::JSONKeys::Copyable = "Copyable";
const String Program::JSONKeys::Bank = "Bank";
const String Program::JSONKeys::Version = "Version";
const String Program::JSONKeys::Parameters = "Parameters";
const String Program::JSONKeys::Metadata = "Metadata";

namespace
{

const Result success(true, "OK", 0);

Result failure(const char* message)
{
    return Result(false, message, 0);
}

/** A null String is written as JSON null. */
Variant textOrNull(const String& text)
{
    return text.isNull() ? Variant() : Variant(text);
}

/** The value with every non-finite double replaced by null, so that the JSON reader accepts what is written.
 */
Variant withFiniteNumbers(const Variant& value)
{
    // Containers are rebuilt element by element because a non-finite number can sit at any depth:
    // [1.5, NaN, {"x": infinity}] becomes [1.5, null, {"x": null}]. The array keeps its length, so
    // later elements keep their positions, and the value passed in is not changed.
    switch (value.getType())
    {
    case Variant::Type::Double:
        return std::isfinite(value.doubleValue()) ? value : Variant();
    case Variant::Type::Object:
    {
        Variant copy(Variant::Type::Object);
        const NamedVariantSet& members = value.objectValue();
        for (int i = 0; i < members.size(); ++i)
            copy.objectValue().set(members.getNameAt(i), withFiniteNumbers(members.getVariantAt(i)));
        return copy;
    }
    case Variant::Type::Array:
    {
        Variant copy(Variant::Type::Array);
        for (const Variant& element : value.arrayValue())
            copy.arrayValue().add(withFiniteNumbers(element));
        return copy;
    }
    default:
        return value;
    }
}

/** The double whose decimal text is the float's shortest round-trip text, so that a stored 0.327688f is
    written as 0.327688 and still reads back as the same float. */
double asDecimalDouble(float value)
{
    // Widening alone would expose the float's binary error: 0.1f becomes 0.10000000149011612 as a
    // double. Going through the shortest text "0.1" gives the double 0.1 instead. The buffer is
    // ample for the shortest form of a float, and if the conversion failed the plainly widened
    // value would be returned.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof(text), value);
    double result = static_cast<double>(value);
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, result);
    return result;
}

/** The number written for a parameter: its value, else its default, else the middle of the axis (the reader
    refuses non-finite numbers). */
double savedParameterValue(const ParametricComponent::Parameter& parameter)
{
    // The value is loaded once, since another thread may store a new one at any time; the number
    // tested for being finite is then the same one that is written.
    const float value = parameter.value.get();
    if (std::isfinite(value))
        return asDecimalDouble(value);
    if (std::isfinite(parameter.defaultValue))
        return asDecimalDouble(parameter.defaultValue);
    return 0.5;
}

/** Whether the stored value is the one written: numbers by their value, at float precision when
    asFloat (a parameter), every other value exactly. */
bool sameValue(const Variant& stored, const Variant& written, bool asFloat)
{
    // Integer and double count as one kind here, so a stored 1 equals a written 1.0 and keeps its
    // form. A number compared with a non-number falls through to the variant's own comparison.
    const auto isNumber = [](const Variant& v) { return v.isInteger() || v.isDouble(); };
    if (!isNumber(stored) || !isNumber(written))
        return stored == written;
    const double a = stored.isInteger() ? stored.intValue() : stored.doubleValue();
    const double b = written.isInteger() ? written.intValue() : written.doubleValue();
    // At float precision a stored 0.123456789012 and a written 0.12345679 narrow to the same
    // float, so they count as equal and the longer stored number survives. Comparing them as
    // doubles would replace it on each save, even for an untouched parameter.
    return asFloat ? static_cast<float>(a) == static_cast<float>(b) : a == b;
}

/** The stored object with the written members in it: a stored member of equal value stays as it is. */
void mergeMembers(NamedVariantSet& stored, const NamedVariantSet& written, bool asFloat)
{
    for (int i = 0; i < written.size(); ++i)
    {
        // The loop runs over the written members only, so a stored member the program does not
        // write is never visited and stays. The comparison covers whole values: a nested object
        // that differs anywhere is replaced as a unit, not merged.
        const int at = stored.indexOf(written.getNameAt(i));
        if (at < 0)
            stored.set(written.getNameAt(i), written.getVariantAt(i));
        else if (!sameValue(stored.getVariantAt(at), written.getVariantAt(i), asFloat))
            stored.getVariantAt(at) = written.getVariantAt(i);
    }
}

/** The stored parameter list with the written values in it: a stored element of one parameter the program
    writes takes its value (kept when equal); the others stay, the written ones the list lacks are appended.
 */
void mergeParameters(Array<Variant>& stored, const Array<Variant>& written)
{
    // One mark per written entry, with two uses: an entry already matched is not given to a second
    // stored element, and those still unmarked at the end are appended.
    std::vector<bool> placed(static_cast<std::size_t>(written.size()), false);
    for (Variant& element : stored)
    {
        // An element that is not an object with exactly one member is left alone. If its first
        // member names a parameter the program writes, that parameter is appended behind it, and
        // fromJSON, which goes through the list in order, ends with the appended value.
        if (!element.isObject() || element.objectValue().size() != 1)
            continue;
        const String& parameterName = element.objectValue().getNameAt(0);
        for (int w = 0; w < written.size(); ++w)
        {
            // Read without a type check, because writeOwnJSON makes each entry an object with
            // exactly one member. Another source for this list would have to keep that shape.
            const NamedVariantSet& one = written[w].objectValue();
            if (placed[static_cast<std::size_t>(w)] || !one.getNameAt(0).equals(parameterName))
                continue;
            placed[static_cast<std::size_t>(w)] = true;
            if (!sameValue(element.objectValue().getVariantAt(0), one.getVariantAt(0), true))
                element.objectValue().getVariantAt(0) = one.getVariantAt(0);
            break;
        }
    }
    for (int w = 0; w < written.size(); ++w)
        if (!placed[static_cast<std::size_t>(w)])
            stored.add(written[w]);
}

/** The stored form with the program's own form written into it. */
void mergeInto(NamedVariantSet& stored, const NamedVariantSet& own)
{
    // A top-level member missing from the program's own form is left as stored. That includes the
    // whole "Metadata" object when the program has no metadata, since writeOwnJSON then leaves the
    // member out.
    for (int i = 0; i < own.size(); ++i)
    {
        const String& member = own.getNameAt(i);
        const Variant& value = own.getVariantAt(i);
        const int at = stored.indexOf(member);
        if (at < 0)
        {
            stored.set(member, value);
            continue;
        }
        // The list and the two objects are merged inside, but only when both sides have the
        // expected type. A stored "Parameters" that is not an array, for example, goes to the last
        // branch and is replaced as a whole.
        Variant& kept = stored.getVariantAt(at);
        if (member.equals(Program::JSONKeys::Parameters) && kept.isArray() && value.isArray())
            mergeParameters(kept.arrayValue(), value.arrayValue());
        else if ((member.equals(Program::JSONKeys::Attributes) ||
                  member.equals(Program::JSONKeys::Metadata)) &&
                 kept.isObject() && value.isObject())
            mergeMembers(kept.objectValue(), value.objectValue(), false);
        else if (!sameValue(kept, value, false))
            kept = value;
    }
}

} // namespace

//======================================================================================================================

Program::Program(const String& programName, int numParams, const String& programModel,
                 const String& programAuthor)
    : ParametricComponent(numParams, 0.5f), model(programModel), name(programName), author(programAuthor)
{
}

// The modified flag is not in this list, so it starts from its member default, false. A field
// added to the class needs an entry here and in operator=, or copies silently lose it. The stored
// text can be shared because it is const.
Program::Program(const Program& other)
    : ParametricComponent(other), model(other.model), name(other.name), author(other.author),
      readOnly(other.readOnly), temporary(other.temporary), copyable(other.copyable),
      bankName(other.bankName), bankVersion(other.bankVersion), storedForm(other.storedForm)
{
}

Program& Program::operator=(const Program& other)
{
    // Without this check, assigning a program to itself would clear its modified flag further
    // down.
    if (this == &other)
        return *this;
    ParametricComponent::operator=(other);
    model = other.model;
    name = other.name;
    author = other.author;
    modified.set(false);
    readOnly = other.readOnly;
    temporary = other.temporary;
    copyable = other.copyable;
    bankName = other.bankName;
    bankVersion = other.bankVersion;
    storedForm = other.storedForm;
    return *this;
}

Program Program::buildFromPrototype(const String& programName, const Program& prototype)
{
    Program program(prototype);
    program.name = programName;
    // Has to come before setCurrentParametersAsDefaultValue, which returns at once for a read-only
    // program: a copy of a read-only prototype would otherwise keep the old defaults. Bank
    // reference and kept stored form are carried over from the prototype.
    program.readOnly = false;
    program.temporary = false;
    program.copyable = true;
    program.setCurrentParametersAsDefaultValue();
    return program;
}

Program Program::buildFromPrototypeForBank(const String& programName, const Program& prototype,
                                           const String& newBankName, int32_t newBankVersion)
{
    Program program = buildFromPrototype(programName, prototype);
    program.setBankReference(newBankName, newBankVersion);
    return program;
}

void Program::setName(const String& newName)
{
    if (!readOnly)
        name = newName;
}

void Program::setBankReference(const String& newBankName, int32_t newBankVersion)
{
    // The bank reference can change on a read-only program too, and changing it does not mark the
    // program as modified.
    bankName = newBankName;
    bankVersion = newBankVersion;
}

//======================================================================================================================

void Program::setParameterValue(int index, float value)
{
    // The index is used as given and the slot is dereferenced, so the caller must pass the index
    // of an existing parameter. The overload taking a name does its own check.
    Parameter& parameter = *parameters[index];
    if (parameter.value.get() == value)
        return;
    parameter.value.set(value);
    modified.set(true);
}

void Program::setParameterValue(const String& parameterName, float value)
{
    // An unknown name gives a negative index and is ignored. The qualified call below always runs
    // this class's version, so a subclass overriding only the index overload is not reached
    // through here.
    const int index = indexOfParameter(parameterName);
    if (index >= 0)
        Program::setParameterValue(index, value);
}

void Program::setParameterDefaultValue(int index, float value)
{
    if (!readOnly)
        ParametricComponent::setParameterDefaultValue(index, value);
}

void Program::setParameterDefaultValue(const String& parameterName, float value)
{
    if (!readOnly)
        ParametricComponent::setParameterDefaultValue(parameterName, value);
}

void Program::setMetadataValue(const String& key, const Variant& value)
{
    if (ParametricComponent::Metadata* const entry = findMetadata(key))
    {
        if (entry->value == value)
            return;
        entry->value = value;
        modified.set(true);
    }
}

void Program::setMetadataDefaultValue(const String& key, const Variant& value)
{
    if (!readOnly)
        ParametricComponent::setMetadataDefaultValue(key, value);
}

void Program::resetParametersToDefaultValue(bool notify)
{
    ParametricComponent::resetParametersToDefaultValue(notify);
    // Cleared last, so that a flag raised by value setters during the reset does not remain.
    // Read-only does not block a reset, as only current values change.
    modified.set(false);
}

void Program::setCurrentParametersAsDefaultValue()
{
    // The early return also leaves the modified flag as it was: the current values of a read-only
    // program still differ from its defaults.
    if (readOnly)
        return;
    ParametricComponent::setCurrentParametersAsDefaultValue();
    modified.set(false);
}

// Only current values cross over; defaults, name, attributes and the kept stored form remain this
// program's own. Values that are already equal do not raise the modified flag.
void Program::copySettingsFrom(const Program& other)
{
    // Both setters ignore a name or key this program does not have.
    for (int i = 0; i < other.getNumParameters(); ++i)
    {
        const Parameter& parameter = other.getParameter(i);
        setParameterValue(parameter.name, parameter.value.get());
    }
    for (MetadataMap::Iterator it(other.metadata); it.hasNext();)
    {
        const auto& entry = it.next();
        setMetadataValue(entry.key, entry.value.value);
    }
}

//======================================================================================================================

void Program::toJSON(Variant& target) const
{
    // The text is parsed anew on each call and the merge works on this temporary, so the kept
    // text, which copies may share, never changes. Without a kept text the variant is not an
    // object and the program's own form is written alone.
    Variant stored;
    if (storedForm != nullptr)
        JSONParser::parseValue(storedForm->data(), storedForm->data() + storedForm->size(), stored);
    if (!stored.isObject())
    {
        writeOwnJSON(target);
        return;
    }
    // The own form is built apart from the stored one: written straight into it, the new
    // "Attributes", "Parameters" and "Metadata" would replace the stored ones before anything
    // could be compared.
    Variant own(Variant::Type::Object);
    writeOwnJSON(own);
    mergeInto(stored.objectValue(), own.objectValue());
    if (!target.isObject())
        target = Variant(Variant::Type::Object);
    const NamedVariantSet& merged = stored.objectValue();
    for (int i = 0; i < merged.size(); ++i)
        target.objectValue().set(merged.getNameAt(i), merged.getVariantAt(i));
}

void Program::writeOwnJSON(Variant& target) const
{
    if (!target.isObject())
        target = Variant(Variant::Type::Object);
    NamedVariantSet& root = target.objectValue();

    root.set(JSONKeys::Model, textOrNull(model));
    root.set(JSONKeys::Name, textOrNull(name));
    root.set(JSONKeys::Author, textOrNull(author));

    Variant attributes(Variant::Type::Object);
    attributes.objectValue().set(JSONKeys::ReadOnly, Variant(readOnly));
    attributes.objectValue().set(JSONKeys::Copyable, Variant(copyable));
    attributes.objectValue().set(JSONKeys::Bank, textOrNull(bankName));
    attributes.objectValue().set(JSONKeys::Version, Variant(static_cast<int>(bankVersion)));
    root.set(JSONKeys::Attributes, attributes);

    Variant parameterList(Variant::Type::Array);
    for (const Parameter* parameter : parameters)
    {
        if ((parameter->descriptor.flags & Flags::NotSaved) != 0)
            continue;
        // Each parameter is an object with its name as the only member, such as {"Gain": 0.25},
        // inside an array. The array keeps the order of the parameters, which buildFromJSON turns
        // back into indices.
        Variant element(Variant::Type::Object);
        element.objectValue().set(parameter->name, Variant(savedParameterValue(*parameter)));
        parameterList.arrayValue().add(element);
    }
    root.set(JSONKeys::Parameters, parameterList);

    if (metadata.isEmpty())
        return;
    Variant metadataObject(Variant::Type::Object);
    for (MetadataMap::Iterator it(metadata); it.hasNext();)
    {
        const auto& entry = it.next();
        if ((entry.value.flags & Flags::NotSaved) == 0)
            metadataObject.objectValue().set(entry.key, withFiniteNumbers(entry.value.value));
    }
    root.set(JSONKeys::Metadata, metadataObject);
}

void Program::applyAttributes(const Variant& attributes)
{
    // Without an attributes object all four fields stay as they are. With one, a missing or
    // mistyped entry resets read-only to false, copyable to true and the version to 0, but leaves
    // the bank name: an empty object read into a program of bank "A", version 3 gives bank "A",
    // version 0.
    if (!attributes.isObject())
        return;
    const NamedVariantSet& members = attributes.objectValue();
    const Variant& readOnlyValue = members.get(JSONKeys::ReadOnly);
    readOnly = readOnlyValue.isBoolean() && readOnlyValue.boolValue();
    const Variant& copyableValue = members.get(JSONKeys::Copyable);
    copyable = copyableValue.isBoolean() ? copyableValue.boolValue() : true;
    const Variant& bank = members.get(JSONKeys::Bank);
    if (bank.isString())
        bankName = bank.stringValue();
    const Variant& version = members.get(JSONKeys::Version);
    bankVersion = version.isInteger() ? version.intValue() : 0;
}

bool Program::readParameterElement(const Variant& element, String& parameterName, float& value)
{
    // Only the first member counts; further ones are ignored. The two output arguments are written
    // only on success, so after false they hold what the caller put there.
    if (!element.isObject() || element.objectValue().size() == 0)
        return false;
    const NamedVariantSet& members = element.objectValue();
    const Variant& number = members.getVariantAt(0);
    if (members.getNameAt(0).isNull() || !number.isNumeric())
        return false;
    // A stored number that is not finite as a float (1e308 narrows to infinity) is not a parameter value.
    const float narrowed = static_cast<float>(number.isInteger() ? number.intValue() : number.doubleValue());
    if (!std::isfinite(narrowed))
        return false;
    parameterName = members.getNameAt(0);
    value = narrowed;
    return true;
}

Result Program::fromJSON(const Variant& json, ProgramBackwardCompatibilityHandler* handler)
{
    // Dropped before any check, even if the read then fails: the fields may by then be partly
    // replaced and no longer belong to the old text.
    storedForm.reset();
    if (!json.isObject())
        return failure("JSON root is not an Object.");
    const NamedVariantSet& root = json.objectValue();

    const Variant& nameValue = root.get(JSONKeys::Name);
    if (!nameValue.isString())
        return failure("Program Name not valid.");
    const String storedName = nameValue.stringValue();

    const Variant& modelValue = root.get(JSONKeys::Model);
    if (modelValue.isString())
        model = modelValue.stringValue();
    const Variant& authorValue = root.get(JSONKeys::Author);
    if (authorValue.isString())
        author = authorValue.stringValue();
    applyAttributes(root.get(JSONKeys::Attributes));

    const Variant& parameterList = root.get(JSONKeys::Parameters);
    if (!parameterList.isArray())
        return failure("Parameters array not valid.");
    // Assigned only once the parameter array is known to exist, so a failure before this point
    // keeps the old name although model, author and attributes may already be new. The field is
    // set directly because setName would ignore it if the attributes just made the program
    // read-only.
    name = storedName;
    for (const Variant& element : parameterList.arrayValue())
    {
        String parameterName;
        float value = 0.0f;
        if (!readParameterElement(element, parameterName, value))
            continue;
        if (Parameter* const parameter = findParameter(parameterName))
        {
            // A stored value becomes current value and default alike, so a later reset returns to
            // the loaded state. Writing the fields directly also works for a read-only program,
            // whose default setter would refuse. Parameters not in the list keep their value and
            // default.
            parameter->value.set(value);
            parameter->defaultValue = value;
        }
        else if (handler != nullptr)
        {
            // Built for this one call, with the stored number and a plain 0 to 1 range. The
            // handler gets the program in the middle of loading: list entries still to come, and
            // the metadata, are applied afterwards and can overwrite what it sets.
            Parameter missing(parameterName, value, makeDescriptor(Range<float>{}));
            handler->onParameterMissing(*this, missing);
        }
    }

    const Variant& metadataValue = root.get(JSONKeys::Metadata);
    if (!metadataValue.isNull())
    {
        // By now the parameters have already been applied, and this return skips clearing the
        // modified flag.
        if (!metadataValue.isObject())
            return failure("Metadata object not valid.");
        const NamedVariantSet& members = metadataValue.objectValue();
        for (int i = 0; i < members.size(); ++i)
        {
            const String& key = members.getNameAt(i);
            const Variant& value = members.getVariantAt(i);
            if (ParametricComponent::Metadata* const entry = findMetadata(key))
            {
                entry->value = value;
                entry->defaultValue = value;
            }
            else if (handler != nullptr)
                handler->onMetadataMissing(*this, ParametricComponent::Metadata{key, value, value, 0});
        }
    }

    // Comes after the handler calls, so changes a handler makes through the value setters do not
    // leave a freshly read program marked as modified.
    modified.set(false);
    return success;
}

bool Program::canReadJSON(const Variant& json)
{
    if (!json.isObject())
        return false;
    // These are the same conditions under which fromJSON returns an error, tested without touching
    // a program. A caller can check first and avoid a half-applied read, so both places have to
    // change together.
    const NamedVariantSet& root = json.objectValue();
    const Variant& metadataValue = root.get(JSONKeys::Metadata);
    return root.get(JSONKeys::Name).isString() && root.get(JSONKeys::Parameters).isArray() &&
           (metadataValue.isNull() || metadataValue.isObject());
}

Program Program::buildFromJSON(const Variant& json)
{
    const bool usable = json.isObject() && json.objectValue().get(JSONKeys::Name).isString() &&
                        json.objectValue().get(JSONKeys::Parameters).isArray();
    if (!usable)
        return Program("Error", 0, String(), String());

    const NamedVariantSet& root = json.objectValue();
    const Variant& modelValue = root.get(JSONKeys::Model);
    const Variant& authorValue = root.get(JSONKeys::Author);
    const Array<Variant>& parameterList = root.get(JSONKeys::Parameters).arrayValue();

    // The list size fixes the number of parameters, and an element's position becomes its index.
    // An unusable element is skipped without moving the others: in a list of three with a bad
    // second element, indices 0 and 2 are registered.
    Program program(root.get(JSONKeys::Name).stringValue(), parameterList.size(),
                    modelValue.isString() ? modelValue.stringValue() : String(),
                    authorValue.isString() ? authorValue.stringValue() : String());
    program.applyAttributes(root.get(JSONKeys::Attributes));

    for (int i = 0; i < parameterList.size(); ++i)
    {
        String parameterName;
        float value = 0.0f;
        if (readParameterElement(parameterList[i], parameterName, value))
            program.registerParameter(i, parameterName, value, Range<float>{});
    }

    const Variant& metadataValue = root.get(JSONKeys::Metadata);
    // Metadata of another type is passed over here, whereas fromJSON reports it as an error.
    if (metadataValue.isObject())
    {
        const NamedVariantSet& members = metadataValue.objectValue();
        for (int i = 0; i < members.size(); ++i)
            program.registerMetadata(members.getNameAt(i), members.getVariantAt(i));
    }
    return program;
}

} // namespace Pyravin

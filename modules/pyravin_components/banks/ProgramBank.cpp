#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"

namespace Pyravin
{

const String ProgramBank::JSONKeys::Name("Name");
const String ProgramBank::JSONKeys::Application("Application");
const String ProgramBank::JSONKeys::Vendor("Vendor");
const String ProgramBank::JSONKeys::Version("Version");
const String ProgramBank::JSONKeys::Attributes("Attributes");
const String ProgramBank::JSONKeys::ReadOnly("Read Only");
const String ProgramBank::JSONKeys::Metadata("Metadata");
const String ProgramBank::JSONKeys::Programs("Programs");
const String ProgramBank::JSONKeys::DefaultProgram("Default Program");

namespace
{
Program defaultPrototype(const ApplicationDescriptor* descriptor)
{
    return Program(String("Default"), descriptor != nullptr ? descriptor->getNumParameters() : 0,
                   descriptor != nullptr ? descriptor->getInternalName() : String::null, String::null);
}

bool isKnownMember(const String& member)
{
    using K = ProgramBank::JSONKeys;
    for (const String* known :
         {&K::Name, &K::Application, &K::Attributes, &K::Metadata, &K::Programs, &K::DefaultProgram})
        if (member.equals(*known))
            return true;
    return false;
}
} // namespace

int ProgramBank::ProgramComparator::compare(Program* const& a, Program* const& b) const
{
    return a->getName().compareToIgnoreCase(b->getName());
}

bool ProgramBank::ProgramComparator::equals(Program* const& a, Program* const& b) const
{
    return a->getName().equalsIgnoreCase(b->getName());
}

ProgramBank::ProgramBank(const String& bankName, const ApplicationDescriptor* descriptorToUse)
    : ProgramBank(bankName, defaultPrototype(descriptorToUse), descriptorToUse)
{
}

ProgramBank::ProgramBank(const String& bankName, const Program& program,
                         const ApplicationDescriptor* descriptorToUse)
    : name(bankName), version(descriptorToUse != nullptr ? descriptorToUse->getVersion() : 0),
      prototype(program), descriptor(descriptorToUse)
{
    programs.add(stampedCopy(prototype));
}

ProgramBank::ProgramBank(const ProgramBank& other)
    : name(other.name), version(other.version), prototype(other.prototype), descriptor(other.descriptor)
{
    copyFrom(other);
}

ProgramBank& ProgramBank::operator=(const ProgramBank& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    version = other.version;
    prototype = other.prototype;
    descriptor = other.descriptor;
    copyFrom(other);
    return *this;
}

void ProgramBank::copyFrom(const ProgramBank& other)
{
    currentIndex = other.currentIndex;
    metadata = other.metadata;
    readOnly = other.readOnly;
    file = other.file;
    unknownMembers = other.unknownMembers;
    programs.clear();
    for (int i = 0; i < other.programs.size(); ++i)
        programs.add(stampedCopy(*other.programs[i]));
}

Program* ProgramBank::stampedCopy(const Program& program) const
{
    auto* copy = new Program(program);
    copy->setBankReference(name, version);
    return copy;
}

void ProgramBank::restamp()
{
    for (int i = 0; i < programs.size(); ++i)
        programs[i]->setBankReference(name, version);
}

void ProgramBank::setName(const String& newName)
{
    if (readOnly)
        return;
    name = newName;
    restamp();
}

void ProgramBank::setVersion(int32_t newVersion)
{
    if (readOnly)
        return;
    version = newVersion;
    restamp();
}

void ProgramBank::addProgram(const Program& program, bool makeCurrent)
{
    const int existing = getProgramIndex(program.getName());
    int index = existing;
    if (existing >= 0)
        programs.set(existing, stampedCopy(program));
    else
    {
        programs.add(stampedCopy(program));
        index = programs.size() - 1;
    }
    if (makeCurrent || currentIndex < 0)
        currentIndex = index;
}

void ProgramBank::removeProgram(int index)
{
    programs.remove(index);
    if (index <= currentIndex && currentIndex > 0)
        --currentIndex;
    if (programs.size() == 0)
        currentIndex = -1;
}

void ProgramBank::removeDefaultProgram()
{
    if (currentIndex >= 0 && currentIndex < programs.size())
        removeProgram(currentIndex);
}

int ProgramBank::getProgramIndex(const String& programName) const
{
    if (programName.isNull())
        return -1;
    for (int i = 0; i < programs.size(); ++i)
        if (programs[i]->getName().equalsIgnoreCase(programName))
            return i;
    return -1;
}

void ProgramBank::sortProgramsByName()
{
    const Program* current =
        currentIndex >= 0 && currentIndex < programs.size() ? programs[currentIndex] : nullptr;
    if (programs.size() > 1)
        programs.sort(ProgramComparator::getInstance(), 0, programs.size() - 1, true);
    currentIndex = -1;
    for (int i = 0; i < programs.size(); ++i)
        if (programs[i] == current)
            currentIndex = i;
}

//======================================================================================================================
void ProgramBank::toJSON(Variant& target) const
{
    if (!target.isObject())
        target = Variant(NamedVariantSet());
    NamedVariantSet& out = target.objectValue();
    out.set(JSONKeys::Name, Variant(name));

    NamedVariantSet application;
    application.set(JSONKeys::Name,
                    Variant(descriptor != nullptr ? descriptor->getInternalName() : String::null));
    application.set(JSONKeys::Vendor,
                    Variant(descriptor != nullptr ? descriptor->getVendor() : String::null));
    application.set(JSONKeys::Version,
                    Variant(descriptor != nullptr ? descriptor->getVersionAsString(false) : String::null));
    out.set(JSONKeys::Application, Variant(application));

    NamedVariantSet attributes;
    attributes.set(JSONKeys::ReadOnly, Variant(readOnly));
    attributes.set(JSONKeys::Version, Variant(static_cast<int>(version)));
    out.set(JSONKeys::Attributes, Variant(attributes));

    if (!metadata.isEmpty())
    {
        NamedVariantSet entries;
        for (HashMap<String, Variant>::Iterator it(metadata); it.hasNext();)
        {
            const auto& entry = it.next();
            entries.set(entry.key, entry.value);
        }
        out.set(JSONKeys::Metadata, Variant(entries));
    }

    Variant list(Variant::Type::Array);
    for (int i = 0; i < programs.size(); ++i)
    {
        Variant program{NamedVariantSet()};
        programs[i]->toJSON(program);
        list.arrayValue().add(program);
    }
    out.set(JSONKeys::Programs, list);
    out.set(JSONKeys::DefaultProgram, Variant(currentIndex));

    for (int i = 0; i < unknownMembers.size(); ++i)
        if (!out.contains(unknownMembers.getNameAt(i)))
            out.set(unknownMembers.getNameAt(i), unknownMembers.getVariantAt(i));
}

Result ProgramBank::fromJSON(const Variant& json, ProgramBackwardCompatibilityHandler* handler)
{
    if (!json.isObject())
        return Result(false, "JSON root is not an Object.", 0);
    const NamedVariantSet& in = json.objectValue();

    const Variant& storedName = in.get(JSONKeys::Name);
    if (!storedName.isString())
        return Result(false, "Program Bank Name not valid.", 0);
    const Variant& application = in.get(JSONKeys::Application);
    if (!application.isObject())
        return Result(false, "Application object not present.", 0);
    const Variant& applicationName = application.objectValue().get(JSONKeys::Name);
    if (!applicationName.isString())
        return Result(false, "Application name not valid.", 0);
    if (descriptor == nullptr || !applicationName.stringValue().equals(descriptor->getInternalName()))
        return Result(false, "Application name doesn't match.", 0);

    int32_t versionToApply = 0;
    const Variant& attributes = in.get(JSONKeys::Attributes);
    if (attributes.isObject())
    {
        const Variant& storedReadOnly = attributes.objectValue().get(JSONKeys::ReadOnly);
        if (storedReadOnly.isBoolean())
            readOnly = storedReadOnly.boolValue();
        const Variant& storedVersion = attributes.objectValue().get(JSONKeys::Version);
        if (storedVersion.isInteger())
            versionToApply = storedVersion.intValue();
    }

    const Variant& storedMetadata = in.get(JSONKeys::Metadata);
    if (!storedMetadata.isNull())
    {
        if (!storedMetadata.isObject())
            return Result(false, "Metadata object not valid.", 0);
        const NamedVariantSet& entries = storedMetadata.objectValue();
        for (int i = 0; i < entries.size(); ++i)
            metadata.put(entries.getNameAt(i), entries.getVariantAt(i));
    }

    const Variant& storedPrograms = in.get(JSONKeys::Programs);
    if (!storedPrograms.isNull() && !storedPrograms.isArray())
        return Result(false, "Error parsing programs array.", 0);

    name = storedName.stringValue();
    version = versionToApply;
    programs.clear();
    unknownMembers = NamedVariantSet();
    for (int i = 0; i < in.size(); ++i)
        if (!isKnownMember(in.getNameAt(i)))
            unknownMembers.set(in.getNameAt(i), in.getVariantAt(i));

    if (storedPrograms.isArray())
        for (const Variant& element : storedPrograms.arrayValue())
        {
            if (!element.isObject() || !element.objectValue().contains(Program::JSONKeys::Name))
                continue;
            Program program(prototype);
            if (program.fromJSON(element, handler).success)
                programs.add(stampedCopy(program));
        }

    // The stored index is kept when it designates a program; anything else would leave no valid current
    // program, so it falls back to the first one (or none in an empty bank).
    const Variant& storedIndex = in.get(JSONKeys::DefaultProgram);
    currentIndex = storedIndex.isInteger() ? storedIndex.intValue() : 0;
    if (programs.size() == 0)
        currentIndex = -1;
    else if (currentIndex < 0 || currentIndex >= programs.size())
        currentIndex = 0;
    return Result(true, "OK", 0);
}

} // namespace Pyravin

/*
 * Keeps an ordered list of programs and reads and writes it as JSON, doing little work for
 * programs nobody opens. Reading leaves a readable program in its stored form, text bytes or a
 * JSON tree, and build turns that into a Program when it is asked for or becomes current. An entry
 * therefore holds either a built program or a stored form. Writing gives back the stored bytes
 * where they still stand for the program, and otherwise a fresh form. List elements that cannot be
 * read, and members the bank does not know, are carried from reading to writing.
 */
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_core/json/JSONSerializer.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <unordered_map>

namespace Pyravin
{

// writeJSON and read share these constants, so their spelling is the file format: with a changed
// one, read would no longer find that member in a bank already stored.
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

/** Whether two JSON values are one value, kind for kind: unlike Variant's equality, a null is a null. */
bool sameJSON(const Variant& a, const Variant& b)
{
    // The kind is compared first, so an integer 1 and a text "1" differ, and the typed accessors
    // below are called only when both sides hold that kind.
    if (a.getType() != b.getType())
        return false;
    if (a.isNull())
        return true;
    if (a.isObject())
    {
        const NamedVariantSet& x = a.objectValue();
        const NamedVariantSet& y = b.objectValue();
        if (x.size() != y.size())
            return false;
        // Members are compared by position, so order counts: {a, b} and {b, a} are two different
        // values here.
        for (int i = 0; i < x.size(); ++i)
            if (!x.getNameAt(i).equals(y.getNameAt(i)) || !sameJSON(x.getVariantAt(i), y.getVariantAt(i)))
                return false;
        return true;
    }
    if (a.isArray())
    {
        const Array<Variant>& x = a.arrayValue();
        const Array<Variant>& y = b.arrayValue();
        if (x.size() != y.size())
            return false;
        for (int i = 0; i < x.size(); ++i)
            if (!sameJSON(x[i], y[i]))
                return false;
        return true;
    }
    return a == b;
}

/** Whether the stored form carries that bank reference in its "Attributes". */
bool carriesBankReference(const Variant& form, const String& bankName, int32_t bankVersion)
{
    const Variant& attributes = form.objectValue().get(Program::JSONKeys::Attributes);
    // With a null bank name nothing counts as carrying the reference. The form itself has to be an
    // object, which the caller checks first.
    if (!attributes.isObject() || bankName.isNull())
        return false;
    const Variant& bank = attributes.objectValue().get(Program::JSONKeys::Bank);
    const Variant& version = attributes.objectValue().get(Program::JSONKeys::Version);
    return bank.isString() && bank.stringValue().equals(bankName) && version.isInteger() &&
           version.intValue() == bankVersion;
}

bool isOneOf(const String& member, std::initializer_list<const String*> names)
{
    for (const String* known : names)
        if (member.equals(*known))
            return true;
    return false;
}

/** The members of the stored object that are not among the names this version reads and writes. */
NamedVariantSet membersOtherThan(const Variant& stored, std::initializer_list<const String*> names)
{
    NamedVariantSet others;
    if (!stored.isObject())
        return others;
    const NamedVariantSet& members = stored.objectValue();
    for (int i = 0; i < members.size(); ++i)
        if (!isOneOf(members.getNameAt(i), names))
            others.set(members.getNameAt(i), members.getVariantAt(i));
    return others;
}

/** Adds the kept members the object does not hold already, after its own. */
void appendKept(NamedVariantSet& object, const NamedVariantSet& kept)
{
    for (int i = 0; i < kept.size(); ++i)
        if (!object.contains(kept.getNameAt(i)))
            object.set(kept.getNameAt(i), kept.getVariantAt(i));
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
    // Done in the body, when name and version are set, because builtEntry stamps its copy with
    // both. The prototype stays as the starting point for each program built from a stored form.
    entries.push_back(builtEntry(prototype));
}

ProgramBank::ProgramBank(const ProgramBank& other)
    : name(other.name), version(other.version), prototype(other.prototype), descriptor(other.descriptor)
{
    // name and version have to be in place before this call, because copyFrom stamps the copied
    // programs with them.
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

// Gives the copy its own Program objects but shares the stored forms, which are not changed once
// read has filled them, so unbuilt programs are cheap to copy. The handler pointers are copied
// too, so both banks depend on the same handlers staying alive.
void ProgramBank::copyFrom(const ProgramBank& other)
{
    currentIndex = other.currentIndex;
    metadata = other.metadata;
    readOnly = other.readOnly;
    file = other.file;
    unknownMembers = other.unknownMembers;
    unknownApplicationMembers = other.unknownApplicationMembers;
    unknownAttributes = other.unknownAttributes;
    unreadableAfter = other.unreadableAfter;
    readingHandler = other.readingHandler;
    updatingHandler = other.updatingHandler;
    std::vector<Entry> copies;
    copies.reserve(other.entries.size());
    for (const Entry& entry : other.entries)
    {
        Entry copy;
        copy.storedName = entry.storedName;
        copy.stored = entry.stored;
        copy.storedVersion = entry.storedVersion;
        if (entry.program != nullptr)
            copy.program.reset(stampedCopy(*entry.program));
        copy.unreadableBefore = entry.unreadableBefore;
        copies.push_back(std::move(copy));
    }
    entries = std::move(copies);
}

// The caller owns the returned object; each caller hands it straight to an entry's program
// pointer.
Program* ProgramBank::stampedCopy(const Program& program) const
{
    auto* copy = new Program(program);
    copy->setBankReference(name, version);
    return copy;
}

ProgramBank::Entry ProgramBank::builtEntry(const Program& program) const
{
    Entry entry;
    entry.storedVersion = version;
    entry.program.reset(stampedCopy(program));
    return entry;
}

// Turns a stored entry into a Program on first use and does nothing for one already built. It is
// const, so even getProgram on a const bank can change an entry from stored to built. The returned
// object belongs to the entry: it survives sorting, but not removal or replacement.
Program& ProgramBank::build(Entry& entry) const
{
    if (entry.program == nullptr)
    {
        // As the stored program would have been read when the bank was: stamped with the version of that
        // read, then brought up to date when the bank was since.
        auto program = std::make_unique<Program>(prototype);
        program->fromJSON(entry.stored->form(), readingHandler);
        // For a program read from text, textForm shares ownership of the StoredProgram, so the
        // bytes stay valid after entry.stored is reset below.
        program->keepStoredForm(entry.stored->textForm());
        program->setBankReference(name, entry.storedVersion);
        // A program read at version 3 in a bank now at 5 is stamped 3, updated, then stamped 5.
        // Stamped with 5 first, it would reach the handler looking up to date.
        if (entry.storedVersion < version && updatingHandler != nullptr)
            updatingHandler->updateProgramToLatestVersion(*program);
        program->setBankReference(name, version);
        entry.program = std::move(program);
        entry.stored.reset();
    }
    return *entry.program;
}

Program& ProgramBank::getProgram(int index) const
{
    return build(entries[static_cast<std::size_t>(index)]);
}

// Reads the name without building: an unbuilt entry answers from the name noted by read, so
// searching and sorting leave programs in their stored form. A built program is asked itself, as
// its name may have changed since.
const String& ProgramBank::getProgramName(int index) const
{
    const Entry& entry = entries[static_cast<std::size_t>(index)];
    return entry.program != nullptr ? entry.program->getName() : entry.storedName;
}

// Compares addresses, not names. Unbuilt entries hold a null pointer, so the null test keeps a
// null argument from matching the first of them.
int ProgramBank::indexOfProgram(const Program* program) const
{
    for (int i = 0; i < size(); ++i)
        if (program != nullptr && entries[static_cast<std::size_t>(i)].program.get() == program)
            return i;
    return -1;
}

int ProgramBank::getNumUnreadablePrograms() const noexcept
{
    std::size_t count = unreadableAfter.size();
    for (const Entry& entry : entries)
        count += entry.unreadableBefore.size();
    return static_cast<int>(count);
}

// Unbuilt entries are left out, since build and the writing give them the bank's current name and
// version when their turn comes.
void ProgramBank::restamp()
{
    for (Entry& entry : entries)
        if (entry.program != nullptr)
            entry.program->setBankReference(name, version);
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

// Updates built programs now and unbuilt ones later, in build or at writing, through the
// remembered handler. That handler is kept by address, so it has to live as long as the bank, or a
// copy of it, may still build or write such a program.
void ProgramBank::updateProgramsToVersion(int32_t newVersion, ProgramBackwardCompatibilityHandler& handler)
{
    // Built programs are updated before the version changes, while they still bear the old stamp.
    for (Entry& entry : entries)
        if (entry.program != nullptr)
            handler.updateProgramToLatestVersion(*entry.program);
    updatingHandler = &handler;
    version = newVersion;
    restamp();
}

// Adds a stamped copy, or replaces the program whose name matches ignoring case: adding "lead" to
// a bank holding "Lead" at index 2 leaves the size as it is and puts the new program at 2.
void ProgramBank::addProgram(const Program& program, bool makeCurrent)
{
    const int existing = getProgramIndex(program.getName());
    int index = existing;
    if (existing >= 0)
    {
        // Only the program is exchanged: unreadable elements that stood before the old one stay
        // before the new one.
        Entry& entry = entries[static_cast<std::size_t>(existing)];
        entry.program.reset(stampedCopy(program));
        entry.stored.reset();
        entry.storedVersion = version;
    }
    else
    {
        entries.push_back(builtEntry(program));
        index = size() - 1;
    }
    if (makeCurrent || currentIndex < 0)
        currentIndex = index;
}

void ProgramBank::removeProgram(int index)
{
    // Unreadable stored programs that stood before it now stand before its successor.
    auto removed = entries.begin() + index;
    UnreadableEntries& successor =
        index + 1 < size() ? entries[static_cast<std::size_t>(index) + 1].unreadableBefore : unreadableAfter;
    // Inserted in front to keep the stored order: with u1 before the removed program and u2 before
    // the next, the next one ends up with u1, u2. This has to precede the erase, which destroys
    // the removed entry's list.
    successor.insert(successor.begin(), removed->unreadableBefore.begin(), removed->unreadableBefore.end());
    entries.erase(removed);
    // When the current program or one before it goes, the index moves down by one, except at 0:
    // with current 2, removing 1 gives 1, while removing 0 with current 0 leaves 0, now the former
    // second program.
    if (index <= currentIndex && currentIndex > 0)
        --currentIndex;
    if (size() == 0)
        currentIndex = -1;
    else if (currentIndex >= 0 && currentIndex < size())
        build(entries[static_cast<std::size_t>(currentIndex)]);
}

void ProgramBank::removeDefaultProgram()
{
    if (currentIndex >= 0 && currentIndex < size())
        removeProgram(currentIndex);
}

void ProgramBank::setDefaultProgramIndex(int index)
{
    currentIndex = index;
    if (index >= 0 && index < size())
        build(entries[static_cast<std::size_t>(index)]);
}

// Gives the first match ignoring case, or -1 for a null name or no match. Programs with a null
// name never match.
int ProgramBank::getProgramIndex(const String& programName) const
{
    if (programName.isNull())
        return -1;
    const String lowered = programName.toLowerCase();
    for (int i = 0; i < size(); ++i)
        if (!getProgramName(i).isNull() && getProgramName(i).toLowerCase().equals(lowered))
            return i;
    return -1;
}

// Sorts a list of old positions, then moves the entries in that order; equal names keep their
// order because the sort is stable. For the names "b", "A" with current 0, the order becomes 1, 0
// and the current index 1, which is still "b".
void ProgramBank::sortProgramsByName()
{
    // Each name is lowered once: comparing ignoring case lowers both names at every comparison.
    std::vector<String> keys;
    keys.reserve(entries.size());
    std::vector<int> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        order[i] = static_cast<int>(i);
        keys.push_back(getProgramName(static_cast<int>(i)).toLowerCase());
    }
    std::stable_sort(
        order.begin(), order.end(),
        [&keys](int a, int b)
        { return keys[static_cast<std::size_t>(a)].compareTo(keys[static_cast<std::size_t>(b)], 0) < 0; });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    int sortedCurrent = -1;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        if (order[i] == currentIndex)
            sortedCurrent = static_cast<int>(i);
        // Each entry takes its unreadableBefore list along, so those elements travel with the
        // program they stood before; unreadableAfter stays at the end.
        sorted.push_back(std::move(entries[static_cast<std::size_t>(order[i])]));
    }
    entries = std::move(sorted);
    currentIndex = sortedCurrent;
}

//======================================================================================================================
void ProgramBank::toJSON(Variant& target) const
{
    writeJSON(target, nullptr);
}

String ProgramBank::toJSONText() const
{
    std::string out;
    writeJSONText(
        [&out](const char* bytes, std::size_t size)
        {
            out.append(bytes, size);
            return true;
        });
    return JSONSerializer::toText(out);
}

// Hands the bank over in pieces and returns false as soon as one write does, so the output may
// then end in the middle of the JSON.
bool ProgramBank::writeJSONText(const std::function<bool(const char*, std::size_t)>& write) const
{
    // Runs parallel to the Programs array that writeJSON fills: slot e is null when element e is
    // written from the tree, else it points to bytes owned by an entry, so the bank must not
    // change before the loop is done.
    std::vector<const std::string*> verbatim;
    Variant json{NamedVariantSet()};
    writeJSON(json, &verbatim);

    // As JSONSerializer writes the form, with the bytes of the programs written as they were stored. The
    // text made here is normalised as JSONSerializer::serialize normalises it, piece by piece: the pieces
    // meet only at ASCII bytes, where no UTF-8 sequence can begin or end, and the stored bytes are written
    // as they are (the reader calls only valid UTF-8 canonical).
    std::string pending;
    const auto flush = [&pending, &write]
    {
        if (pending.empty())
            return true;
        const String text = JSONSerializer::toText(pending);
        pending.clear();
        return write(text.getCharPointer(), static_cast<std::size_t>(text.getSizeInBytes(false)));
    };
    const NamedVariantSet& members = json.objectValue();
    pending.append("{ ");
    bool first = true;
    for (int i = 0; i < members.size(); ++i)
    {
        const String& member = members.getNameAt(i);
        // Skipped before the separator is added, so that a member without a name leaves no stray
        // comma.
        if (member.isNullOrEmpty())
            continue;
        if (!first)
            pending.append(", ");
        first = false;
        JSONSerializer::appendValue(pending, Variant(member));
        pending.append(" : ");
        const Variant& value = members.getVariantAt(i);
        if (!member.equals(JSONKeys::Programs) || !value.isArray())
        {
            JSONSerializer::appendValue(pending, value);
            continue;
        }
        const Array<Variant>& elements = value.arrayValue();
        pending.append("[ ");
        for (int e = 0; e < elements.size(); ++e)
        {
            if (e > 0)
                pending.append(", ");
            const std::string* bytes = static_cast<std::size_t>(e) < verbatim.size()
                                           ? verbatim[static_cast<std::size_t>(e)]
                                           : nullptr;
            // Stored bytes bypass pending, so the text gathered so far is flushed first; otherwise
            // they would come ahead of the text that precedes them.
            if (bytes == nullptr)
                JSONSerializer::appendValue(pending, elements[e]);
            else if (!flush() || !write(bytes->data(), bytes->size()))
                return false;
        }
        pending.append(" ]");
    }
    pending.append(" }");
    return flush();
}

// Fills target with the bank's form. When verbatim is given, a program whose stored bytes can go
// out unchanged gets an empty placeholder in the tree and its bytes in verbatim, so that tree is
// complete only together with the list. An object passed in as target keeps its members of other
// names.
void ProgramBank::writeJSON(Variant& target, std::vector<const std::string*>* verbatim) const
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
    appendKept(application, unknownApplicationMembers);
    out.set(JSONKeys::Application, Variant(application));

    NamedVariantSet attributes;
    attributes.set(JSONKeys::ReadOnly, Variant(readOnly));
    attributes.set(JSONKeys::Version, Variant(static_cast<int>(version)));
    appendKept(attributes, unknownAttributes);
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

    // The list is filled where it stands and each element moved into its place: a bank's programs can make a
    // large tree, which is copied nowhere. The stored index designates an element of the written list,
    // unreadable ones included.
    out.set(JSONKeys::Programs, Variant(Variant::Type::Array));
    Array<Variant>& elements = out.getVariantAt(out.indexOf(JSONKeys::Programs)).arrayValue();
    const auto append = [&elements, verbatim](Variant&& element, const std::string* bytes)
    {
        elements.add(Variant());
        elements[elements.size() - 1] = std::move(element);
        if (verbatim != nullptr)
        {
            verbatim->resize(static_cast<std::size_t>(elements.size()), nullptr);
            verbatim->back() = bytes;
        }
    };
    int storedIndex = currentIndex;
    for (int i = 0; i < size(); ++i)
    {
        const Entry& entry = entries[static_cast<std::size_t>(i)];
        for (const auto& unreadable : entry.unreadableBefore)
            append(Variant(*unreadable), nullptr);
        // Taken after the unreadable elements and before the program itself: with P0, an
        // unreadable element and the current P1, the stored index is 2, though currentIndex is 1.
        // read turns it back by counting.
        if (i == currentIndex)
            storedIndex = elements.size();
        if (entry.program != nullptr)
        {
            Variant program{NamedVariantSet()};
            entry.program->toJSON(program);
            // A program that writes as it was stored, or that is what building its stored form gives (not
            // changed since, and already stamped as the bank stamps it), goes back as its stored bytes,
            // whatever their layout.
            const std::string* storedText = entry.program->getStoredForm();
            if (verbatim != nullptr && storedText != nullptr && writesAsStored(entry, *storedText, program))
                append(Variant(), storedText);
            else
                append(std::move(program), nullptr);
        }
        else if (verbatim != nullptr && !needsUpdateWhenWritten(entry) &&
                 entry.stored->isWrittenAs(name, version))
            append(Variant(), &entry.stored->text);
        else
            append(storedFormOf(entry), nullptr);
    }
    for (const auto& unreadable : unreadableAfter)
        append(Variant(*unreadable), nullptr);
    out.set(JSONKeys::DefaultProgram, Variant(storedIndex));

    appendKept(out, unknownMembers);
}

Result ProgramBank::fromJSON(const Variant& json, ProgramBackwardCompatibilityHandler* handler)
{
    return read(json, nullptr, nullptr, nullptr, nullptr, handler);
}

// Parses with the programs set aside as byte ranges, so that their bytes can be kept as they stood
// and matched with those the bank holds. A text that fails to parse is reported before read is
// called, which leaves the bank as it was.
Result ProgramBank::fromJSONText(const String& text, ProgramBackwardCompatibilityHandler* handler)
{
    // The stored programs the bank holds now (a copy of the bank whose file is read again, say): bytes of the
    // text equal to the bytes of one of them are that program, which is then taken over without reading it.
    std::vector<KnownProgram> known;
    std::unordered_map<std::string_view, int> knownByBytes;
    // When two entries hold the same bytes, emplace keeps the first and only that one goes into
    // known, so a map value is a position in known. The map's keys are views into the stored
    // texts, which the shared pointers in known keep alive.
    for (const Entry& entry : entries)
        if (entry.program == nullptr && entry.stored->fromText &&
            knownByBytes.emplace(entry.stored->text, static_cast<int>(known.size())).second)
            known.push_back(KnownProgram{entry.stored, entry.storedName});
    const JSONParser::KnownTexts recognise = [&knownByBytes](std::string_view bytes)
    {
        const auto found = knownByBytes.find(bytes);
        return found != knownByBytes.end() ? found->second : -1;
    };

    Variant json;
    std::vector<JSONParser::ElementText> programs;
    // Of each program's outline, the read below looks at its name, its attributes and the kinds of its
    // parameters and metadata: the metadata's entries go at once.
    const JSONParser::OutlineCut cut = [](Variant& outline)
    {
        if (!outline.isObject())
            return;
        const int at = outline.objectValue().indexOf(Program::JSONKeys::Metadata);
        if (at >= 0 && outline.objectValue().getVariantAt(at).isObject())
            outline.objectValue().getVariantAt(at) = Variant(Variant::Type::Object);
    };
    const Result parsed = JSONParser::parseSettingElementsAside(
        text, JSONKeys::Programs, json, programs, known.empty() ? JSONParser::KnownTexts() : recognise, cut);
    if (!parsed.success)
        return parsed;
    return read(json, nullptr, &text, &programs, &known, handler);
}

// Passes the same tree twice, as the const json to check and as a changeable list from which read
// moves the programs, so the caller's list is left with moved-from elements. Without a programs
// array movable stays null.
Result ProgramBank::fromJSON(Variant&& json, ProgramBackwardCompatibilityHandler* handler)
{
    Array<Variant>* movable = nullptr;
    if (json.isObject())
    {
        const int programs = json.objectValue().indexOf(JSONKeys::Programs);
        if (programs >= 0 && json.objectValue().getVariantAt(programs).isArray())
            movable = &json.objectValue().getVariantAt(programs).arrayValue();
    }
    return read(json, movable, nullptr, nullptr, nullptr, handler);
}

// Common end of the three ways of reading. Programs come from programsAside, whose byte ranges
// refer to programsText, or are moved out of movablePrograms, or are copied from json; known is
// needed with programsAside. The checks on the kinds of the members come before the entries are
// replaced.
Result ProgramBank::read(const Variant& json, Array<Variant>* movablePrograms, const String* programsText,
                         std::vector<JSONParser::ElementText>* programsAside,
                         const std::vector<KnownProgram>* known, ProgramBackwardCompatibilityHandler* handler)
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
    // A bank belongs to one application: the stored internal name has to equal the descriptor's,
    // and without a descriptor no bank can be read.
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
    using K = JSONKeys;
    // What is not named in these lists is written back by appendKept, so a member the bank starts
    // to read or write has to be added here too.
    unknownMembers = membersOtherThan(
        json, {&K::Name, &K::Application, &K::Attributes, &K::Metadata, &K::Programs, &K::DefaultProgram});
    unknownApplicationMembers = membersOtherThan(application, {&K::Name, &K::Vendor, &K::Version});
    unknownAttributes = membersOtherThan(attributes, {&K::ReadOnly, &K::Version});

    // Programs stay in their stored form until they are built; one that could not be read is kept as it
    // stood, before the next readable one. The stored index counts every element of the list.
    const Variant& storedIndex = in.get(JSONKeys::DefaultProgram);
    const int storedPosition = storedIndex.isInteger() ? storedIndex.intValue() : -1;
    entries.clear();
    unreadableAfter.clear();
    readingHandler = handler;
    // The entries read now start at the version just read, so an update asked for before this read
    // must not be applied to them.
    updatingHandler = nullptr;
    const int numStored = !storedPrograms.isArray()  ? 0
                          : programsAside != nullptr ? static_cast<int>(programsAside->size())
                                                     : storedPrograms.arrayValue().size();
    entries.reserve(static_cast<std::size_t>(numStored));
    // With a stored index, -1 stands until the loop reaches that position and finds a readable
    // program there. Without one, the first program is current.
    currentIndex = storedIndex.isInteger() ? -1 : 0;
    UnreadableEntries pending;
    for (int i = 0; i < numStored; ++i)
    {
        // What the element holds: read aside from the text (whole, or only its outline when its bytes are
        // what the writer writes), else the element of the tree.
        JSONParser::ElementText* aside =
            programsAside != nullptr ? &(*programsAside)[static_cast<std::size_t>(i)] : nullptr;
        if (aside != nullptr && aside->known >= 0)
        {
            // Bytes the bank held already as this stored program.
            const KnownProgram& program = (*known)[static_cast<std::size_t>(aside->known)];
            if (i == storedPosition)
                currentIndex = size();
            Entry entry;
            entry.storedName = program.storedName;
            entry.stored = program.stored;
            entry.storedVersion = version;
            entry.unreadableBefore = std::move(pending);
            // A moved-from vector has no guaranteed content; clear makes it empty for the next
            // program.
            pending.clear();
            entries.push_back(std::move(entry));
            continue;
        }
        const Variant& element = aside != nullptr ? aside->value : storedPrograms.arrayValue()[i];
        if (!Program::canReadJSON(element))
        {
            // Kept as it was read: taken over from a list that is ours, else copied.
            if (aside != nullptr)
            {
                // aside may hold just an outline, so the element is parsed again in full from its
                // bytes before it is kept.
                Variant whole;
                const char* const bytes = programsText->getCharPointer();
                JSONParser::parseValue(bytes + aside->begin, bytes + aside->end, whole);
                pending.push_back(std::make_shared<const Variant>(std::move(whole)));
            }
            else if (movablePrograms != nullptr)
                pending.push_back(std::make_shared<const Variant>(std::move((*movablePrograms)[i])));
            else
                pending.push_back(std::make_shared<const Variant>(element));
            continue;
        }
        // size() is still the number of readable programs before this one, which becomes its index
        // once pushed: stored position 2 after one program and one unreadable element gives
        // currentIndex 1.
        if (i == storedPosition)
            currentIndex = size();
        Entry entry;
        entry.storedName = element.objectValue().get(Program::JSONKeys::Name).stringValue();
        auto stored = std::make_shared<StoredProgram>();
        if (aside != nullptr)
        {
            stored->fromText = true;
            stored->text.assign(programsText->getCharPointer() + aside->begin, aside->end - aside->begin);
            stored->canonical = aside->canonical;
            const Variant& attributes = element.objectValue().get(Program::JSONKeys::Attributes);
            if (attributes.isObject())
            {
                const Variant& bank = attributes.objectValue().get(Program::JSONKeys::Bank);
                const Variant& bankVersion = attributes.objectValue().get(Program::JSONKeys::Version);
                // Noted now so that isWrittenAs can compare the reference later without parsing
                // the text again.
                stored->stamped = bank.isString() && bankVersion.isInteger();
                if (stored->stamped)
                {
                    stored->stampedBank = bank.stringValue();
                    stored->stampedVersion = bankVersion.intValue();
                }
            }
        }
        else if (movablePrograms != nullptr)
            stored->tree = std::move((*movablePrograms)[i]);
        else
            stored->tree = element;
        entry.stored = std::move(stored);
        entry.storedVersion = version;
        entry.unreadableBefore = std::move(pending);
        pending.clear();
        entries.push_back(std::move(entry));
    }
    unreadableAfter = std::move(pending);

    // The stored index is kept when it designates a program; anything else would leave no valid current
    // program, so it falls back to the first one (or none in an empty bank).
    if (size() == 0)
        currentIndex = -1;
    else if (currentIndex < 0 || currentIndex >= size())
        currentIndex = 0;
    if (currentIndex >= 0)
        build(entries[static_cast<std::size_t>(currentIndex)]);
    return Result(true, "OK", 0);
}

Variant ProgramBank::StoredProgram::form() const
{
    if (!fromText)
        return tree;
    Variant value;
    JSONParser::parseValue(text.data(), text.data() + text.size(), value);
    return value;
}

bool ProgramBank::StoredProgram::isWrittenAs(const String& bankName, int32_t bankVersion) const
{
    // The writing sets the reference in place: bytes that already carry it are what it writes.
    return fromText && stamped && stampedVersion == bankVersion && !bankName.isNull() &&
           stampedBank.equals(bankName);
}

std::shared_ptr<const std::string> ProgramBank::StoredProgram::textForm() const
{
    // The returned pointer shares ownership of the whole StoredProgram but points at its text, so
    // nothing is copied; this needs the object to be held by a shared_ptr, as read creates it. A
    // tree has no bytes of its own and is serialised into a new string.
    if (fromText)
        return std::shared_ptr<const std::string>(shared_from_this(), &text);
    std::string written;
    JSONSerializer::appendValue(written, tree);
    return std::make_shared<const std::string>(std::move(written));
}

bool ProgramBank::needsUpdateWhenWritten(const Entry& entry) const
{
    // Both conditions matter: after updateProgramsToVersion takes a bank read at 3 to 5 this is
    // true, while setVersion after a read sets no handler, and only the reference changes.
    return entry.storedVersion < version && updatingHandler != nullptr;
}

// Decides whether the stored bytes can stand for a built program. The cheap test compares the
// stored JSON with the written form; if they differ, a fresh program is built from the stored JSON
// and compared with the current one, so a change that shows in the program's form makes the answer
// false.
bool ProgramBank::writesAsStored(const Entry& entry, const std::string& storedText,
                                 const Variant& written) const
{
    Variant stored;
    if (!JSONParser::parseValue(storedText.data(), storedText.data() + storedText.size(), stored).success ||
        !stored.isObject())
        return false;
    if (sameJSON(stored, written))
        return true;
    // The program's own form holds what the stored one may leave out (members, parameters, metadata
    // entries): the bytes stand for the program when building them anew gives the same program.
    if (needsUpdateWhenWritten(entry) || !carriesBankReference(stored, name, version))
        return false;
    // From here on the bytes are known to carry the bank's present reference and to have no update
    // pending, both needed because they would go out without a new stamp.
    Program rebuilt(prototype);
    if (!rebuilt.fromJSON(stored, readingHandler).success)
        return false;
    rebuilt.setBankReference(name, version);
    Program current(*entry.program);
    // Dropped from a copy, so that the two programs' own forms are compared and the bank's program
    // keeps its stored text.
    current.keepStoredForm(nullptr);
    Variant rebuiltForm{NamedVariantSet()};
    Variant currentForm{NamedVariantSet()};
    rebuilt.toJSON(rebuiltForm);
    current.toJSON(currentForm);
    return sameJSON(rebuiltForm, currentForm);
}

// Gives the tree to write for an unbuilt entry without building it in the bank: the work is done
// on a copy and the entry stays as it was.
Variant ProgramBank::storedFormOf(const Entry& entry) const
{
    // A program that would be changed by bringing it up to date is built for the writing.
    if (needsUpdateWhenWritten(entry))
    {
        // These steps mirror build and have to stay alike, or a program would be written
        // differently depending on whether it had been opened before.
        Program program(prototype);
        program.fromJSON(entry.stored->form(), readingHandler);
        program.keepStoredForm(entry.stored->textForm());
        program.setBankReference(name, entry.storedVersion);
        updatingHandler->updateProgramToLatestVersion(program);
        program.setBankReference(name, version);
        Variant form{NamedVariantSet()};
        program.toJSON(form);
        return form;
    }
    Variant form = entry.stored->form();
    const Variant& storedAttributes = form.objectValue().get(Program::JSONKeys::Attributes);
    // Other attributes of the program are kept and just Bank and Version are set. An Attributes
    // member that is missing or of another kind gives way to a new object holding these two.
    Variant attributes = storedAttributes.isObject() ? storedAttributes : Variant(Variant::Type::Object);
    attributes.objectValue().set(Program::JSONKeys::Bank, Variant(name));
    attributes.objectValue().set(Program::JSONKeys::Version, Variant(static_cast<int>(version)));
    form.objectValue().set(Program::JSONKeys::Attributes, attributes);
    return form;
}

} // namespace Pyravin

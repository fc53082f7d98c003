#pragma once

#include "pyravin_components/banks/ApplicationDescriptor.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_core/containers/AbstractComparator.h"
#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/threads/Singleton.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pyravin
{

class ProgramBackwardCompatibilityHandler;

/** A named, ordered collection of programs with a prototype, a current ("default") program, free-form
   metadata and the identity of the application that wrote it. Every program in a bank carries the bank's
   reference (name and version): whatever enters the bank is a stamped copy, and renaming the bank or changing
   its version restamps every program.

    The current index is -1 exactly when the bank holds no programs; reading a bank keeps it in range. Members
    of a stored bank that this version does not know are kept and written back, so a bank saved by a newer
    version loses nothing when this one saves it; so are stored programs it cannot read, each in its place
    among the others.

    A program read from a stored form is kept as that form until it is first asked for: only then is the full
    program, a copy of the prototype, built from it. Read from a bank file's text, the stored form is the
    program's own bytes in that text (the program costs what its file holds); read from a value tree, it is
    the program's tree. The current program is always built, so that reaching it never allocates. A program
    never asked for is written back as it was stored, stamped with the bank's reference; when its bytes
    already carry that reference, they are written as they are, whatever their layout, without being read
    again. A program built from its stored form keeps that form (Program::keepStoredForm): written unchanged
    it goes back as its stored bytes too, and changed it keeps what this version does not know.

    The compatibility handlers the bank was read and brought up to date with must outlive it and its copies;
    they act on each program when it is built. */
class ProgramBank
{
public:
    /** Compares program names ignoring case. */
    class ProgramComparator : public AbstractComparator<Program*>, public Singleton<ProgramComparator>
    {
    public:
        int compare(Program* const& a, Program* const& b) const override;
        bool equals(Program* const& a, Program* const& b) const override;
    };

    /** One program, a stamped copy of the prototype: "Default" with the descriptor's parameter count. */
    ProgramBank(const String& name, const ApplicationDescriptor* descriptor);
    /** The prototype is a copy of program; the bank holds one stamped copy of it. */
    ProgramBank(const String& name, const Program& program, const ApplicationDescriptor* descriptor);
    ProgramBank(const ProgramBank& other);
    ProgramBank& operator=(const ProgramBank& other);
    ~ProgramBank() = default;

    /** Banks are the same bank when their names are equal ignoring case. */
    bool operator==(const ProgramBank& other) const { return name.equalsIgnoreCase(other.name); }

    const String& getName() const noexcept { return name; }
    /** Ignored when read-only; restamps every program. */
    void setName(const String& newName);
    int32_t getVersion() const noexcept { return version; }
    /** Ignored when read-only; restamps every program. */
    void setVersion(int32_t newVersion);
    bool isReadOnly() const noexcept { return readOnly; }
    /** The file the bank was read from or last stored in; null for a bank never stored. Not part of the
        stored form: two banks of one name in two files stay apart, and saving goes back to the same file
        whatever name the bank bears. */
    const File& getFile() const noexcept { return file; }
    void setFile(const File& bankFile) { file = bankFile; }
    void setReadOnly(bool shouldBeReadOnly) noexcept { readOnly = shouldBeReadOnly; }

    int size() const noexcept { return static_cast<int>(entries.size()); }
    /** Builds the program from its stored form when it was not asked for before. */
    Program& getProgram(int index) const;
    Program& operator[](int index) const { return getProgram(index); }
    /** The program's name, without building it. */
    const String& getProgramName(int index) const;
    /** The index of that very program object, or -1 (a program not built yet is no object to look for). */
    int indexOfProgram(const Program* program) const;
    /** Stored programs the last read could not use (not an object, no string "Name", no "Parameters" array,
        "Metadata" neither an object nor null); they are kept and written back where they stood. */
    int getNumUnreadablePrograms() const noexcept;
    Program& getPrototypeProgram() noexcept { return prototype; }
    const Program& getPrototypeProgram() const noexcept { return prototype; }
    const ApplicationDescriptor* getApplicationDescriptor() const noexcept { return descriptor; }
    HashMap<String, Variant>& getMetadata() noexcept { return metadata; }
    const HashMap<String, Variant>& getMetadata() const noexcept { return metadata; }

    /** A stamped copy replaces the first program of the same name (ignoring case) in place, or is appended.
        With makeCurrent its index becomes current; a bank without a current program takes it anyway. */
    void addProgram(const Program& program, bool makeCurrent);
    /** Deletes the program; the current index follows the program it designated, or moves to the previous
        one when that was removed. */
    void removeProgram(int index);
    void removeDefaultProgram();

    /** Builds the program there, when the index designates one. */
    void setDefaultProgramIndex(int index);
    int getDefaultProgramIndex() const noexcept { return currentIndex; }
    Program& getDefaultProgram() const { return getProgram(currentIndex); }

    bool containsProgram(const String& programName) const { return getProgramIndex(programName) >= 0; }
    /** Index of the first program of that name ignoring case; -1 when none or for a null name. */
    int getProgramIndex(const String& programName) const;

    /** Sorts by name ignoring case; the current program stays current. */
    void sortProgramsByName();

    /** Writes the bank's JSON form into target, which must be an object. */
    void toJSON(Variant& target) const;
    /** The text JSONSerializer writes for the JSON form of the bank (toJSON into an empty object), made
        without reading again the programs that are written as they were stored. */
    String toJSONText() const;
    /** Gives the bytes of that text to write piece by piece, the bytes of the programs written as they were
        stored among them (not copied into one text); false as soon as write gives false. */
    bool writeJSONText(const std::function<bool(const char* bytes, std::size_t size)>& write) const;
    /** Reads the bank's JSON form; each program is read into a copy of the prototype with the handler when it
        is built. A structural error leaves the programs, name and version as they were. */
    Result fromJSON(const Variant& json, ProgramBackwardCompatibilityHandler* handler);
    /** As above, taking the stored programs over from the form instead of copying them. */
    Result fromJSON(Variant&& json, ProgramBackwardCompatibilityHandler* handler);
    /** Reads the bank from the text of its JSON form: as JSONParser::parse and fromJSON do, each program kept
        as its bytes in the text until it is built. A text that is no JSON fails with the reader's reason and
        leaves the bank as it was. */
    Result fromJSONText(const String& text, ProgramBackwardCompatibilityHandler* handler);

    struct JSONKeys
    {
        static const String Name;
        static const String Application;
        static const String Vendor;
        static const String Version;
        static const String Attributes;
        static const String ReadOnly;
        static const String Metadata;
        static const String Programs;
        static const String DefaultProgram;
    };

    /** Brings the bank's programs up to the version with the handler: those built now, the others when they
        are built (or written). The bank then bears the version. */
    void updateProgramsToVersion(int32_t newVersion, ProgramBackwardCompatibilityHandler& handler);

private:
    /** A stored program that could not be read, kept as it stood. */
    using UnreadableEntries = std::vector<std::shared_ptr<const Variant>>;

    /** A program as it was stored: its bytes in the bank file's text, or its value tree. */
    struct StoredProgram : std::enable_shared_from_this<StoredProgram>
    {
        /** The value tree of the program (read from its text, or the tree it was given as). */
        Variant form() const;
        /** Its text: the stored bytes themselves (sharing this), or the text of the tree. */
        std::shared_ptr<const std::string> textForm() const;
        /** Whether its bytes, whatever their layout, already carry that bank reference: writing it stamped
            with it changes nothing in them. */
        bool isWrittenAs(const String& bankName, int32_t bankVersion) const;

        bool fromText = false;
        /** The bytes of the program in the text it was read from. */
        std::string text;
        /** The program given as a tree. */
        Variant tree;
        /** The text is what the writer writes for the tree read from it. */
        bool canonical = false;
        /** The text holds a string "Bank" and an integer "Version" in its "Attributes". */
        bool stamped = false;
        String stampedBank;
        int32_t stampedVersion = 0;
    };

    /** One program: its stored form until it is built, then the program; and the unreadable stored programs
        that stood right before it. */
    struct Entry
    {
        /** The stored form's name; the program's own name counts once it is built. */
        String storedName;
        /** Shared between copies of the bank: never changed, only dropped when the program is built. */
        std::shared_ptr<const StoredProgram> stored;
        /** The bank version the stored form was read at. */
        int32_t storedVersion = 0;
        std::unique_ptr<Program> program;
        UnreadableEntries unreadableBefore;
    };

    /** A stored program the bank held before a read, which the read takes over when the text holds its
        bytes. */
    struct KnownProgram
    {
        std::shared_ptr<const StoredProgram> stored;
        String storedName;
    };

    /** Reads the JSON form; the elements of movablePrograms (the form's own "Programs" list) may be moved.
        With programsText, the programs are those read aside from that text instead (their values may be
        moved; a known one is the KnownProgram of that index). */
    Result read(const Variant& json, Array<Variant>* movablePrograms, const String* programsText,
                std::vector<JSONParser::ElementText>* programsAside, const std::vector<KnownProgram>* known,
                ProgramBackwardCompatibilityHandler* handler);
    /** The JSON form into target; with verbatim, the programs written as they were stored are left null in
        the list and their bytes given in verbatim at their index (null for the others). */
    void writeJSON(Variant& target, std::vector<const std::string*>* verbatim) const;
    Program* stampedCopy(const Program& program) const;
    Entry builtEntry(const Program& program) const;
    Program& build(Entry& entry) const;
    /** Whether writing the program not built builds it, to bring it up to the bank's version. */
    bool needsUpdateWhenWritten(const Entry& entry) const;
    /** Whether the built program of the entry, whose JSON form is written, goes back as the stored text it
        was built from: the text reads as that form, or it carries the bank's reference and building it anew
        gives the program as it is. */
    bool writesAsStored(const Entry& entry, const std::string& storedText, const Variant& written) const;
    /** The JSON form of a program not built: its stored form with the bank's reference. */
    Variant storedFormOf(const Entry& entry) const;
    void restamp();
    void copyFrom(const ProgramBank& other);

    String name;
    int32_t version;
    /** Mutable: a program is built when it is first read. */
    mutable std::vector<Entry> entries;
    /** Unreadable stored programs after the last program. */
    UnreadableEntries unreadableAfter;
    /** The handlers programs are built with: the one the bank was read with, the one it was last brought up
        to date with. */
    ProgramBackwardCompatibilityHandler* readingHandler = nullptr;
    ProgramBackwardCompatibilityHandler* updatingHandler = nullptr;
    Program prototype;
    int currentIndex = 0;
    HashMap<String, Variant> metadata{16, 0.75f};
    const ApplicationDescriptor* descriptor;
    bool readOnly = false;
    File file;
    /** Members of the stored form that this version does not read, written back unchanged after its own: at
        the top level, in "Application" and in "Attributes". */
    NamedVariantSet unknownMembers;
    NamedVariantSet unknownApplicationMembers;
    NamedVariantSet unknownAttributes;
};

} // namespace Pyravin

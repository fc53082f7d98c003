#pragma once

#include "cabinet/KavaroCabinet.h"
#include "pyravin_core/containers/AbstractComparator.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/threads/Singleton.h"

#include <cstdint>

/** The cabinet library: scans the cabinet folder once for cabinet archives, keeps one reference per archive
    sorted by name, loads an archive into a KavaroCabinet the first time it is asked for and keeps it (or its
    failure) for the run. The transparent cabinet stands in for any cabinet that cannot be used.

    Not thread-safe: every call comes from the message thread. Indexes outside the reference list are
    answered like a failed cabinet ("KO", the transparent cabinet, -1) instead of reading outside the list. */
class KavaroCabinetManager : public Pyravin::Singleton<KavaroCabinetManager>
{
public:
    struct CabinetReference
    {
        enum State : std::int32_t
        {
            notLoaded = 0,
            loading = 1,
            loaded = 2,
            unreadable = 3,
            invalid = 4
        };

        CabinetReference() = default;
        /** The name is the file name without its last extension (a leading dot alone stays). */
        explicit CabinetReference(const Pyravin::File& file);

        bool operator==(const CabinetReference& other) const
        {
            return state == other.state && name.toStdString() == other.name.toStdString();
        }

        /** States 3 and 4. */
        bool isFailed() const noexcept { return state >= unreadable; }

        /** Byte-wise order of the names' UTF-8 bytes (so "Zeta" sorts before "alpha"). */
        class NameComparator : public Pyravin::AbstractComparator<CabinetReference>,
                               public Pyravin::Singleton<NameComparator>
        {
        public:
            int compare(const CabinetReference& a, const CabinetReference& b) const override;
            bool equals(const CabinetReference& a, const CabinetReference& b) const override;
        };

        Pyravin::String name;
        std::int32_t state = notLoaded;
    };

    /** The largest archive file the library reads into memory, and the largest entry it inflates. */
    static constexpr std::int64_t maximumArchiveSize = std::int64_t(512) << 20;
    static constexpr std::int64_t maximumEntrySize = std::int64_t(64) << 20;

    /** A library over any folder and extension (without the dot); scans at once. */
    KavaroCabinetManager(const Pyravin::File& folder, const Pyravin::String& extension);
    virtual ~KavaroCabinetManager();

    /** The folder scan; run by the constructor. */
    Pyravin::Result loadCabinetReferences();

    bool containsCabinet(const Pyravin::String& name) const;
    int getCabinetIndex(const Pyravin::String& name) const;

    /** Loads the archive of reference index unless it is loaded ("OK") or failed ("KO"); returns the
        cabinet's own result, or "KO" when the archive cannot be read. */
    Pyravin::Result loadCabinet(int index);
    /** The loaded cabinet, loading it on demand; the transparent cabinet when it cannot be loaded. */
    KavaroCabinet* getCabinet(int index);
    KavaroCabinet* getTransparentCabinet() const;

    /** The next (previous) reference after (before) index whose state is not failed, wrapping round and
        ending with index itself; with load true each candidate is loaded first. -1 when there is none. */
    int getNextValidCabinetIndex(int index, bool load);
    int getPreviousValidCabinetIndex(int index, bool load);

    const Pyravin::Array<CabinetReference>& getCabinetReferences() const noexcept
    {
        return cabinetReferences;
    }
    const Pyravin::Result& getScanResult() const noexcept { return scanResult; }

    /** When the folder holds no cabinet archive: a sentence for the user that says so and names the folder;
        else the empty text. When the cabinet folder's parent, the program's data folder (its artwork and its
        cabinets), is missing as a whole, the sentence says that instead, where it was looked for and how to
        point the program at it. */
    Pyravin::String getMissingArchivesNotice() const;
    /** True when the cabinet folder's parent, the program's data folder, is not there. */
    bool isDataFolderMissing() const;
    /** The data folder's notice in a line short enough for the window's strip (the full one in the start-up
        notice says how); empty while the folder is there. */
    Pyravin::String getMissingDataFolderSummary() const;

private:
    friend class Pyravin::Singleton<KavaroCabinetManager>;

    /** The library of the program's cabinet folder, "QVN/Veloria/Marrowind/Resources/Cabinet" in the
        system-wide application-data folder, with the extension "kvc". Logs how many archives it found there,
        or a warning when there is none. */
    KavaroCabinetManager();

    bool isValidIndex(int index) const noexcept { return index >= 0 && index < cabinetReferences.size(); }
    int findValid(int index, bool load, int step);

    Pyravin::Array<CabinetReference> cabinetReferences;
    Pyravin::OwnedPointersArray<KavaroCabinet> cabinets;
    Pyravin::File cabinetFolder;
    Pyravin::String cabinetExtension;
    Pyravin::Result scanResult;
};

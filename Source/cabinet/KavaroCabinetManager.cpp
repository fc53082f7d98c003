/*
 * Turns a folder of cabinet archives into a list sorted by name and loads an archive only when a
 * caller first needs its cabinet. The scan fills the reference list and gives the cabinet array
 * the same size, so one index addresses both. Each reference carries a state that decides whether
 * a load reads the disk, answers from memory or is refused. Lookup by index falls back to the
 * transparent cabinet, while stepping through the list skips failed references.
 */
#include "cabinet/KavaroCabinetManager.h"

#include "Product.h"

#include "pyravin_core/files/FileIterator.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_core/streams/FileInputStream.h"

#include <cstring>
#include <exception>
#include <memory>

using namespace Pyravin;

namespace
{
const Result okResult(true, "OK", 0);
const Result koResult(false, "KO", 0);

/** The archive's bytes, when it is a regular file no larger than the limit (a FIFO or a device would block
    the message thread) and reads whole. */
bool readArchive(const File& file, HeapBlock<unsigned char>& block)
{
    if (!RegularFileReader::check(file, KavaroCabinetManager::maximumArchiveSize).success)
        return false;
    FileInputStream stream(file);
    return stream.getStatus().success && stream.readEntireStreamIntoBuffer(block, 0);
}
} // namespace

// Only the name without its extension is kept; loadCabinet puts the manager's extension back to
// find the file again.
KavaroCabinetManager::CabinetReference::CabinetReference(const File& file) : name(file.getFileName(false)) {}

int KavaroCabinetManager::CabinetReference::NameComparator::compare(const CabinetReference& a,
                                                                    const CabinetReference& b) const
{
    const std::string x = a.name.toStdString();
    const std::string y = b.name.toStdString();
    // The common length is compared first as unsigned bytes; if it is equal, the shorter name
    // comes first, so "Amp" sorts before "Amp2".
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

// Agrees with compare returning 0 and ignores the load state, unlike the reference's own
// operator==.
bool KavaroCabinetManager::CabinetReference::NameComparator::equals(const CabinetReference& a,
                                                                    const CabinetReference& b) const
{
    return a.name.toStdString() == b.name.toStdString();
}

KavaroCabinetManager::KavaroCabinetManager()
    : KavaroCabinetManager(
          File(String("${common_application_data}/") + Product::folder + "/Resources/Cabinet"), String("kvc"))
{
    const String notice = getMissingArchivesNotice();
    if (!notice.isEmpty())
        ConsoleLogger::getInstance().print(WARN, notice);
    else
        ConsoleLogger::getInstance().print(INFO, String("Cabinets: ") + String(cabinetReferences.size()) +
                                                     " archives in " + cabinetFolder.getFullPath());
}

KavaroCabinetManager::KavaroCabinetManager(const File& folder, const String& extension)
    : cabinetReferences(16), cabinets(16), cabinetFolder(folder), cabinetExtension(extension),
      scanResult(false, "Not initialized", 0)
{
    // The scan reads the folder and extension members, so it runs in the body, after both are set.
    scanResult = loadCabinetReferences();
}

KavaroCabinetManager::~KavaroCabinetManager() = default;

String KavaroCabinetManager::getMissingArchivesNotice() const
{
    if (cabinetReferences.size() > 0)
        return String();
    if (isDataFolderMissing())
        return String("The program's data folder (artwork and cabinets) was not found: it looked for ") +
               cabinetFolder.getParentDirectory().getFullPath() +
               ". Set PYRAVIN_COMMON_DATA_DIR to the folder that holds " + Product::folder +
               "/Resources (the build's \"share\" folder), or install the program.";
    return String("No cabinet archive found in ") + cabinetFolder.getFullPath() +
           ": the cabinets play flat (set PYRAVIN_COMMON_DATA_DIR, or install the program)";
}

String KavaroCabinetManager::getMissingDataFolderSummary() const
{
    if (!isDataFolderMissing())
        return String();
    return String("Data folder (artwork and cabinets) not found: ") +
           cabinetFolder.getParentDirectory().getFullPath() + " (see PYRAVIN_COMMON_DATA_DIR)";
}

bool KavaroCabinetManager::isDataFolderMissing() const
{
    return !cabinetFolder.getParentDirectory().isDirectory();
}

Result KavaroCabinetManager::loadCabinetReferences()
{
    if (!cabinetFolder.exists() || !cabinetFolder.isDirectory())
        return Result(false, "Cabinet folder does not exist", 0);

    const std::string extension = cabinetExtension.toStdString();
    for (FileIterator entries = cabinetFolder.iterator(); entries.hasNext();)
    {
        const File file = entries.next();
        // The extension match is exact, including case: with "kvc", a file ending in ".KVC" is
        // left out.
        if (file.exists() && !file.isDirectory() && file.getFileExtension(false).toStdString() == extension)
            cabinetReferences.insertLast(CabinetReference(file));
    }
    if (cabinetReferences.size() >= 2)
        cabinetReferences.sort(CabinetReference::NameComparator::getInstance(), 0,
                               cabinetReferences.size() - 1, true);
    // Slot i belongs to reference i from here on, so the references must be sorted before this and
    // keep their order afterwards.
    cabinets.resize(cabinetReferences.size());
    return okResult;
}

bool KavaroCabinetManager::containsCabinet(const String& name) const
{
    return getCabinetIndex(name) >= 0;
}

int KavaroCabinetManager::getCabinetIndex(const String& name) const
{
    const std::string wanted = name.toStdString();
    for (int i = 0; i < cabinetReferences.size(); ++i)
        if (cabinetReferences[i].name.toStdString() == wanted)
            return i;
    return -1;
}

Result KavaroCabinetManager::loadCabinet(int index)
{
    if (!isValidIndex(index))
        return koResult;
    CabinetReference& reference = cabinetReferences[index];
    // A failure is final: the file is not read again, even if it has been replaced on disk since.
    if (reference.isFailed())
        return koResult;
    if (reference.state == CabinetReference::loaded)
        return okResult;

    reference.state = CabinetReference::loading;
    // A bad file in the cabinet folder must never end the program: whatever the reading throws (an
    // allocation that fails all the same) counts as an unreadable archive.
    try
    {
        HeapBlock<unsigned char> bytes;
        if (!readArchive(cabinetFolder.getChildFile(reference.name + "." + cabinetExtension), bytes))
        {
            reference.state = CabinetReference::unreadable;
            return koResult;
        }
        std::unique_ptr<KavaroCabinet> cabinet;
        {
            ZipFile archive(bytes);
            // The limit must be set before the cabinet is built, because its constructor reads the
            // entries straight away.
            archive.setMaximumEntrySize(maximumEntrySize);
            cabinet = std::make_unique<KavaroCabinet>(archive);
        }
        // Invalid means the bytes were read but the cabinet refused their content; unreadable
        // means the bytes could not be obtained or something threw.
        reference.state = cabinet->result.success ? CabinetReference::loaded : CabinetReference::invalid;
        // Copied before release() empties the pointer. A refused cabinet is stored too, but
        // getCabinet does not return it, as its state is not loaded. Its own message is returned
        // this once; later calls get "KO".
        const Result result = cabinet->result;
        cabinets.set(index, cabinet.release());
        return result;
    }
    catch (const std::exception&)
    {
        reference.state = CabinetReference::unreadable;
        return koResult;
    }
}

KavaroCabinet* KavaroCabinetManager::getCabinet(int index)
{
    if (!isValidIndex(index))
        return getTransparentCabinet();
    // The state is tested first, so a loaded cabinet is returned without entering loadCabinet.
    if (cabinetReferences[index].state != CabinetReference::loaded && loadCabinet(index).failed())
        return getTransparentCabinet();
    return cabinets[index];
}

KavaroCabinet* KavaroCabinetManager::getTransparentCabinet() const
{
    return KavaroCabinet::getTransparentCabinet();
}

// Steps at most n times with wrap-round, so each reference is tried once. With 3 references and
// index 2, step 1 tries 0, 1, 2; with index 0, step -1 tries 2, 1, 0. Index -1 means no current
// cabinet: forward it starts at 0, backward at n - 1.
int KavaroCabinetManager::findValid(int index, bool load, int step)
{
    const int n = cabinetReferences.size();
    if (n <= 0 || index < -1 || index >= n)
        return -1;
    int candidate = index;
    for (int tried = 0; tried < n; ++tried)
    {
        candidate =
            step > 0 ? (candidate + 1 >= n ? 0 : candidate + 1) : (candidate - 1 < 0 ? n - 1 : candidate - 1);
        // The returned result is not needed, because the load records its outcome in the state
        // tested next. Without load, a reference not yet read counts as valid and may still fail
        // later.
        if (load)
            loadCabinet(candidate);
        if (!cabinetReferences[candidate].isFailed())
            return candidate;
    }
    return -1;
}

int KavaroCabinetManager::getNextValidCabinetIndex(int index, bool load)
{
    return findValid(index, load, 1);
}

int KavaroCabinetManager::getPreviousValidCabinetIndex(int index, bool load)
{
    return findValid(index, load, -1);
}

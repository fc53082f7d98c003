/*
 * Recognises the temporary files of interrupted saves by name and removes them from a folder. The
 * two name tests are pure string checks that touch no file. removeFrom takes its test as a
 * function, and checks type and owner itself before it deletes an entry.
 */
#include "pyravin_core/files/StaleSaveFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pyravin
{

namespace
{
constexpr const char* savingInfix = ".saving-";
constexpr std::size_t randomLetters = 6;

bool isTemplateLetter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLowerHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

/** The characters of text from position on while accept says yes to them: the position after them. */
template <typename Accept>
std::size_t endOfRun(const std::string& text, std::size_t position, Accept accept)
{
    while (position < text.size() && accept(text[position]))
        ++position;
    return position;
}
} // namespace

std::optional<std::string> StaleSaveFiles::targetOfSavingFile(const std::string& name)
{
    const std::size_t infixLength = std::char_traits<char>::length(savingInfix);
    // At least one character must stand before the infix: ".saving-abc123" has exactly 8 + 6
    // characters and names no target.
    if (name.size() <= infixLength + randomLetters)
        return std::nullopt;
    // Counted from the end, so an earlier ".saving-" stays part of the target.
    // "bank.json.saving-aB3x9Z" has 23 characters, which puts the infix at 23 - 6 - 8 = 9 and
    // gives "bank.json".
    const std::size_t infix = name.size() - randomLetters - infixLength;
    if (name.compare(infix, infixLength, savingInfix) != 0)
        return std::nullopt;
    if (endOfRun(name, infix + infixLength, isTemplateLetter) != name.size())
        return std::nullopt;
    return name.substr(0, infix);
}

bool StaleSaveFiles::isJuceTemporaryFileOf(const std::string& name, const std::string& targetName)
{
    // As juce::File::getFileExtension: from the last dot on, unless that dot starts the name.
    const std::size_t dot = targetName.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = (hasExtension ? targetName.substr(0, dot) : targetName) + "_temp";
    const std::string extension = hasExtension ? targetName.substr(dot) : std::string();
    // The length is tested first: it leaves at least one character for the middle, keeps stem and
    // extension from overlapping, and stops the subtractions here and below from wrapping around.
    if (name.size() < stem.size() + extension.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;

    // For the target "settings.xml", "settings_temp1a2b.xml" leaves "1a2b", which is accepted as
    // it is.
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    const std::size_t hexEnd = endOfRun(middle, 0, isLowerHexDigit);
    if (hexEnd == 0 || hexEnd > 8)
        return false;
    if (hexEnd == middle.size())
        return true;
    // The number juce::File::getNonexistentChildFile appends when the first name was taken.
    if (middle[hexEnd] != ' ' && middle[hexEnd] != '_')
        return false;
    const std::size_t numberEnd = endOfRun(middle, hexEnd + 1, isDecimalDigit);
    // At least one digit must follow the separator and nothing may follow the digits: "1a2b_2"
    // passes, while "1a2b_" and "1a2b_2x" do not.
    return numberEnd > hexEnd + 1 && numberEnd == middle.size();
}

int StaleSaveFiles::removeFrom(const std::string& folder,
                               const std::function<bool(const std::string&)>& isStale)
{
    const int folderHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderHandle == -1)
        return 0;
    // On success the stream owns folderHandle and closedir closes it; on failure it still has to
    // be closed here.
    DIR* entries = ::fdopendir(folderHandle);
    if (entries == nullptr)
    {
        ::close(folderHandle);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(entries))
    {
        const std::string name = entry->d_name;
        if (!isStale(name))
            continue;
        // Relative to the folder opened once, without following a link planted at the name.
        struct stat info;
        // The unlink comes last in the chain, so an entry that fails the stat, type or owner test
        // is left alone, and only a deletion that succeeded is counted.
        if (::fstatat(folderHandle, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid() && ::unlinkat(folderHandle, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(entries);
    return removed;
}

} // namespace Pyravin

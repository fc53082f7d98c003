/*
 * Turns a bank name into a file inside the banks folder and guards changes to that folder with a
 * lock. getFile runs checkName on the text first, then checks the resulting path, and hands out
 * the file only when both pass. Callers that change files take lockFolder first and, when it is
 * not held, ask lockRefusal for the message to show.
 */
#include "pyravin_components/banks/BankFiles.h"

#include <cstring>

namespace Pyravin
{

Result BankFiles::checkName(const String& bankName)
{
    if (bankName.isNullOrEmpty())
        return Result(false, "A bank name cannot be empty.", 0);
    const char* text = bankName.getCharPointer();
    const std::size_t length = static_cast<std::size_t>(bankName.getSizeInBytes(false));
    // A shorter strlen means a NUL inside the name, where C file functions would cut it off.
    if (std::strlen(text) != length)
        return Result(false, "A bank name cannot contain control characters.", 0);
    if (bankName.length() > maximumNameLength)
        return Result(false,
                      String("A bank name cannot be longer than ") +
                          String::valueOf(maximumNameLength, "%d") + " characters.",
                      0);
    // Fewer characters than that may still make too long a file name: say what is counted.
    if (length > static_cast<std::size_t>(maximumNameBytes))
        return Result(false,
                      String("A bank name cannot take more than ") + String::valueOf(maximumNameBytes, "%d") +
                          " bytes as a file name; this one takes " +
                          String::valueOf(static_cast<int>(length), "%d") +
                          " (a letter such as \"\xC3\x9C\" takes 2 bytes, some characters 3 or 4).",
                      0);
    // The empty name was refused above, so a first byte exists. A leading dot would hide the file
    // on Unix-like systems.
    if (text[0] == '.')
        return Result(false, "A bank name cannot start with \".\".", 0);
    if (text[0] == '~')
        return Result(false, "A bank name cannot start with \"~\".", 0);
    for (std::size_t i = 0; i < length; ++i)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall under the 0x20
        // test, refusing every accented letter.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '/' || c == '\\')
            return Result(false, "A bank name cannot contain \"/\" or \"\\\".", 0);
        if (c < 0x20 || c == 0x7F)
            return Result(false, "A bank name cannot contain control characters.", 0);
    }
    return Result(true, "OK", 0);
}

Result BankFiles::getFile(const File& banksFolder, const String& bankName, File& file)
{
    const Result checked = checkName(bankName);
    if (!checked.success)
        return checked;
    File candidate;
    const Result child = banksFolder.getCheckedChildFile(bankName + extension, candidate);
    if (!child.success)
        return child;
    // Checks the path as built, not just its text: the parent must be the banks folder itself, not
    // a folder below it.
    if (candidate.getParentDirectory() != banksFolder)
        return Result(false, "A bank name must name a file inside the banks folder.", 0);
    file = candidate;
    return Result(true, "OK", 0);
}

FileLock BankFiles::lockFolder(const File& banksFolder)
{
    // The wait can run out, so the returned lock may not be held.
    return FileLock(FileLock::Kind::folder, banksFolder.getFullPath().toStdString(), lockWaitMs);
}

String BankFiles::lockRefusal(const FileLock& lock)
{
    const String folder(lock.getPath().c_str());
    // There is no default label, so compilers can warn when a new refusal lacks a case. The last
    // two share the message after the switch.
    switch (lock.getRefusal())
    {
    case FileLock::Refusal::none:
        return String();
    case FileLock::Refusal::noPath:
        return "No banks folder";
    case FileLock::Refusal::notAFolder:
        return String("The banks folder ") + folder + " is not a folder";
    case FileLock::Refusal::cannotOpen:
        return String("The banks folder ") + folder +
               " cannot be opened: " + String(lock.getReason().c_str());
    case FileLock::Refusal::heldElsewhere:
    case FileLock::Refusal::cannotLock:
        break;
    }
    return String("The banks folder cannot be locked: ") + folder;
}

} // namespace Pyravin

#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Pyravin
{

/** The temporary files that saves leave beside their targets when their process ends in the middle of a save,
    and their removal. Only names the program's writers give their temporary files are recognised:
    FileOutputStream's "<target name>.saving-XXXXXX" (the six letters or digits mkostemp fills in), and the
   name juce::TemporaryFile gives the temporary file of a target, which juce::PropertiesFile writes a settings
   file through: "<target name without extension>_temp<random number in hexadecimal><extension>", with " N" or
    "_N" before the extension when such a file existed already. */
class StaleSaveFiles
{
public:
    /** The name of the target whose FileOutputStream temporary file the name is; nothing for another name. */
    static std::optional<std::string> targetOfSavingFile(const std::string& name);
    /** Whether the name is one juce::TemporaryFile gives the temporary file of a target of that name. */
    static bool isJuceTemporaryFileOf(const std::string& name, const std::string& targetName);

    /** Removes from the folder each regular file of the user's own whose name isStale accepts; links, folders
        and other users' files stay. The number of files removed (0 when the folder cannot be read). */
    static int removeFrom(const std::string& folder, const std::function<bool(const std::string&)>& isStale);
};

} // namespace Pyravin

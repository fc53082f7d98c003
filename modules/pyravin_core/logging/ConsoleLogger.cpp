/*
 * Points the line logging of Logger at the shared ConsoleOutputStream. Both print overrides pass
 * their arguments to the base class's line writers, which check the level and take the lock, and
 * differ from the base versions in asking for no flush.
 */
#include "pyravin_core/logging/ConsoleLogger.h"

#include "pyravin_core/streams/ConsoleOutputStream.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

namespace Pyravin
{

ConsoleLogger::ConsoleLogger(LogLevel minimum, bool withLevel)
    : Logger(&ConsoleOutputStream::getInstance(), minimum, withLevel, false)
{
}

// Runs whenever the constructor's default argument is used; later changes of the variable do not
// affect an existing logger.
LogLevel ConsoleLogger::getConfiguredMinimumLevel()
{
    const char* value = std::getenv("PYRAVIN_LOG_LEVEL");
    if (value == nullptr)
        return INFO;
    std::string name(value);
    // std::tolower is undefined for negative values, hence the unsigned char.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, LogLevel> levels[] = {
        {"debug", DEBUG}, {"info", INFO}, {"warn", WARN}, {"error", ERROR}, {"fatal", FATAL}};
    for (const auto& [levelName, level] : levels)
        if (name == levelName)
            return level;
    return INFO;
}

void ConsoleLogger::print(LogLevel level, const String& text)
{
    printLine(level, text, false);
}

void ConsoleLogger::printRawData(LogLevel level, const void* data, int64_t size)
{
    printRawLine(level, data, size, false);
}

void ConsoleLogger::printThreadIdBlock()
{
    *stream << getThreadIdBlock() << " ";
}

} // namespace Pyravin

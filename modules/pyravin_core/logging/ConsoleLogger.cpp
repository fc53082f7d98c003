#include "pyravin_core/logging/ConsoleLogger.h"

#include "pyravin_core/streams/ConsoleOutputStream.h"

namespace Pyravin
{

ConsoleLogger::ConsoleLogger(LogLevel minimum, bool withLevel)
    : Logger(&ConsoleOutputStream::getInstance(), minimum, withLevel, false)
{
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

#pragma once

#include "pyravin_core/logging/Logger.h"
#include "pyravin_core/threads/Singleton.h"

namespace Pyravin
{

/** The logger on the process's standard output (the ConsoleOutputStream), without the thread tag. Its single
    instance logs with the level tag from the level PYRAVIN_LOG_LEVEL names ("debug", "info", "warn",
    "error" or "fatal", in any case), else from INFO on: diagnostics such as the amplifiers' solver dumps are
    DEBUG lines, printed only when asked for. Lines are not flushed one by one. */
class ConsoleLogger : public Logger, public Singleton<ConsoleLogger>
{
public:
    ConsoleLogger(LogLevel minimumLevel = getConfiguredMinimumLevel(), bool printLevel = true);

    /** The level PYRAVIN_LOG_LEVEL names; INFO when it is unset, empty or names no level. */
    static LogLevel getConfiguredMinimumLevel();

    void print(LogLevel level, const String& text) override;
    void printRawData(LogLevel level, const void* data, int64_t size) override;

    /** Writes the thread tag and one blank to the console. */
    void printThreadIdBlock();
};

} // namespace Pyravin

#pragma once

#include "pyravin_core/logging/Logger.h"
#include "pyravin_core/threads/Singleton.h"

namespace Pyravin
{

/** The logger on the process's standard output (the ConsoleOutputStream), without the thread tag. Its single
    instance logs from DEBUG on with the level tag. Lines are not flushed one by one. */
class ConsoleLogger : public Logger, public Singleton<ConsoleLogger>
{
public:
    ConsoleLogger(LogLevel minimumLevel = DEBUG, bool printLevel = true);

    void print(LogLevel level, const String& text) override;
    void printRawData(LogLevel level, const void* data, int64_t size) override;

    /** Writes the thread tag and one blank to the console. */
    void printThreadIdBlock();
};

} // namespace Pyravin

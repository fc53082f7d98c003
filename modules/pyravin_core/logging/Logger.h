#pragma once

#include "pyravin_core/containers/Uncopyable.h"
#include "pyravin_core/streams/OutputStream.h"
#include "pyravin_core/text/String.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Pyravin
{

enum LogLevel : int32_t
{
    DEBUG = 0,
    INFO = 1,
    WARN = 2,
    ERROR = 3,
    FATAL = 4,
};

/** A thread-safe line logger over any OutputStream. A line is: the level tag ("[DEBUG]", "[INFO ]", "[WARN
   ]",
    "[ERROR]", "[FATAL]"; empty for other levels) and a blank when printLevel is set, the thread tag
    "[T:" id "]" and a blank when printThreadId is set, the text, then CR LF. Lines below the minimum level
    are dropped; a whole line is written under the logger's lock. */
class Logger : private Uncopyable
{
public:
    /** The stream is not owned and must outlive the logger. */
    Logger(OutputStream* stream, LogLevel minimumLevel, bool printLevel, bool printThreadId);
    virtual ~Logger() = default;

    virtual void print(LogLevel level, const String& text);
    virtual void printRawData(LogLevel level, const void* data, int64_t size);

    /** Lines below this level are dropped from now on; safe from any thread. */
    void setMinimumLevel(LogLevel level) noexcept { minimumLevel.store(level, std::memory_order_relaxed); }
    LogLevel getMinimumLevel() const noexcept { return minimumLevel.load(std::memory_order_relaxed); }
    /** True when a line of this level would be written (so a caller can skip building a costly text). */
    bool isLogging(LogLevel level) const noexcept
    {
        return static_cast<int32_t>(level) >= static_cast<int32_t>(getMinimumLevel());
    }

    /** "[T:" + the calling thread's identifier + "]". */
    String getThreadIdBlock() const;

private:
    /** The tag of a level, seven characters wide, or the empty text for a value outside DEBUG to FATAL. */
    static const char* getLevelTag(LogLevel level) noexcept;

protected:
    OutputStream* stream;
    std::atomic<LogLevel> minimumLevel;
    bool printLevel;
    bool printThreadId;
    std::mutex lock;

    void printLine(LogLevel level, const String& text, bool flushAfter);
    void printRawLine(LogLevel level, const void* data, int64_t size, bool flushAfter);
};

} // namespace Pyravin

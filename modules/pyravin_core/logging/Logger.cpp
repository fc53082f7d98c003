/*
 * Writes log lines to a stream supplied by the creator. print and printRawData add the choice to
 * flush and leave the work to printLine and printRawLine, which subclasses can call with another
 * choice. Both drop unwanted levels first, then write tags, content and line end under one lock.
 */
#include "pyravin_core/logging/Logger.h"

#include "pyravin_core/threads/Thread.h"

namespace Pyravin
{

Logger::Logger(OutputStream* streamToUse, LogLevel minimum, bool withLevel, bool withThreadId)
    : stream(streamToUse), minimumLevel(minimum), printLevel(withLevel), printThreadId(withThreadId)
{
}

const char* Logger::getLevelTag(LogLevel level) noexcept
{
    switch (level)
    {
    case DEBUG:
        return "[DEBUG]";
    case INFO:
        return "[INFO ]";
    case WARN:
        return "[WARN ]";
    case ERROR:
        return "[ERROR]";
    case FATAL:
        return "[FATAL]";
    default:
        return "";
    }
}

String Logger::getThreadIdBlock() const
{
    return String("[T:") + String::valueOf(reinterpret_cast<const void*>(Thread::getCurrentThreadId())) + "]";
}

void Logger::print(LogLevel level, const String& text)
{
    printLine(level, text, true);
}

void Logger::printRawData(LogLevel level, const void* data, int64_t size)
{
    printRawLine(level, data, size, true);
}

void Logger::printLine(LogLevel level, const String& text, bool flushAfter)
{
    // Checked before locking, so a dropped line costs one atomic load and does not wait for other
    // threads.
    if (!isLogging(level))
        return;
    // Held through the flush. The mutex is not recursive, so the stream must not log to this same
    // logger while writing.
    const std::lock_guard<std::mutex> hold(lock);
    if (printLevel)
        *stream << String(getLevelTag(level)) << String(" ");
    if (printThreadId)
        *stream << getThreadIdBlock() << String(" ");
    *stream << text << "\r\n";
    if (flushAfter)
        stream->flush();
}

void Logger::printRawLine(LogLevel level, const void* data, int64_t size, bool flushAfter)
{
    if (!isLogging(level))
        return;
    const std::lock_guard<std::mutex> hold(lock);
    if (printLevel)
    {
        stream->write(getLevelTag(level));
        stream->write(" ");
    }
    if (printThreadId)
    {
        stream->write(getThreadIdBlock());
        stream->write(String(" "));
    }
    // With a size of 0 or less data is not touched, but the tags and line end are still written.
    if (size > 0)
        stream->write(data, size);
    *stream << "\r\n";
    if (flushAfter)
        stream->flush();
}

} // namespace Pyravin

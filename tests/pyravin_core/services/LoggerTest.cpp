/*
 * Checks what Logger and ConsoleLogger write, byte by byte. A line passes the minimum level first,
 * then gets its optional level tag and thread tag, the text and a CR LF, and is flushed; print
 * takes a String and printRawData a pointer with a length, and both must build the same frame.
 * Most tests log into a memory block, while others use a file, the captured standard output, or
 * several threads sharing one logger.
 */
#include "pyravin_core/logging/Logger.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_core/streams/FileOutputStream.h"
#include "pyravin_core/streams/MemoryOutputStream.h"
#include "pyravin_core/threads/Thread.h"

#include "FileContents.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

using namespace Pyravin;

namespace
{
/** Counts flushes, to show which lines reach the stream and how. */
class RecordingStream : public MemoryOutputStream
{
public:
    explicit RecordingStream(HeapBlock<unsigned char>& block) : MemoryOutputStream(block) {}
    // Only counts and does not call the base class.
    void flush() override { ++flushes; }
    int flushes = 0;
};
} // namespace

TEST(Logger, LineFormat)
{
    struct Case
    {
        LogLevel level;
        bool printLevel;
        std::string expected;
    };
    // Level names are padded to five characters, so that texts line up: "[INFO ]" is as wide as
    // "[ERROR]". An unknown level such as 7 loses its tag but keeps the space after it; with tags
    // switched off the space goes too.
    const Case cases[] = {
        {DEBUG, true, "[DEBUG] text\r\n"}, {INFO, true, "[INFO ] text\r\n"},
        {WARN, true, "[WARN ] text\r\n"},  {ERROR, true, "[ERROR] text\r\n"},
        {FATAL, true, "[FATAL] text\r\n"}, {static_cast<LogLevel>(7), true, " text\r\n"},
        {INFO, false, "text\r\n"},
    };
    for (const Case& c : cases)
    {
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        Logger logger(&stream, DEBUG, c.printLevel, false);
        logger.print(c.level, String("text"));
        EXPECT_EQ(bytesOf(block), c.expected) << c.level;

        HeapBlock<unsigned char> raw;
        MemoryOutputStream rawStream(raw);
        Logger rawLogger(&rawStream, DEBUG, c.printLevel, false);
        // The length is passed separately and must match the text, 4 here, as raw data need not
        // end in a zero.
        rawLogger.printRawData(c.level, "text", 4);
        EXPECT_EQ(bytesOf(raw), c.expected) << c.level;
    }
}

TEST(Logger, ThreadTagAndRawData)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream(block);
    Logger logger(&stream, DEBUG, true, true);
    logger.print(DEBUG, String("hello"));
    // Empty data still makes a complete line: both tags, the space and the CR LF.
    logger.printRawData(WARN, "", 0);
    const std::string id =
        String::valueOf(reinterpret_cast<const void*>(Thread::getCurrentThreadId())).toStdString();
    EXPECT_EQ(logger.getThreadIdBlock().toStdString(), "[T:" + id + "]");
    EXPECT_EQ(bytesOf(block), "[DEBUG] [T:" + id + "] hello\r\n[WARN ] [T:" + id + "] \r\n");
}

TEST(Logger, LinesBelowTheMinimumAreDroppedAndLinesAreFlushed)
{
    HeapBlock<unsigned char> block;
    RecordingStream stream(block);
    Logger logger(&stream, WARN, true, false);
    logger.print(INFO, String("dropped"));
    logger.printRawData(DEBUG, "dropped", 7);
    // A dropped line must leave no trace, neither bytes nor a flush.
    EXPECT_EQ(block.size, 0);
    EXPECT_EQ(stream.flushes, 0);
    logger.print(ERROR, String("kept"));
    EXPECT_EQ(bytesOf(block), "[ERROR] kept\r\n");
    EXPECT_EQ(stream.flushes, 1);
}

TEST(Logger, LineFeedsInTextReachAFileAsCrLf)
{
    PyravinTest::TempFolder folder;
    {
        // The inner scope destroys the stream before the file is read back.
        FileOutputStream stream(File(String(folder / "log.txt")), 16384);
        Logger logger(&stream, DEBUG, false, false);
        logger.print(INFO, String("one\ntwo"));
        logger.printRawData(INFO, "raw\n", 4);
    }
    std::ifstream in(folder / "log.txt", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // print turns the line feed inside its text into CR LF, whereas raw data passes unchanged: the
    // lone "\n" after "raw" stays and the line's own CR LF follows it.
    EXPECT_EQ(content.str(), "one\r\ntwo\r\nraw\n\r\n");
}

TEST(Logger, ConsoleLoggerWritesToStandardOutput)
{
    ConsoleLogger& console = ConsoleLogger::getInstance();
    // The instance is shared by the whole process, so its level is put back at the end for the
    // tests that run later.
    const LogLevel before = console.getMinimumLevel();
    console.setMinimumLevel(INFO);
    testing::internal::CaptureStdout();
    console.print(INFO, String("to the console"));
    console.printRawData(DEBUG, "dropped by default", 18);
    console.setMinimumLevel(DEBUG);
    console.printRawData(DEBUG, "raw", 3);
    ConsoleLogger quiet(ERROR, false);
    quiet.print(WARN, String("dropped"));
    quiet.print(FATAL, String("untagged"));
    // Text still buffered in std::cout would otherwise miss the capture.
    std::cout.flush();
    console.setMinimumLevel(before);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[INFO ] to the console\r\n[DEBUG] raw\r\nuntagged\r\n");
}

TEST(Logger, ConsoleLoggerLevelComesFromTheEnvironment)
{
    struct Case
    {
        std::optional<std::string> variable;
        LogLevel expected;
    };
    // Level names are matched without regard to case. An unset variable, an empty one and an
    // unknown word such as "verbose" all fall back to INFO; std::optional keeps unset apart from
    // empty.
    const Case cases[] = {
        {std::nullopt, INFO},          {std::string(), INFO},          {std::string("debug"), DEBUG},
        {std::string("DEBUG"), DEBUG}, {std::string("warn"), WARN},    {std::string("Error"), ERROR},
        {std::string("fatal"), FATAL}, {std::string("verbose"), INFO},
    };
    for (const Case& c : cases)
    {
        ScopedEnvironmentVariable level("PYRAVIN_LOG_LEVEL", c.variable);
        EXPECT_EQ(ConsoleLogger::getConfiguredMinimumLevel(), c.expected) << c.variable.value_or("(unset)");
        EXPECT_EQ(ConsoleLogger().getMinimumLevel(), c.expected);
    }
}

TEST(LoggerThreadSafety, LinesFromManyThreadsNeverInterleave)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream(block);
    Logger logger(&stream, DEBUG, true, true);
    constexpr int threads = 4;
    constexpr int linesPerThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&logger, t]
            {
                // The logger is captured by reference, so all workers must be joined before it
                // goes out of scope.
                for (int i = 0; i < linesPerThread; ++i)
                    logger.print(INFO, String("thread ") + String(t) + String(" line ") + String(i));
            });
    for (auto& w : workers)
        w.join();

    // Every line whole: tag, thread tag, one thread's text, CR LF.
    const std::string all = bytesOf(block);
    int lines = 0;
    bool whole = true;
    std::size_t p = 0;
    while (p < all.size())
    {
        const std::size_t end = all.find("\r\n", p);
        // Has to stop the test here: npos + 2 wraps round to 1, and the loop would start over
        // without end.
        ASSERT_NE(end, std::string::npos);
        const std::string line = all.substr(p, end - p);
        const std::size_t threadTagEnd = line.find("] thread ");
        // "[INFO ] [T:" is 11 characters long, so another '[' from index 11 on means a second line
        // got in. "] thread " takes 9 characters and the thread number one digit, which puts "
        // line " at offset 10; with more than ten threads this sum no longer holds.
        whole = whole && line.rfind("[INFO ] [T:", 0) == 0 && threadTagEnd != std::string::npos &&
                line.find(" line ", threadTagEnd) == threadTagEnd + 10 &&
                line.find('[', 11) == std::string::npos;
        ++lines;
        p = end + 2;
    }
    EXPECT_TRUE(whole);
    // 4 threads with 200 lines each must give 800, so no line is lost either.
    EXPECT_EQ(lines, threads * linesPerThread);
}

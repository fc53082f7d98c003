/*
 * Exercises the output streams to memory and to files, the file input stream, and a C FILE laid
 * over a block of memory. Text writes convert line ends, while writes with an explicit length pass
 * bytes through. A file save collects its output apart from the target, which changes only on
 * close or destruction, so a failed save must leave the old content and no extra file. Errors are
 * collected in the stream's status, which callers must read after close().
 */
#include "pyravin_core/streams/CFileUtils.h"
#include "pyravin_core/streams/FileInputStream.h"
#include "pyravin_core/streams/FileOutputStream.h"
#include "pyravin_core/streams/MemoryOutputStream.h"

#include "FileContents.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Pyravin;

TEST(Streams, TextWriteTurnsBareLineFeedsIntoCrLf)
{
    struct Case
    {
        std::string text;
        std::string bytes;
    };
    // Only a line feed without a carriage return before it gains one. In "x\r\n\ny" the first line
    // feed is already paired, but the second follows a line feed and becomes "\r\n".
    const Case cases[] = {
        {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"},       {"a\rb", "a\rb"},
        {"plain", "plain"}, {"\n", "\r\n"},       {"x\r\n\ny", "x\r\n\r\ny"}, {"", ""},
    };
    for (const Case& c : cases)
    {
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        EXPECT_TRUE(stream.write(String(c.text)));
        EXPECT_EQ(bytesOf(block), c.bytes) << c.text;
    }
}

TEST(Streams, Utf16TextWrite)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream(block);
    EXPECT_TRUE(stream.write(String("A\n\xc3\xa9\xf0\x9f\x8e\xb8"), true, true));
    // Little-endian with a byte order mark: 2 bytes for the mark, 2 each for A, CR, LF and U+00E9,
    // and 4 for the surrogate pair D83C DFB8 of U+1F3B8, 14 in all. The length is explicit because
    // the text holds zero bytes. The literal is split because "A" would otherwise be read as part
    // of the hex escape.
    const std::string expected("\xff\xfe"
                               "A\0\r\0\n\0\xe9\0\x3c\xd8\xb8\xdf",
                               14);
    EXPECT_EQ(bytesOf(block), expected);
}

TEST(Streams, FormattedAndTypedWrites)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream(block);
    // A wchar_t prints as its number, a char above 127 becomes its two-byte UTF-8 form, negative
    // zero loses its sign, and a fraction gets six decimals.
    stream << true << " " << static_cast<wchar_t>(65) << " " << static_cast<char>(0xE9) << " " << -12 << " "
           << static_cast<uint64_t>(18446744073709551615ull) << " " << 0.0 << " " << -0.0f << " " << 1.5
           << String(" end");
    EXPECT_EQ(bytesOf(block), "true 65 \xc3\xa9 -12 18446744073709551615 0 0 1.500000 end");

    HeapBlock<unsigned char> typed;
    MemoryOutputStream binary(typed);
    binary.write(true);
    binary.write(static_cast<short>(0x0102));
    binary.write(0x01020304);
    binary.write(static_cast<wchar_t>(0x41));
    binary.write(1.0);
    binary.write("abc");
    // Values are stored little-endian: 1 byte for the bool, 2 for the short, 4 for the int, 4 for
    // the wchar_t, 8 for the double and 3 for the characters, with no terminator, which makes 22.
    // The four-byte wchar_t ties this to platforms such as Linux.
    const std::string expected("\x01\x02\x01\x04\x03\x02\x01\x41\0\0\0\0\0\0\0\0\0\xf0\x3f"
                               "abc",
                               22);
    EXPECT_EQ(bytesOf(typed), expected);
}

TEST(Streams, MemoryOutputStreamGrowsToWhatWasWritten)
{
    HeapBlock<unsigned char> block;
    MemoryOutputStream stream(block);
    stream.write("ab", 2);
    stream.write("cd", 2);
    EXPECT_EQ(block.size, 4);
    EXPECT_EQ(bytesOf(block), "abcd");
    // Seeking back overwrites in place: X replaces b, and the block keeps its four bytes. The
    // refused seek below leaves the position at 2, just after X.
    EXPECT_TRUE(stream.setPosition(1));
    stream.write("X", 1);
    EXPECT_EQ(bytesOf(block), "aXcd");
    EXPECT_FALSE(stream.setPosition(-1));
    EXPECT_EQ(stream.getPosition(), 2);
}

TEST(Streams, FileOutputStreamAppendsAndTruncates)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "ten.txt";
    writeFile(path, "0123456789");
    {
        FileOutputStream stream(File(String(path)), 16384);
        EXPECT_TRUE(stream.getStatus().success);
        // An existing file is opened for appending, so the position starts at its length.
        EXPECT_EQ(stream.getPosition(), 10);
        // No close() here: leaving the scope must finish the save.
        stream.write(String("+"));
    }
    EXPECT_EQ(readFile(path), "0123456789+");
    {
        FileOutputStream stream(File(String(path)), 16384);
        const Result r = stream.truncateEntireFileContent();
        EXPECT_TRUE(r.success);
        EXPECT_EQ(stream.getPosition(), 0);
        // Without a length the characters count as text, so the line feed becomes CR LF.
        stream.write("new\ntext");
    }
    EXPECT_EQ(readFile(path), "new\r\ntext");
    EXPECT_EQ(countEntries(folder.path().string()), 1); // no temporary file left behind
}

TEST(Streams, FileOutputStreamBuffersSmallWrites)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "buffered.bin";
    FileOutputStream stream(File(String(path)), 8);
    stream.write("abc", 3);
    EXPECT_TRUE(stream.setPosition(3)); // the current position: nothing is written out
    stream.write("0123456789", 10);     // at least the buffer size: straight through, after "abc"
    stream.flush();
    EXPECT_FALSE(std::filesystem::exists(path)); // the target changes only on close
    stream.close();
    EXPECT_TRUE(stream.getStatus().success);
    EXPECT_EQ(readFile(path), "abc0123456789");
}

TEST(Streams, FailedSaveLeavesTheOldFileAndReportsFailure)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "bank.json";
    writeFile(path, "previous content");

    // A file-size limit makes writes beyond 64 bytes fail with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, since an unprivileged process can raise it again up to the
    // unchanged hard limit. SIGXFSZ is ignored because its default action would end the test
    // process instead of letting the write fail.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool writeSucceeded = true;
    Result status = Result::OK;
    {
        FileOutputStream stream(File(String(path)), 16);
        stream.truncateEntireFileContent();
        writeSucceeded = stream.write(String(std::string(200, 'x')));
        stream.close();
        status = stream.getStatus();
    }
    // Restored before the expectations, so that the limit cannot affect later file writes in this
    // process.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(writeSucceeded);
    EXPECT_FALSE(status.success);
    EXPECT_FALSE(status.message.isNullOrEmpty());
    EXPECT_EQ(readFile(path), "previous content");
    EXPECT_EQ(countEntries(folder.path().string()), 1);
}

TEST(Streams, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "bank.json";
    writeFile(path, "previous content");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);

    // 0: the failure was reported; 1: the save claimed success.
    const int outcome = exitCodeInReadOnlyFolder(folder,
                                                 [&]
                                                 {
                                                     FileOutputStream stream(File(String(path)), 16);
                                                     stream.truncateEntireFileContent();
                                                     stream.write(String("new content"));
                                                     stream.close();
                                                     return stream.getStatus().success ? 1 : 0;
                                                 });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(readFile(path), "previous content");
    EXPECT_EQ(countEntries(folder.path().string()), 1);
}

TEST(Streams, FileOutputStreamInAMissingFolderFails)
{
    PyravinTest::TempFolder folder;
    FileOutputStream stream(File(String(folder / "missing/file.txt")), 16);
    EXPECT_FALSE(stream.getStatus().success);
    // Three bytes fit the buffer of 16, so the write succeeds although the file could not be
    // opened. A true result therefore does not mean that anything was saved.
    EXPECT_TRUE(stream.write("abc", 3)); // buffered
    stream.close();
    EXPECT_FALSE(stream.getStatus().success);
    EXPECT_FALSE(stream.truncate().success);
}

TEST(Streams, FileInputStreamReadsLinesAndWholeContent)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "lines.txt";
    // CR LF, a lone CR and a lone LF each end one line. Were CR LF taken as two ends, the second
    // line read would be empty.
    writeFile(path, std::string("a\r\nb\rc\n", 7));
    FileInputStream in{File(String(path))};
    ASSERT_TRUE(in.getStatus().success);
    EXPECT_EQ(in.getTotalLength(), 7);
    EXPECT_EQ(in.readNextLineAsString().toStdString(), "a");
    EXPECT_EQ(in.readNextLineAsString().toStdString(), "b");
    EXPECT_EQ(in.readNextLineAsString().toStdString(), "c");
    EXPECT_TRUE(in.isExhausted());

    // Input positions are clamped to the file: -5 becomes 0 and 100 becomes 7. The memory output
    // stream refuses a negative position instead.
    EXPECT_TRUE(in.setPosition(-5));
    EXPECT_EQ(in.getPosition(), 0);
    EXPECT_TRUE(in.isEntireStreamAValidString());
    EXPECT_EQ(in.getPosition(), 0);
    EXPECT_EQ(in.readEntireStreamAsString().toStdString(), std::string("a\r\nb\rc\n"));
    EXPECT_TRUE(in.setPosition(100));
    EXPECT_EQ(in.getPosition(), 7);

    writeFile(path, std::string("ab\0cd", 5));
    FileInputStream zero{File(String(path))};
    // Starting at 1 shows that the check covers the stream without moving the caller's position,
    // even when it fails on the zero byte.
    EXPECT_TRUE(zero.setPosition(1));
    EXPECT_FALSE(zero.isEntireStreamAValidString());
    EXPECT_EQ(zero.getPosition(), 1);

    HeapBlock<unsigned char> block;
    FileInputStream chunks{File(String(path))};
    // A chunk size of 2 splits the five bytes unevenly, so the last chunk is short and the block
    // must still end at five.
    EXPECT_TRUE(chunks.readEntireStreamIntoBuffer(block, 2));
    EXPECT_EQ(bytesOf(block), std::string("ab\0cd", 5));
}

TEST(Streams, FileInputStreamOnAMissingFile)
{
    PyravinTest::TempFolder folder;
    FileInputStream in{File(String(folder / "missing"))};
    EXPECT_FALSE(in.getStatus().success);
    char buffer[4];
    EXPECT_EQ(in.read(buffer, 4), 0);
    EXPECT_EQ(in.getTotalLength(), 0);
    EXPECT_TRUE(in.isExhausted());
    HeapBlock<unsigned char> block;
    // Reading a missing file into a block succeeds with no bytes; only getStatus() tells it from
    // an empty file.
    EXPECT_TRUE(in.readEntireStreamIntoBuffer(block, 16));
    EXPECT_EQ(block.size, 0);
}

TEST(Streams, DescriptorZeroIsAValidDescriptor)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "zero.txt";
    writeFile(path, "read through descriptor 0");
    // Keeps standard input so it can be put back once descriptor 0 has been freed for the stream.
    // A stream that took 0 for "not open" would read nothing or leak it.
    const int savedInput = ::dup(0);
    ::close(0);
    std::string content;
    {
        FileInputStream in{File(String(path))}; // takes the lowest free descriptor: 0
        content = in.readEntireStreamAsString().toStdString();
    }
    const int check = ::open("/dev/null", O_RDONLY); // 0 again: the stream closed it
    ::dup2(savedInput, 0);
    ::close(savedInput);
    // If check is 0, dup2 has already closed it by putting standard input back there.
    if (check != 0)
        ::close(check);
    EXPECT_EQ(content, "read through descriptor 0");
    EXPECT_EQ(check, 0);

    const int savedAgain = ::dup(0);
    ::close(0);
    const std::string written = folder / "written.txt";
    {
        FileOutputStream out(File(String(written)), 16);
        out.write("through 0", 9);
    }
    ::dup2(savedAgain, 0);
    ::close(savedAgain);
    EXPECT_EQ(readFile(written), "through 0");
}

TEST(Streams, InMemoryFileReadsWritesAndSeeksWithinTheBlock)
{
    char data[10];
    std::memcpy(data, "0123456789", 10);
    std::FILE* f = CFileUtils::openFileInMemory(data, sizeof(data));
    ASSERT_NE(f, nullptr);

    char got[4] = {};
    EXPECT_EQ(std::fread(got, 1, 3, f), 3u);
    EXPECT_EQ(std::string(got, 3), "012");
    // From position 3 this aims at -7 and is clamped to 0. Going past the end is refused instead,
    // as is a negative target counted from the end, such as 10 - 11 = -1.
    EXPECT_EQ(std::fseek(f, -10, SEEK_CUR), 0);
    EXPECT_EQ(std::ftell(f), 0);
    EXPECT_NE(std::fseek(f, 11, SEEK_SET), 0);
    EXPECT_EQ(std::fseek(f, -5, SEEK_SET), 0);
    EXPECT_EQ(std::ftell(f), 0);
    EXPECT_NE(std::fseek(f, 1, SEEK_END), 0);
    EXPECT_NE(std::fseek(f, -11, SEEK_END), 0);
    EXPECT_EQ(std::fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 10);

    EXPECT_EQ(std::fseek(f, 8, SEEK_SET), 0);
    // Only two bytes remain from position 8, so the write is cut short rather than growing the
    // block. They show in data before fclose, so they are not held in a buffer.
    EXPECT_EQ(std::fwrite("abcde", 1, 5, f), 2u);
    EXPECT_EQ(std::string(data, 10), "01234567ab");
    EXPECT_EQ(std::fclose(f), 0);
    // Closing leaves the block to its owner, here an array on the stack.
    EXPECT_EQ(std::string(data, 10), "01234567ab");
}

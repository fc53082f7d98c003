#include "pyravin_core/zip/ZipFile.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/streams/MemoryOutputStream.h"

#include "FileContents.h"
#include "TempFolder.h"

#include "TextRepeat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
std::string bytes0To255Times4()
{
    std::string r;
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i)
            r += static_cast<char>(i);
    return r;
}

/** The archives written by Python's zipfile and Info-ZIP's zip, made once for all tests. */
class ZipFileTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folder = new PyravinTest::TempFolder;
        const std::string command = "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
                                    "/tests/pyravin_core/services/make_test_archives.py " +
                                    folder->path().string();
        generated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(generated) << "the archive generator failed"; }

    static File archive(const std::string& name) { return File(String(*folder / name)); }

    static void loadIntoBlock(const std::string& name, HeapBlock<unsigned char>& block)
    {
        std::ifstream in(*folder / name, std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        block.reallocate(static_cast<int64_t>(content.size()));
        std::copy(content.begin(), content.end(), block.data);
    }

    static inline PyravinTest::TempFolder* folder = nullptr;
    static inline bool generated = false;
};

struct Expected
{
    std::string name;
    std::string content;
};

void expectEntries(const ZipFile& zip, const std::vector<Expected>& expected, const std::string& label)
{
    ASSERT_EQ(zip.getNumEntries(), static_cast<int>(expected.size())) << label;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const ZipFile::Entry* entry = zip.getEntry(i);
        const Expected& e = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry->name.toStdString(), e.name) << label;
        EXPECT_EQ(entry->index, i) << label;
        EXPECT_EQ(entry->owner, &zip) << label;
        EXPECT_EQ(entry->uncompressedSize, static_cast<int64_t>(e.content.size())) << label << " " << e.name;

        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        const Result r = zip.extractEntryTo(entry->index, stream);
        EXPECT_TRUE(r.success) << label << " " << e.name << ": " << r.message.toStdString();
        EXPECT_EQ(bytesOf(block), e.content) << label << " " << e.name;
    }
}
} // namespace

TEST_F(ZipFileTest, ArchivesFromPythonListAndExtract)
{
    const std::vector<Expected> expected = {
        {"a.txt", "first entry\n"},
        {"folder/b.bin", bytes0To255Times4()},
        {"folder/sub/c.txt", repeat("third entry, deeper\n", 50)},
        {"empty.txt", ""},
    };
    for (const char* name : {"python_stored.zip", "python_deflated.zip"})
    {
        const ZipFile zip(archive(name));
        expectEntries(zip, expected, name);
        EXPECT_EQ(zip.getPath().toStdString(), *folder / name);
    }
    const ZipFile deflated(archive("python_deflated.zip"));
    EXPECT_EQ(deflated.getEntry(1)->method, 8);
    EXPECT_LT(deflated.getEntry(2)->compressedSize, deflated.getEntry(2)->uncompressedSize);
    EXPECT_EQ(ZipFile(archive("python_stored.zip")).getEntry(1)->method, 0);
}

TEST_F(ZipFileTest, ArchivesFromInfoZipWithFoldersListAndExtract)
{
    const std::vector<Expected> expected = {
        {"a.txt", "first entry\n"},
        {"folder/", ""},
        {"folder/b.bin", bytes0To255Times4()},
        {"folder/sub/", ""},
        {"folder/sub/c.txt", repeat("third entry, deeper\n", 50)},
    };
    for (const char* name : {"infozip_stored.zip", "infozip_deflated.zip"})
        expectEntries(ZipFile(archive(name)), expected, name);
}

TEST_F(ZipFileTest, ArchiveInMemory)
{
    HeapBlock<unsigned char> block;
    loadIntoBlock("python_deflated.zip", block);
    const ZipFile zip(block);
    EXPECT_EQ(zip.getPath().toStdString(), "IN_MEMORY_FILE");
    ASSERT_EQ(zip.getNumEntries(), 4);
    HeapBlock<unsigned char> out;
    MemoryOutputStream stream(out);
    EXPECT_TRUE(zip.extractEntryTo(String("folder/sub/c.txt"), stream).success);
    EXPECT_EQ(bytesOf(out), repeat("third entry, deeper\n", 50));
}

TEST_F(ZipFileTest, LookupByName)
{
    const ZipFile zip(archive("python_stored.zip"));
    const OptionalPointer<ZipFile::Entry> found = zip.getEntry(String("folder/b.bin"));
    ASSERT_TRUE(found.isPresent());
    EXPECT_EQ(found->index, 1);
    EXPECT_TRUE(zip.getEntry(String("FOLDER/B.BIN")).isEmpty());
    EXPECT_TRUE(zip.getEntry(String("b.bin")).isEmpty());
    EXPECT_TRUE(zip.getEntry(String::null).isEmpty());

    HeapBlock<unsigned char> block;
    MemoryOutputStream stream(block);
    const Result missing = zip.extractEntryTo(String("FOLDER/B.BIN"), stream);
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.message.toStdString(), "File not found");
    for (int index : {-1, zip.getNumEntries()})
    {
        const Result r = zip.extractEntryTo(index, stream);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.message.toStdString(), "KO");
    }
    EXPECT_EQ(block.size, 0);
}

TEST_F(ZipFileTest, DamagedEntryFailsAndWritesNothing)
{
    // Python's stored entry with changed data; Info-ZIP's deflated entry with a changed checksum.
    for (const char* name : {"bad_crc.zip", "infozip_bad_crc.zip"})
    {
        const ZipFile zip(archive(name));
        ASSERT_EQ(zip.getNumEntries(), 2) << name;
        HeapBlock<unsigned char> good, bad;
        MemoryOutputStream goodStream(good), badStream(bad);
        EXPECT_TRUE(zip.extractEntryTo(String("good.txt"), goodStream).success) << name;
        EXPECT_EQ(bytesOf(good), "intact") << name;
        const Result r = zip.extractEntryTo(String("bad.txt"), badStream);
        EXPECT_FALSE(r.success) << name;
        EXPECT_EQ(r.message.toStdString(), "KO") << name;
        EXPECT_EQ(bad.size, 0) << name;
    }
}

TEST_F(ZipFileTest, BombsFailCleanly)
{
    struct Case
    {
        const char* archive;
        int64_t maximumEntrySize;
        const char* message;
    };
    const Case cases[] = {
        // 64 MiB of zeros in 64 KiB, above a 16 MiB limit, from zipfile and from Info-ZIP.
        {"bomb.zip", int64_t(16) << 20, "Entry too large"},
        {"infozip_bomb.zip", int64_t(16) << 20, "Entry too large"},
        // The same data under a central directory that declares 1000 bytes: inflating stops there.
        {"lying_bomb.zip", ZipFile::defaultMaximumEntrySize, "KO"},
        // A few bytes that claim almost 4 GiB: refused before anything is allocated.
        {"huge_claim.zip", ZipFile::defaultMaximumEntrySize, "Entry too large"},
    };
    for (const Case& c : cases)
    {
        ZipFile zip(archive(c.archive));
        ASSERT_EQ(zip.getNumEntries(), 1) << c.archive;
        zip.setMaximumEntrySize(c.maximumEntrySize);
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        const Result r = zip.extractEntryTo(0, stream);
        EXPECT_FALSE(r.success) << c.archive;
        EXPECT_EQ(r.message.toStdString(), c.message) << c.archive;
        EXPECT_EQ(block.size, 0) << c.archive;
    }

    for (const char* name : {"bomb.zip", "infozip_bomb.zip"})
    {
        ZipFile withinLimit(archive(name));
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        EXPECT_TRUE(withinLimit.extractEntryTo(0, stream).success) << name;
        EXPECT_EQ(block.size, int64_t(64) << 20) << name;
    }
}

TEST_F(ZipFileTest, EntriesWhoseNamesLeaveTheirFolderAreRefused)
{
    const ZipFile zip(archive("escaping.zip"));
    struct Case
    {
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {"../evil.txt", false},
        {"/etc/abs.txt", false},
        {"ok/../../up.txt", false},
        {"~/home.txt", false},
        {"..\\win.txt", true},
        {"C:/drive.txt", true},
        {"fine/name..with..dots.txt", true},
    };
    ASSERT_EQ(zip.getNumEntries(), 7);
    for (const Case& c : cases)
    {
        ASSERT_TRUE(zip.getEntry(String(c.name)).isPresent()) << c.name;
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        const Result r = zip.extractEntryTo(String(c.name), stream);
        EXPECT_EQ(r.success, c.accepted) << c.name;
        EXPECT_EQ(block.size, c.accepted ? 1 : 0) << c.name;
    }
}

TEST_F(ZipFileTest, Zip64EndRecordsGiveTheFullEntryCount)
{
    const std::string command = "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
                                "/tests/pyravin_core/services/make_test_archives.py " +
                                folder->path().string() + " many";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const ZipFile many(archive("many.zip"));
    ASSERT_EQ(many.getNumEntries(), 70000);
    for (const int i : {0, 65534, 65535, 69999})
    {
        char name[16];
        std::snprintf(name, sizeof(name), "e%05d", i);
        EXPECT_EQ(many.getEntry(i)->name.toStdString(), name);
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        EXPECT_TRUE(many.extractEntryTo(String(name), stream).success) << name;
        EXPECT_EQ(bytesOf(block), std::to_string(i));
    }

    // A classic end record alone counts at most 65,535 entries; an archive it does not cover whole, or whose
    // Zip64 records cannot be read, is refused instead of listed in part.
    for (const char* name : {"many_without_zip64.zip", "many_bad_locator.zip"})
        EXPECT_EQ(ZipFile(archive(name)).getNumEntries(), 0) << name;
}

TEST_F(ZipFileTest, WhatIsNotAnArchiveIsEmpty)
{
    HeapBlock<unsigned char> notAnArchive;
    loadIntoBlock("not_a_zip.bin", notAnArchive);
    HeapBlock<unsigned char> emptyBlock;
    const ZipFile fromBlock(notAnArchive);
    const ZipFile fromEmptyBlock(emptyBlock);
    const ZipFile fromFile(archive("not_a_zip.bin"));
    const ZipFile missing(archive("missing.zip"));
    for (const ZipFile* zip : {&fromBlock, &fromEmptyBlock, &fromFile, &missing})
    {
        EXPECT_EQ(zip->getNumEntries(), 0);
        EXPECT_TRUE(zip->getEntry(String("a.txt")).isEmpty());
        HeapBlock<unsigned char> block;
        MemoryOutputStream stream(block);
        EXPECT_EQ(zip->extractEntryTo(0, stream).message.toStdString(), "KO");
        EXPECT_EQ(zip->extractEntryTo(String("a.txt"), stream).message.toStdString(), "File not found");
    }
}

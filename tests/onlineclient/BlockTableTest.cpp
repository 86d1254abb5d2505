/*
 * Checks the three parts that move a file in blocks of 65536 bytes: the table of block states, the
 * file that is read or written by block, and the payload that carries text and data together. A
 * block starts pending, is taken when it is handed out or read, and is done once it is written or
 * marked so. CBlockArrayFile keeps such a table and uses it to choose the next block, so the table
 * has to match the file's block count. The payload tests cover writing and parsing separately.
 */
#include "onlineclient/CBlockArrayFile.h"
#include "onlineclient/CBlockStatusTable.h"
#include "onlineclient/TransferPayload.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// One block per listed state, in order: 1 is done, 0 is pending and -1 is taken.
CBlockStatusTable TableOf(std::initializer_list<std::int32_t> states)
{
    CBlockStatusTable table(static_cast<std::uint32_t>(states.size()));
    std::uint32_t i = 0;
    for (std::int32_t state : states)
        table.SetState(i++, state);
    return table;
}

TEST(BlockStatusTable, StatesCountsAndGuards)
{
    CBlockStatusTable table;
    EXPECT_FALSE(table.Reset(0));
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_TRUE(table.Reset(3));
    EXPECT_TRUE(table.IsPending(2));
    table.SetDone(3); // the count itself: nothing changes
    EXPECT_EQ(table.CountDone(), 0u);
    EXPECT_FALSE(table.IsDone(3));
    EXPECT_EQ(TableOf({1, -1, 1, 0}).CountDone(), 2u);
    // A copy has its own states; marking a block in it must not show in the original.
    CBlockStatusTable copy = table;
    copy.SetDone(0);
    EXPECT_FALSE(table.IsDone(0));
}

// A taken block was handed out but never confirmed, so after a restart it has to be sent again.
// That is ensured on both sides: -1 is written as 0, and a stored -1 is read as pending.
TEST(BlockStatusTable, SavedFormWritesTakenAsPending)
{
    const std::vector<std::uint8_t> bytes = TableOf({1, -1, 0}).ToBytes();
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(CBlockStatusTable().ToBytes().empty());

    CBlockStatusTable read;
    // Each block takes four bytes, low byte first. Seven bytes hold one whole block and the three
    // left over are ignored; three bytes alone hold none, which fails and empties the table.
    const std::uint8_t seven[7] = {1, 0, 0, 0, 0xff, 0xff, 0xff};
    EXPECT_TRUE(read.FromBytes(seven, 7));
    EXPECT_EQ(read.GetCount(), 1u);
    EXPECT_TRUE(read.IsDone(0));
    const std::uint8_t taken[4] = {0xff, 0xff, 0xff, 0xff};
    EXPECT_TRUE(read.FromBytes(taken, 4));
    EXPECT_TRUE(read.IsPending(0));
    EXPECT_FALSE(read.FromBytes(seven, 3));
    EXPECT_EQ(read.GetCount(), 0u);
}

TEST(TransferPayload, SerialisesHeaderTextAndData)
{
    COTMOutputPayload out;
    out.SetText(u"abc");
    out.SetData("\x01\x02\x03\x04", 4);
    CBinaryBlock bytes;
    out.Serialize(bytes);
    // doff is the length of the text, which is where the data begins after the header line, and dl
    // is the length of the data. The total is 13 + 3 + 4 = 20 bytes.
    EXPECT_EQ(std::string(bytes.Bytes().begin(), bytes.Bytes().end()), std::string("doff=3&dl=4\r\nabc\x01\x02\x03\x04"));
    EXPECT_EQ(bytes.GetLength(), 20u);

    COTMOutputPayload textOnly;
    textOnly.SetText(u"abc");
    // The same buffer is used again, so Serialize has to replace its contents and not append to
    // them. Without data the lengths are left out as well.
    textOnly.Serialize(bytes);
    EXPECT_EQ(std::string(bytes.Bytes().begin(), bytes.Bytes().end()), "\r\nabc");
}

// The header's names are matched in any letter case and order, with unknown names and outer spaces
// skipped. If one length does not fit, text and data both stay empty, even where the text alone
// would have fitted.
TEST(TransferPayload, ParsesHeadersAndRefusesWhatDoesNotFit)
{
    struct Case {
        std::string bytes;
        const char16_t* text;
        std::string data;
    };
    // The lengths come from outside and must not wrap when checked: 18446744073709551615 is the
    // largest 64-bit number, and adding the data length 2 to it would give 1, which seems to fit.
    // The explicit sizes 20 and 28 are byte counts.
    const Case cases[] = {
        {std::string("doff=3&dl=4\r\nabc\x01\x02\x03\x04", 20), u"abc", "\x01\x02\x03\x04"},
        {std::string("  DL=4&x=9&DOFF=3  \r\nabc\x01\x02\x03\x04\0\0\0", 28), u"abc", "\x01\x02\x03\x04"},
        {"\r\nabc", u"", ""},               // no lengths: no text
        {"doff=3abc", u"", ""},             // no line end
        {"doff=9&dl=0\r\nabc", u"", ""},    // text past the bytes
        {"doff=1&dl=99\r\nabc", u"", ""},   // data past the bytes
        {"doff=-1&dl=0\r\nabc", u"", ""},   // a negative length reads as none
        {"doff=18446744073709551615&dl=2\r\nab", u"", ""},
        {"=3&doff\r\nabc", u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        COTMInputPayload in(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(in.GetText(), CString(c.text));
        EXPECT_EQ(std::string(in.GetData().Bytes().begin(), in.GetData().Bytes().end()), c.data);
    }
}

class BlockArrayFileTest : public ::testing::Test {
protected:
    // i * 7 repeats after 256 bytes and would make all blocks alike; adding the block number makes
    // them differ. The path is the same for each call, so a new file replaces the one before.
    CString MakeFile(std::size_t size)
    {
        const auto path = orquil::test::TestHome() / "package.bin";
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 65536);
        orquil::test::WriteFile(path, bytes);
        return CString::FromUtf8(path.string());
    }
};

TEST_F(BlockArrayFileTest, GeometryFollowsTheFileSize)
{
    struct Case {
        std::size_t size;
        std::uint32_t blocks;
        std::uint32_t last;
    };
    for (const Case& c : {Case{65536, 1, 65536}, Case{65537, 2, 1}, Case{0, 0, 0}, Case{70000, 2, 4464}}) {
        SCOPED_TRACE(c.size);
        CBlockArrayFile file;
        ASSERT_TRUE(file.Open(MakeFile(c.size), CBlockArrayFile::kReading, nullptr, 0));
        EXPECT_EQ(file.GetBlockCount(), c.blocks);
        // An empty file has no last block, and 0 - 1 would wrap to the largest unsigned index.
        if (c.blocks) {
            EXPECT_EQ(file.GetBlockSize(c.blocks - 1), c.last);
        }
        EXPECT_EQ(file.GetBlockSize(c.blocks), 0u);
        EXPECT_EQ(file.GetFileLength(), c.size);
    }
}

TEST_F(BlockArrayFileTest, PendingBlocksComeOnceAndAStaleTableIsReset)
{
    const CString path = MakeFile(4 * 65536);
    CBlockStatusTable table(4);
    table.SetDone(1);
    table.SetDone(3);
    CBlockArrayFile file;
    ASSERT_TRUE(file.Open(path, CBlockArrayFile::kReading, &table, 0));
    // A file that is already open refuses a second Open until Close is called.
    EXPECT_FALSE(file.Open(path, CBlockArrayFile::kReading, nullptr, 0));
    // Blocks 1 and 3 are done in the given table, so 0 and 2 are handed out, then -1 says that
    // nothing is left.
    EXPECT_EQ(file.NextPendingBlock(), 0);
    EXPECT_EQ(file.NextPendingBlock(), 2);
    EXPECT_EQ(file.NextPendingBlock(), -1);
    EXPECT_EQ(file.GetCursor(), -1);
    file.Close();

    // A table of another file's geometry would skip blocks this one never sent.
    CBlockStatusTable stale(10);
    for (std::uint32_t i = 0; i < 10; ++i)
        stale.SetDone(i);
    ASSERT_TRUE(file.Open(path, CBlockArrayFile::kReading, &stale, 0));
    EXPECT_EQ(file.GetBlockTable().GetCount(), 4u);
    EXPECT_EQ(file.NextPendingBlock(), 0);
}

TEST_F(BlockArrayFileTest, ReadsAndWritesWholeBlocks)
{
    const CString source = MakeFile(70000);
    CBlockArrayFile reader;
    ASSERT_TRUE(reader.Open(source, CBlockArrayFile::kReading, nullptr, 0));
    std::vector<std::uint8_t> block(65536);
    // 70000 bytes make one full block and a last one of 70000 - 65536 = 4464 bytes. Reading it
    // marks it as taken, not done.
    EXPECT_EQ(reader.ReadBlock(1, block.data(), 4464), 4464u);
    EXPECT_EQ(reader.GetBlockTable().GetState(1), CBlockStatusTable::kTaken);
    EXPECT_FALSE(reader.WriteBlock(1, block.data(), 4464));
    EXPECT_EQ(reader.ReadBlock(2, block.data(), 10), 0u);

    const CString target = CString::FromUtf8((orquil::test::TestHome() / "cache.bin").string());
    CBlockArrayFile writer;
    // A file opened for writing may not exist yet, so its final size is passed in and sets the
    // number of blocks.
    ASSERT_TRUE(writer.Open(target, CBlockArrayFile::kWriting, nullptr, 70000));
    EXPECT_EQ(writer.ReadBlock(0, block.data(), 10), 0u);
    EXPECT_FALSE(writer.WriteBlock(1, block.data(), 100)); // short: would leave a hole
    EXPECT_FALSE(writer.GetBlockTable().IsDone(1));
    EXPECT_TRUE(writer.WriteBlock(1, block.data(), 4464));
    EXPECT_TRUE(writer.GetBlockTable().IsDone(1));
    // A second writer of the same file is kept out.
    CBlockArrayFile other;
    // These attempts depend on writer still being open, so it must not be closed or go out of
    // scope before them.
    EXPECT_FALSE(other.Open(target, CBlockArrayFile::kWriting, nullptr, 0));
    EXPECT_FALSE(other.Open(target, CBlockArrayFile::kReading, nullptr, 0));
    EXPECT_FALSE(other.Open(target, 3, nullptr, 0));
}

} // namespace

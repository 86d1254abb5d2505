#include "imaging/SwapFile.h"
#include "platform/base/Text.h"
#include "tests/imaging/ImagingTestSupport.h"
#include "tests/support/TestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using orquil::test::FillRandom;
using orquil::test::ImagingTest;

class SwapFileTest : public ImagingTest {
protected:
    // Gives the path in the UTF-16 form the swap functions take; FsPath names the same file for
    // direct access from the test.
    std::u16string PathOf(const char* name) const { return orquil::text::Utf8ToUtf16((m_dir.path() / name).string()); }
    fs::path FsPath(const char* name) const { return m_dir.path() / name; }
    // Puts a zero byte after each character, which is little-endian UTF-16 for ASCII input only.
    // "5;" becomes the four bytes '5', 0, ';', 0.
    static std::string Utf16(const std::string& ascii)
    {
        std::string out;
        for (char c : ascii) {
            out.push_back(c);
            out.push_back('\0');
        }
        return out;
    }

    orquil::test::ScopedTempDir m_dir;
};

TEST_F(SwapFileTest, HeaderAndRoundTripAtEveryWrittenDepth)
{
    CDIBPtr rgb = Factory().GetDIB(640, 480, 24);
    FillRandom(rgb, 1);
    const auto path = PathOf("1.zel");
    ASSERT_TRUE(WriteDIBToDisk(rgb, path.c_str()));
    const std::string bytes = orquil::test::ReadFile(FsPath("1.zel"));
    // The header has 16 characters and so 32 bytes; a row of 640 pixels takes 1920 bytes and needs
    // no padding.
    ASSERT_EQ(bytes.size(), 32u + 480u * 1920u);
    EXPECT_EQ(bytes.substr(0, 32), Utf16("640;480;24;1920;"));

    for (int bits : {8, 24, 64}) {
        CDIBPtr dib = bits == 8 ? Factory().GetGreyDIB(33, 17) : Factory().GetDIB(33, 17, bits);
        FillRandom(dib, static_cast<unsigned>(bits));
        ASSERT_TRUE(WriteDIBToDisk(dib, path.c_str())) << bits;
        const std::string before = orquil::test::ReadFile(FsPath("1.zel"));
        CDIBPtr back = GetDIBFromDisk(path.c_str(), 0);
        ASSERT_TRUE(back) << bits;
        EXPECT_TRUE(Factory().IsRegistered(back.Get()));
        EXPECT_EQ(back->GetBitCount(), bits);
        EXPECT_EQ(back->GetPixelFormat(), dib->GetPixelFormat());
        for (int row = 0; row < 17; ++row)
            EXPECT_EQ(0, std::memcmp(back->GetScanLine(row), dib->GetScanLine(row), dib->GetStride())) << bits;
        // Loading must leave the file unchanged on disk.
        EXPECT_EQ(orquil::test::ReadFile(FsPath("1.zel")), before);
    }
}

TEST_F(SwapFileTest, RowBlocksWriteTheirStrideAndReadBackContiguous)
{
    Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
    CDIBPtr blocks = Factory().GetDIB(5, 3, 64); // stride 40, rounded to 48 in row blocks
    // Switched off before reading, so the layout of the loaded DIBs depends on the second argument
    // of GetDIBFromDisk and not on a setting left over from here.
    Factory().SetRowBlocksAllowed(0);
    ASSERT_TRUE(blocks && blocks->HasRowBlocks());
    FillRandom(blocks, 3);
    const auto path = PathOf("BrushMask.zel");
    ASSERT_TRUE(WriteDIBToDisk(blocks, path.c_str()));
    EXPECT_EQ(orquil::test::ReadFile(FsPath("BrushMask.zel")).substr(0, 20), Utf16("5;3;64;48;"));
    CDIBPtr back = GetDIBFromDisk(path.c_str(), 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->IsContiguous());
    // Only the 40 pixel bytes are compared, as the contiguous copy need not keep the padded stride
    // of 48.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(0, std::memcmp(back->GetScanLine(row), blocks->GetScanLine(row), 40));
    // An argument of 1 asks for row blocks even though the factory setting is now 0.
    CDIBPtr forced = GetDIBFromDisk(path.c_str(), 1);
    ASSERT_TRUE(forced);
    EXPECT_TRUE(forced->HasRowBlocks());
}

// Buffers of some megabytes, their rows at many offsets against the file's cache lines, go out in
// several pieces; every row must land at its place and read back whole.
TEST_F(SwapFileTest, LargeBuffersWriteEveryRowInPlace)
{
    struct Case {
        int width;
        int height;
        int bits;
        bool rowBlocks;
    };
    const auto path = PathOf("large.zel");
    for (const Case& c : {Case{1100, 300, 64, false}, Case{1100, 1000, 64, true}, Case{1234, 567, 24, false},
                          Case{2049, 700, 8, false}}) {
        if (c.rowBlocks)
            Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
        CDIBPtr dib =
            c.bits == 8 ? Factory().GetGreyDIB(c.width, c.height) : Factory().GetDIB(c.width, c.height, c.bits);
        Factory().SetRowBlocksAllowed(0);
        ASSERT_TRUE(dib) << c.width;
        ASSERT_EQ(dib->HasRowBlocks(), c.rowBlocks) << c.width;
        FillRandom(dib, static_cast<unsigned>(c.width));
        ASSERT_TRUE(WriteDIBToDisk(dib, path.c_str())) << c.width;

        const std::size_t stride = dib->GetStride();
        // The header length varies with the numbers, and the rows start right behind it. For 1234
        // x 567 at 24 bits it is "1234;567;24;3704;", 34 bytes, so row 1 begins at 34 + 3704 =
        // 3738.
        const std::string header = Utf16(std::to_string(c.width) + ";" + std::to_string(c.height) + ";" +
                                         std::to_string(c.bits) + ";" + std::to_string(stride) + ";");
        const std::string bytes = orquil::test::ReadFile(FsPath("large.zel"));
        ASSERT_EQ(bytes.size(), header.size() + stride * static_cast<std::size_t>(c.height)) << c.width;
        EXPECT_EQ(bytes.substr(0, header.size()), header) << c.width;
        // Bad rows are counted, so that a misplaced block gives one failure with a total instead
        // of hundreds of messages.
        int wrongRows = 0;
        for (int row = 0; row < c.height; ++row)
            wrongRows += std::memcmp(bytes.data() + header.size() + stride * static_cast<std::size_t>(row),
                                     dib->GetScanLine(row), stride) != 0;
        EXPECT_EQ(wrongRows, 0) << c.width;

        CDIBPtr back = GetDIBFromDisk(path.c_str(), 0);
        ASSERT_TRUE(back) << c.width;
        // Leaves out padding, since the loaded DIB may have another stride: 1234 pixels at 24 bits
        // use 3702 bytes of a 3704-byte row.
        const std::size_t rowBytes = (static_cast<std::size_t>(c.width) * c.bits + 7) / 8;
        wrongRows = 0;
        for (int row = 0; row < c.height; ++row)
            wrongRows += std::memcmp(back->GetScanLine(row), dib->GetScanLine(row), rowBytes) != 0;
        EXPECT_EQ(wrongRows, 0) << c.width;
    }
}

TEST_F(SwapFileTest, UnsupportedFormatsAreNotWrittenAndOldFilesGo)
{
    const auto path = PathOf("2.zel");
    const auto palette = orquil::test::ColourPalette(256);
    for (CDIBPtr dib : {Factory().GetDIB(4, 4, 16, 0, nullptr, nullptr, true),
                        Factory().GetDIB(4, 4, 8, 256, palette.data()), Factory().GetDIB(4, 4, 32)}) {
        // An old file is planted first: a refused write must also remove it, or a later read would
        // return stale pixels.
        orquil::test::WriteFile(FsPath("2.zel"), "old");
        EXPECT_FALSE(WriteDIBToDisk(dib, path.c_str()));
        EXPECT_FALSE(fs::exists(FsPath("2.zel")));
    }
}

TEST_F(SwapFileTest, DamagedFilesGiveNullAndTheLowMemoryFlag)
{
    const std::string pixels24(2 * 8, '\x7f'); // 2 x 2 24-bit: stride 8
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each entry departs from a loadable file in its own way. The depth-32 one has the right size,
    // 10 rows of 40 bytes, so only its depth can be the reason; the truncated one has 15 of 16
    // pixel bytes, and a stride of 4 cannot hold the 6 bytes of two pixels.
    const std::vector<Case> cases = {
        {"depth 32", Utf16("10;10;32;40;") + std::string(400, '\0')},
        {"truncated pixels", Utf16("2;2;24;8;") + pixels24.substr(0, 15)},
        {"longer than announced", Utf16("2;2;24;8;") + pixels24 + "x"},
        {"stride below a row", Utf16("2;2;24;4;") + std::string(8, '\0')},
        {"header cut short", Utf16("2;2;24")},
        {"no digits", Utf16("a;2;24;8;") + pixels24},
        {"empty", ""},
        {"huge", Utf16("4294967295;4294967295;24;4294967295;") + pixels24},
        {"zero size", Utf16("0;0;24;0;")},
    };
    const auto path = PathOf("3.zel");
    for (const Case& c : cases) {
        orquil::test::WriteFile(FsPath("3.zel"), c.bytes);
        // Cleared on each pass, so every case has to raise the flag itself.
        Factory().ClearLowMemory();
        EXPECT_FALSE(GetDIBFromDisk(path.c_str(), 0)) << c.what;
        EXPECT_TRUE(Factory().IsLowMemory()) << c.what;
        // The same damage makes ReadDIBFromDisk throw where GetDIBFromDisk returns null. The
        // delete frees the DIB should the call return one after all.
        EXPECT_THROW(delete ReadDIBFromDisk(path.c_str(), 0), std::exception) << c.what;
    }
    // The undamaged counterpart loads, which shows that the failures above come from the damage
    // and not from the common header or pixels.
    orquil::test::WriteFile(FsPath("3.zel"), Utf16("2;2;24;8;") + pixels24);
    EXPECT_TRUE(GetDIBFromDisk(path.c_str(), 0));
    EXPECT_FALSE(GetDIBFromDisk(PathOf("missing.zel").c_str(), 0));
    EXPECT_FALSE(GetDIBFromDisk(u"", 0));
}

TEST_F(SwapFileTest, EightBitFilesReadBackWithTheGreyTable)
{
    CDIBPtr grey = Factory().GetGreyDIB(3, 3);
    const auto path = PathOf("4.zel");
    ASSERT_TRUE(WriteDIBToDisk(grey, path.c_str()));
    CDIBPtr back = GetDIBFromDisk(path.c_str(), 0);
    ASSERT_TRUE(back);
    // The file stores no palette, so the reader has to supply the grey table, in which entry 200
    // has the value 200.
    EXPECT_EQ(back->GetNumColors(), 256);
    EXPECT_EQ(back->GetPalette()[200].rgbGreen, 200);
}

TEST_F(SwapFileTest, SmallHeaderAndAFullDiskLeaveNoHalfFile)
{
    CDIBPtr small = Factory().GetDIB(3, 2, 24);
    FillRandom(small, 3);
    const auto path = PathOf("small.zel");
    ASSERT_TRUE(WriteDIBToDisk(small, path.c_str()));
    const std::string bytes = orquil::test::ReadFile(FsPath("small.zel"));
    // Three pixels take 9 bytes, padded to a stride of 12; the ten header characters take 20.
    ASSERT_EQ(bytes.size(), 20u + 2u * 12u);
    EXPECT_EQ(bytes.substr(0, 20), Utf16("3;2;24;12;"));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 20, small->GetScanLine(0), 12));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 32, small->GetScanLine(1), 12));

    // The file may grow to 4 kB only: the write stops part way and the file goes.
    CDIBPtr large = Factory().GetDIB(200, 200, 24);
    const auto limited = PathOf("limited.zel");
    // The size limit applies to a whole process, so it is set in a child and the test process
    // keeps its own limits.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process. When it is ignored, the write past the limit
        // returns an error, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = WriteDIBToDisk(large, limited.c_str());
        // _exit skips the destructors and exit handlers inherited from the parent, so the child
        // does not clean up the fixture's directory. Status 0 means that the write reported
        // failure, as it should for 120000 pixel bytes against a limit of 4096.
        _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Rules out death by a signal, for which WEXITSTATUS has no meaning.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a short write counts as failure";
    EXPECT_FALSE(fs::exists(FsPath("limited.zel")));
}

} // namespace

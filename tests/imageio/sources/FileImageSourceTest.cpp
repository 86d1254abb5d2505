/*
 * Exercises a file-backed image source from open to close: which bytes a window exposes, what a
 * failed open leaves behind, and how reading, mapping and a shrunken view look to the caller.
 * Several tests write a file whose bytes follow from their offsets, open it through a path or a
 * caller's descriptor, and compare the data and sizes with that pattern. Data and sizes count
 * between a successful Open and the next Close; after a failed Open or a Close the tests expect a
 * null pointer and zero sizes. The largest files are sparse, and their tests skip where the
 * temporary folder cannot hold them.
 */
#include "imageio/FileImageSource.h"

#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using orquil::test::ScopedTempDir;

namespace {

// The tests pass c_str() of the returned temporary, which dies when the source's constructor call
// ends, so a source cannot count on that pointer in a later Open.
std::u16string U(const fs::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Byte i of the sample file, a pattern that shows which offset a pointer addresses.
char PatternByte(std::size_t i)
{
    // 251 is prime and so out of step with pages: offset 1 gives 1, offset 4097 gives 81, and data
    // that starts a page off is noticed. Values above 127 turn negative where char is signed,
    // which is why the tests cast the source's bytes to char before they compare.
    return static_cast<char>(i % 251);
}

// The file name is fixed, so tests that loop over sizes take a new folder for each round.
fs::path WritePatternFile(const fs::path& folder, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(i);
    const fs::path path = folder / "pattern.bin";
    orquil::test::WriteFile(path, bytes);
    return path;
}

// One requested window and its outcome. A length of 0 asks for everything from offset to the end
// of the file, and totalSize is 0 where the open has to fail.
struct WindowCase {
    std::uint64_t offset;
    std::uint64_t length;
    bool opens;
    std::uint64_t totalSize;
};

class FileWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(FileWindowTest, MapsTheWindowOfTheFile)
{
    const WindowCase& c = GetParam();
    ScopedTempDir dir;
    const fs::path path = WritePatternFile(dir.path(), 10000);
    FileImageSource source(U(path).c_str(), c.offset, c.length);
    ASSERT_EQ(source.Open(), c.opens);
    // A refused window has no bytes to look at, so the reads further down must not be reached.
    if (!c.opens) {
        EXPECT_EQ(source.GetData(), nullptr);
        EXPECT_EQ(source.GetTotalSize(), 0u);
        return;
    }
    EXPECT_EQ(source.GetTotalSize(), c.totalSize);
    EXPECT_EQ(source.GetAvailableSize(), c.totalSize);
    ASSERT_NE(source.GetData(), nullptr);
    // The first and last byte pin down both ends of the window: for {4097, 3} they must be the
    // file's bytes 4097 and 4099, which are 81 and 83.
    EXPECT_EQ(static_cast<char>(source.GetData()[0]), PatternByte(c.offset));
    EXPECT_EQ(static_cast<char>(source.GetData()[c.totalSize - 1]), PatternByte(c.offset + c.totalSize - 1));
}

// The edges come in pairs: {9999, 0} leaves the last byte while {10000, 0} leaves none, and {1000,
// 9001} asks for one byte more than the 9000 that remain.
INSTANTIATE_TEST_SUITE_P(Windows, FileWindowTest,
                         testing::Values(WindowCase{0, 0, true, 10000}, WindowCase{1000, 500, true, 500},
                                         WindowCase{1000, 0, true, 9000}, WindowCase{0, 10000, true, 10000},
                                         WindowCase{9999, 0, true, 1}, WindowCase{4097, 3, true, 3},
                                         // Nothing at or past the end; a short window is not stretched.
                                         WindowCase{10000, 0, false, 0}, WindowCase{20000, 5, false, 0},
                                         WindowCase{1000, 9001, false, 0}));

TEST(FileImageSourceTest, SmallFilesReadAndLargeFilesMappedGiveTheSameBytes)
{
    // Small files are read into memory, larger ones mapped: every byte is where it was either way.
    constexpr std::size_t kLimit = 256 * 1024;
    // kLimit is the test's own number and is not taken from the source. If the source's threshold
    // moves, this one has to follow, or the sizes on both sides of it may be served the same way.
    for (const std::size_t size : {std::size_t{1}, kLimit, kLimit + 1, kLimit + 5000}) {
        // mmap accepts only offsets that are multiples of the page size, which 4097 is not, so for
        // a mapped file the data pointer has to lie inside the mapping and not at its start.
        for (const std::uint64_t offset : {std::uint64_t{0}, std::uint64_t{4097}}) {
            // This skips size 1 with offset 4097, where no byte is left and the open would fail.
            if (offset >= size)
                continue;
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(offset));
            ScopedTempDir dir;
            const fs::path path = WritePatternFile(dir.path(), size);
            FileImageSource source(U(path).c_str(), offset, 0);
            // The second round opens the same object again, so anything the first Close left
            // behind would show.
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(source.Open());
                ASSERT_EQ(source.GetTotalSize(), size - offset);
                const std::uint8_t* data = source.GetData();
                ASSERT_NE(data, nullptr);
                // Differences are counted and checked once, so a wrong offset gives one failure
                // and not a quarter of a million.
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < size - offset; ++i)
                    wrong += static_cast<char>(data[i]) != PatternByte(offset + i) ? 1 : 0;
                EXPECT_EQ(wrong, 0u);
                source.Close();
                EXPECT_EQ(source.GetData(), nullptr);
                EXPECT_EQ(source.GetTotalSize(), 0u);
            }
        }
    }
}

TEST(FileImageSourceTest, ByteOrderFromTheFirstTwoBytes)
{
    struct Case {
        std::string start;
        bool littleEndian;
    };
    // Of these starts only MM means big-endian; a lone M and MI do not. The first two contain a
    // zero byte and therefore state their length of 4, as a string built from the bare literal
    // would end at that zero.
    const Case cases[] = {{std::string("MM\0*", 4), false},
                          {std::string("II*\0", 4), true},
                          {"\xFF\xD8\xFF", true},
                          {"M", true},
                          {"MI", true}};
    ScopedTempDir dir;
    for (const Case& c : cases) {
        // The same file is rewritten in each round. The source of the round before is gone by
        // then, because it lives inside the loop.
        const fs::path path = dir.path() / "start.bin";
        orquil::test::WriteFile(path, c.start);
        FileImageSource source(U(path).c_str());
        ASSERT_TRUE(source.Open()) << c.start;
        EXPECT_EQ(source.IsLittleEndian(), c.littleEndian) << c.start;
    }
}

TEST(FileImageSourceTest, WhatCannotBeMappedFailsAndHoldsNothing)
{
    ScopedTempDir dir;
    const fs::path empty = dir.path() / "empty.jpg";
    orquil::test::WriteFile(empty, "");
    const fs::path fifo = dir.path() / "pipe.jpg";
    // A plain open of a pipe for reading waits until a writer comes, and none comes here, so a
    // source that opened it that way would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    // The empty file belongs here because mmap refuses a length of 0 and there is no byte to point
    // to.
    for (const fs::path& path : {empty, dir.path() / "missing.jpg", dir.path(), fifo}) {
        FileImageSource source(U(path).c_str());
        EXPECT_FALSE(source.Open()) << path;
        EXPECT_EQ(source.GetData(), nullptr);
        EXPECT_EQ(source.GetTotalSize(), 0u);
    }
    // A null path makes a source without a name: it cannot open, but GetName still answers with an
    // empty string.
    FileImageSource unnamed(nullptr);
    EXPECT_FALSE(unnamed.Open());
    // 7 is neither answer, so the 0 expected below proves that GetName wrote the flag.
    BOOL notAFile = 7;
    EXPECT_EQ(std::u16string(unnamed.GetName(&notAFile)), u"");
    EXPECT_EQ(notAFile, 0);
}

// Over a descriptor the caller holds: the bytes are read by position (its offset is left alone),
// the caller's status serves the first open, the descriptor outlives every close, and a status
// or a file that is not a regular file is refused.
TEST(FileImageSourceTest, OverTheCallersDescriptorTheFileIsReadAndTheDescriptorLeftOpen)
{
    ScopedTempDir dir;
    const fs::path path = WritePatternFile(dir.path(), 10000);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // read would move this position on, whereas pread and mmap leave it alone, so 123 must still
    // be there after both opens.
    ASSERT_EQ(::lseek(fd, 123, SEEK_SET), 123);
    struct stat status {};
    ASSERT_EQ(::fstat(fd, &status), 0);
    {
        // With a descriptor the name is a label and not a path to the file; the bytes come from
        // fd.
        FileImageSource source(u"shown name", FileImageSource::Descriptor{fd, &status});
        ASSERT_TRUE(source.Open());
        EXPECT_EQ(source.GetTotalSize(), 10000u);
        EXPECT_EQ(static_cast<char>(source.GetData()[0]), PatternByte(0));
        EXPECT_EQ(static_cast<char>(source.GetData()[9999]), PatternByte(9999));
        EXPECT_EQ(std::u16string(source.GetName()), u"shown name");
        source.Close();
        // Opened again, the file is asked for its status itself.
        ASSERT_TRUE(source.Open());
        EXPECT_EQ(source.GetTotalSize(), 10000u);
    }
    // Close and the destructor have both run by now, and fcntl would return -1 if either had
    // closed fd.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "left open for the caller";
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 123) << "read by position";

    // fd still refers to the regular file and only the status handed over says folder, so the
    // refusal has to come from that status and not from a new fstat.
    struct stat folder = status;
    folder.st_mode = S_IFDIR | 0755;
    FileImageSource notAFile(u"x", FileImageSource::Descriptor{fd, &folder});
    EXPECT_FALSE(notAFile.Open());
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    const int directory = ::open(dir.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    // The reverse case: without a status from the caller, the source has to find out for itself
    // that the descriptor is a folder.
    FileImageSource overFolder(u"x", FileImageSource::Descriptor{directory, nullptr});
    EXPECT_FALSE(overFolder.Open());
    ::close(directory);
    ::close(fd);
}

// A caller about to rewrite the file gives a buffer: a file up to the limit is read whole into
// it and stays there after the close (whatever it held before is gone); a larger one leaves it
// empty and is mapped as always. The bytes served are the file's either way.
TEST(FileImageSourceTest, TheCallersBufferKeepsTheWholeFileUpToTheLimit)
{
    constexpr std::size_t kLimit = FileImageSource::kKeptReadLimit;
    // 300 KiB lies above the 256 KiB limit used in the test of small and large files, so a buffer
    // must raise the size up to which a file is read.
    for (const std::size_t size : {std::size_t{1000}, std::size_t{300 * 1024}, kLimit, kLimit + 1}) {
        SCOPED_TRACE(size);
        ScopedTempDir dir;
        const fs::path path = WritePatternFile(dir.path(), size);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        // The stale bytes must not survive: a file of 1000 bytes has to leave 1000 in the buffer,
        // not 1010, and the size above the limit has to leave none.
        std::vector<std::uint8_t> kept(10, 0xAB);
        {
            // The source gets a pointer to kept, so the vector has to outlive it. It is declared
            // outside this block to be checked once the source is gone.
            FileImageSource source(u"x", FileImageSource::Descriptor{fd, &status, &kept});
            ASSERT_TRUE(source.Open());
            ASSERT_EQ(source.GetTotalSize(), size);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < size; ++i)
                wrong += static_cast<char>(source.GetData()[i]) != PatternByte(i) ? 1 : 0;
            EXPECT_EQ(wrong, 0u);
            source.Close();
        }
        if (size > kLimit) {
            EXPECT_TRUE(kept.empty());
        } else {
            ASSERT_EQ(kept.size(), size);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < size; ++i)
                wrong += static_cast<char>(kept[i]) != PatternByte(i) ? 1 : 0;
            EXPECT_EQ(wrong, 0u);
        }
        ::close(fd);
    }
}

TEST(FileImageSourceTest, CloseThenOpenMapsAgainWithTheSameSizes)
{
    ScopedTempDir dir;
    const fs::path path = WritePatternFile(dir.path(), 10000);
    FileImageSource source(U(path).c_str(), 1000, 0);
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.GetTotalSize(), 9000u);
    source.Close();
    EXPECT_EQ(source.GetData(), nullptr);
    EXPECT_EQ(source.GetTotalSize(), 0u);
    EXPECT_EQ(source.GetAvailableSize(), 0u);
    // The window belongs to the object and not to one opening: after Close has set the sizes to 0,
    // this Open must again give 10000 - 1000 = 9000 bytes starting at file offset 1000.
    ASSERT_TRUE(source.Open());
    EXPECT_EQ(source.GetTotalSize(), 9000u);
    EXPECT_EQ(static_cast<char>(source.GetData()[0]), PatternByte(1000));
}

TEST(FileImageSourceTest, NameIsThePathOfAFile)
{
    const std::u16string path = u"/no/such/folder/photo.jpg";
    // The name is answered without an Open, so the path need not exist.
    FileImageSource source(path.c_str());
    BOOL notAFile = 7;
    EXPECT_EQ(std::u16string(source.GetName(&notAFile)), path);
    EXPECT_EQ(notAFile, 0);
    source.SetName(u"/other/name.tif");
    EXPECT_EQ(std::u16string(source.GetName()), u"/other/name.tif");
}

TEST(FileImageSourceTest, ShortcutOpensItsTargetOrItself)
{
    ScopedTempDir dir;
    const fs::path target = dir.path() / "target.tif";
    orquil::test::WriteFile(target, "MM target");
    const fs::path link = dir.path() / "Photo.LNK";
    fs::create_symlink(target, link);
    // Open follows the shortcut, and GetName then gives the target's path instead of the one
    // passed in. The 9 bytes and the big-endian answer come from the target's text.
    FileImageSource viaLink(U(link).c_str());
    ASSERT_TRUE(viaLink.Open());
    EXPECT_EQ(std::u16string(viaLink.GetName()), U(target));
    EXPECT_FALSE(viaLink.IsLittleEndian());
    EXPECT_EQ(viaLink.GetTotalSize(), 9u);

    // A shortcut whose target cannot be read is mapped as the file it is.
    const fs::path broken = dir.path() / "broken.lnk";
    orquil::test::WriteFile(broken, "II not a shell link");
    // The extension alone does not make a shortcut: this file keeps its own name, and the size is
    // that of its 19 characters.
    FileImageSource itself(U(broken).c_str());
    ASSERT_TRUE(itself.Open());
    EXPECT_EQ(std::u16string(itself.GetName()), U(broken));
    EXPECT_EQ(itself.GetTotalSize(), 19u);
}

TEST(ImageSourceTest, EnsureAvailableAnswersWithinTheTotalSize)
{
    ScopedTempDir dir;
    const fs::path path = WritePatternFile(dir.path(), 100);
    FileImageSource source(U(path).c_str());
    ASSERT_TRUE(source.Open());
    // The last count is 2^32, whose low 32 bits are all 0. Cut to 32 bits it would pass as a
    // request for 0 bytes and be answered with true.
    const struct {
        std::uint64_t count;
        bool answer;
    } cases[] = {{0, true}, {1, true}, {100, true}, {101, false}, {0xFFFFFFFFull + 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(source.EnsureAvailable(c.count), c.answer) << c.count;

    // available is set to -1 before both checked calls to show that it is written even when the
    // answer is 0. It receives the bytes there are, 100, and not the count asked for; a caller
    // that does not need it passes null.
    std::int32_t available = -1;
    EXPECT_EQ(ImageSourceEnsureAvailable(&source, 100, &available), 1);
    EXPECT_EQ(available, 100);
    available = -1;
    EXPECT_EQ(ImageSourceEnsureAvailable(&source, 101, &available), 0);
    EXPECT_EQ(available, 100);
    EXPECT_EQ(ImageSourceEnsureAvailable(&source, 50, nullptr), 1);
}

// Sizes are 64-bit: a sparse file past 4 GiB is read whole, and a window past 4 GiB starts where
// it should.
TEST(FileImageSourceTest, FileOverFourGiBIsNotReadShort)
{
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "needs a 64-bit address space";
    ScopedTempDir dir;
    const fs::path path = dir.path() / "huge.tif";
    // Cut to 32 bits, the size would be 12345 and the marker's offset 7, so a narrow variable on
    // the way gives a visibly wrong size or byte.
    constexpr std::uint64_t kSize = (4ull << 30) + 12345;
    constexpr std::uint64_t kMarkerAt = (4ull << 30) + 7;
    {
        const int file = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        // ftruncate sets the length without writing the content, so on a file system that stores
        // holes the file takes hardly any disk space. Just the MM at the start and the Z at the
        // marker are really written.
        const bool sparse = ftruncate(file, static_cast<off_t>(kSize)) == 0 && pwrite(file, "MM", 2, 0) == 2 &&
                            pwrite(file, "Z", 1, static_cast<off_t>(kMarkerAt)) == 1;
        // Closed before the skip, which leaves the test at once.
        close(file);
        if (!sparse)
            GTEST_SKIP() << "the temporary folder cannot hold a sparse file of this size";
    }

    FileImageSource whole(U(path).c_str());
    ASSERT_TRUE(whole.Open());
    EXPECT_EQ(whole.GetTotalSize(), kSize);
    EXPECT_FALSE(whole.IsLittleEndian());
    EXPECT_TRUE(whole.EnsureAvailable(kSize));
    EXPECT_FALSE(whole.EnsureAvailable(kSize + 1));
    EXPECT_EQ(whole.GetData()[kMarkerAt], 'Z');
    // The out value has 32 bits and cannot hold the real size, so it must be capped at INT32_MAX
    // and not wrap round to 12345.
    std::int32_t available = 0;
    EXPECT_EQ(ImageSourceEnsureAvailable(&whole, 1, &available), 1);
    EXPECT_EQ(available, INT32_MAX);

    FileImageSource window(U(path).c_str(), kMarkerAt, 0);
    ASSERT_TRUE(window.Open());
    // The window runs from the marker to the end: 12345 - 7 = 12338 bytes.
    EXPECT_EQ(window.GetTotalSize(), kSize - kMarkerAt);
    EXPECT_EQ(window.GetData()[0], 'Z');
}

// The first number in statm is the size of the process's address space in pages. If it cannot be
// read, pages stays 0 and the limit set from it would be just the extra room.
std::uint64_t AddressSpaceInUse()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// When the address space cannot hold the whole file the view shrinks in 64 MiB steps and the
// source holds what was mapped.
TEST(FileImageSourceTest, ViewShrinksWhenTheAddressSpaceIsShort)
{
#if defined(ORQUIL_TEST_SANITIZED)
    GTEST_SKIP() << "sanitizers reserve the address space themselves";
#endif
    ScopedTempDir dir;
    const fs::path path = dir.path() / "large.tif";
    constexpr std::uint64_t kSize = 1ull << 30;
    {
        const int file = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        const bool sparse = ftruncate(file, static_cast<off_t>(kSize)) == 0;
        close(file);
        if (!sparse)
            GTEST_SKIP() << "the temporary folder cannot hold a sparse file of this size";
    }
    const std::u16string name = U(path);
    // The limit is set in a child process, since it would otherwise starve the tests that follow.
    // The number returned tells which check failed: 10 means the limit could not be set, 1 to 4
    // are wrong answers from the source.
    const int status = orquil::test::RunInChild([&] {
        // Going down from 1024 MiB in steps of 64, a view of 320 MiB is still larger than this
        // room and 256 MiB is the first that can fit.
        const std::uint64_t room = 300ull << 20;
        const rlimit limit{AddressSpaceInUse() + room, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 10;
        FileImageSource source(name.c_str());
        if (!source.Open())
            return 1;
        const std::uint64_t total = source.GetTotalSize();
        if (total >= kSize || total > room || total < FileImageSource::kViewStep)
            return 2;
        if ((kSize - total) % FileImageSource::kViewStep != 0)
            return 3;
        // Holes in a sparse file read as 0. Reading the last byte shows that the reported total is
        // really mapped, as a total beyond the view would point outside it.
        if (source.GetData()[total - 1] != 0 || !source.EnsureAvailable(total) || source.EnsureAvailable(total + 1))
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

} // namespace

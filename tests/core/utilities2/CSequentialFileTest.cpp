/*
 * Exercises sequential file access and the whole-file helpers against real files on disk. Tests
 * that touch the disk work in a ScopedTempDir, prepare content with WriteFile, pass paths through
 * W, and check the bytes with ReadFile, so the result does not depend on the class being tested.
 * The sequential file tests follow one object through open, transfer and close, because in write
 * mode the target changes only at the close. The later tests cover path splitting, wildcard
 * lookup, creation, sizes and memory mapping, with the count of open descriptors used to detect
 * leaks.
 */
#include "core/CSequentialFile.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using orquil::test::ReadFile;
using orquil::test::WriteFile;

namespace {

// Goes through UTF-8, the form path.string() has on Linux, to the UTF-16 text the tested functions
// take.
CWideString W(const fs::path& path)
{
    return CWideString(orquil::text::Utf8ToUtf16(path.string()));
}

// Counts the entries of /proc/self/fd, which Linux keeps per process. The directory iterator holds
// a descriptor of its own while counting, so the number is one too high each time; only the
// difference between two calls means anything.
int OpenDescriptorCount()
{
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(CSequentialFile, AppendAddsAtTheEnd)
{
    orquil::test::ScopedTempDir dir;
    const fs::path path = dir.path() / "log.txt";
    WriteFile(path, "0123456789");
    CSequentialFile file(W(path), CSequentialFile::kAppend);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.IsWriteMode());
    EXPECT_EQ(file.Write("abcde", 5), 5u);
    // The size covers the 10 bytes that were there plus the 5 just written, and is right before
    // the file is closed.
    EXPECT_EQ(file.GetSize(), 15u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(path), "0123456789abcde");
}

TEST(CSequentialFile, ReadsToTheEnd)
{
    orquil::test::ScopedTempDir dir;
    const fs::path path = dir.path() / "data.bin";
    WriteFile(path, "abc");
    CSequentialFile file(W(path), CSequentialFile::kRead);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath().View(), W(path).View());
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    // The end is known only after a read that gives nothing. Of the 3 bytes, the first read takes
    // 2, the second asks for 8 and gets 1, and IsAtEnd is still false; the third read returns 0
    // and sets it.
    EXPECT_FALSE(file.IsAtEnd());
    EXPECT_EQ(file.Read(buffer, 8), 1u);
    EXPECT_FALSE(file.IsAtEnd());
    EXPECT_EQ(file.Read(buffer, 8), 0u);
    EXPECT_TRUE(file.IsAtEnd());
    EXPECT_EQ(file.Write("x", 1), 0u) << "no writing in read mode";
    EXPECT_EQ(file.Read(nullptr, 4), 0u);
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    file.Close();
    EXPECT_EQ(ReadFile(path), "abc");
    // Close also clears the path, so a caller that needs it must copy it before closing.
    EXPECT_EQ(file.GetPath().GetLength(), 0u);
    EXPECT_FALSE(file.Open(W(dir.path() / "missing"), CSequentialFile::kRead));
    EXPECT_FALSE(file.IsOpen());
}

TEST(CSequentialFile, ReadNewGivesAZeroFilledBuffer)
{
    orquil::test::ScopedTempDir dir;
    const fs::path path = dir.path() / "data.bin";
    WriteFile(path, "ab");
    CSequentialFile file(W(path), CSequentialFile::kRead);
    // Asking for 4 bytes of a 2-byte file still gives a 4-byte buffer, with the last two zero. The
    // comparison passes explicit lengths because the expected text contains zero bytes.
    auto buffer = file.ReadNew(4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.get()), 4), std::string("ab\0\0", 4));
    CSequentialFile writer(W(dir.path() / "out"), CSequentialFile::kWrite);
    EXPECT_EQ(writer.ReadNew(4), nullptr);
}

// A file written anew replaces the old one only when it is closed.
TEST(CSequentialFile, WriteModePutsTheNewVersionInPlaceOnClose)
{
    orquil::test::ScopedTempDir dir;
    const fs::path path = dir.path() / "list.txt";
    WriteFile(path, "old content");
    {
        // The inner scope ends without a call to Close, so it is the destructor that must put the
        // new version in place. Until then a reader of the path sees the old content, while
        // GetSize already reports the 3 new bytes.
        CSequentialFile file(W(path), CSequentialFile::kWrite);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("new", 3), 3u);
        EXPECT_EQ(ReadFile(path), "old content");
        EXPECT_EQ(file.GetSize(), 3u);
    }
    EXPECT_EQ(ReadFile(path), "new");
    // A single entry in the folder shows that no temporary file stays beside the finished one.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(CSequentialFile, ShareModesHoldAmongTheProgramsOwnOpens)
{
    orquil::test::ScopedTempDir dir;
    const fs::path path = dir.path() / "shared.bin";
    WriteFile(path, "x");
    CSequentialFile reader(W(path), CSequentialFile::kRead);
    ASSERT_TRUE(reader.IsOpen());
    CSequentialFile secondReader(W(path), CSequentialFile::kRead);
    EXPECT_TRUE(secondReader.IsOpen());
    // Readers share with each other, but an open reader keeps out both writing and appending. The
    // last error is read straight after the refused open, before another call can change it.
    CSequentialFile writer(W(path), CSequentialFile::kWrite);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CSequentialFile appender(W(path), CSequentialFile::kAppend);
    EXPECT_FALSE(appender.IsOpen());
    // Both readers have to close before a writer gets in. The object whose first open failed is
    // used again here, so a refused open must leave it fit for another.
    reader.Close();
    secondReader.Close();
    EXPECT_TRUE(writer.Open(W(path), CSequentialFile::kAppend));
}

TEST(WholeFileFunctions, PathParts)
{
    struct Case {
        std::u16string_view path, folder, name;
    };
    // The split is at the last slash. The root keeps its slash as the folder, and a path that ends
    // in a slash has an empty name: "a/b/" gives "a/b" and "".
    const Case cases[] = {
        {u"/a/b.jpg", u"/a", u"b.jpg"},
        {u"b.jpg", u"", u"b.jpg"},
        {u"/b.jpg", u"/", u"b.jpg"},
        {u"a/b/", u"a/b", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFolderPart(CWideString(c.path)).View(), c.folder);
        EXPECT_EQ(GetFileNamePart(CWideString(c.path)).View(), c.name);
    }
}

TEST(WholeFileFunctions, FileExistsByFindMatchesWildcards)
{
    orquil::test::ScopedTempDir dir;
    WriteFile(dir.path() / "IMG_0042.JPG", "");
    WriteFile(dir.path() / "notes.txt", "");
    struct Case {
        const char* pattern;
        bool found;
    };
    // Matching respects case, and "?" stands for exactly one character: "IMG_00?.JPG" fails
    // because two characters, "42", stand between "00" and ".JPG". Brackets are plain characters,
    // so "[I]MG*" does not match a name that starts with "I".
    const Case cases[] = {
        {"IMG_0042.JPG", true}, {"IMG_*", true},        {"*.JPG", true}, {"*.jpg", false},
        {"IMG_00??.JPG", true}, {"IMG_00?.JPG", false}, {"*", true},     {"note?.txt", true},
        {"*.xmp", false},       {"missing", false},     {"*4*2*", true}, {"[I]MG*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExistsByFind(W(dir.path() / c.pattern)), c.found) << c.pattern;
    EXPECT_FALSE(FileExistsByFind(CWideString()));
}

TEST(WholeFileFunctions, CreateTouchAndSize)
{
    orquil::test::ScopedTempDir dir;
    const fs::path path = dir.path() / "new.bin";
    EXPECT_TRUE(CreateNewFile(W(path)));
    WriteFile(path, "keep");
    EXPECT_FALSE(CreateNewFile(W(path)));
    EXPECT_EQ(ReadFile(path), "keep");

    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    // Setting the time 48 hours back makes the touch visible without waiting. The margin of 47
    // hours leaves room for coarse file times.
    fs::last_write_time(path, old);
    EXPECT_TRUE(TouchFile(W(path)));
    EXPECT_GT(fs::last_write_time(path), old + std::chrono::hours(47));
    EXPECT_EQ(ReadFile(path), "keep");
    EXPECT_FALSE(TouchFile(W(dir.path() / "missing")));

    // The same path is resized each time, so an existing file is accepted. The last length, 5 <<
    // 30 or 5368709120, does not fit in 32 bits and would come back wrong if the size were cut
    // anywhere on the way.
    for (std::uint64_t length : {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{5} << 30}) {
        EXPECT_TRUE(CreateFileOfLength(W(path), length)) << length;
        EXPECT_EQ(GetFileSizeByName(W(path)), length);
    }
    // A missing file and an empty path report 0, the same as an empty file, so the size alone does
    // not tell whether the file exists.
    EXPECT_EQ(GetFileSizeByName(W(dir.path() / "missing")), 0u);
    EXPECT_EQ(GetFileSizeByName(CWideString()), 0u);
}

TEST(WholeFileFunctions, MappingOpensAndClosesCleanly)
{
    orquil::test::ScopedTempDir dir;
    const fs::path empty = dir.path() / "empty.bin";
    const fs::path data = dir.path() / "data.bin";
    WriteFile(empty, "");
    WriteFile(data, "mapped");
    const int before = OpenDescriptorCount();

    FileMapping mapping;
    // An empty file, a missing one, an empty path and a folder are all refused. The descriptor
    // count afterwards shows that a file opened before the refusal is closed again.
    EXPECT_FALSE(MapFileForReading(mapping, W(empty)));
    EXPECT_FALSE(MapFileForReading(mapping, W(dir.path() / "missing")));
    EXPECT_FALSE(MapFileForReading(mapping, CWideString()));
    EXPECT_FALSE(MapFileForReading(mapping, W(dir.path())));
    EXPECT_EQ(OpenDescriptorCount(), before);
    // After failed attempts there is nothing to unmap, and UnmapFile says so with false.
    EXPECT_FALSE(UnmapFile(mapping));

    ASSERT_TRUE(MapFileForReading(mapping, W(data)));
    // The length comes from the mapping, since mapped bytes are not text with a terminator.
    EXPECT_EQ(std::string(static_cast<const char*>(mapping.view), mapping.size), "mapped");
    EXPECT_TRUE(UnmapFile(mapping));

    // The same FileMapping is used again, which works only once UnmapFile has released the earlier
    // view.
    ASSERT_TRUE(MapFileForWriting(mapping, W(data)));
    static_cast<char*>(mapping.view)[0] = 'M';
    EXPECT_TRUE(UnmapFile(mapping));
    EXPECT_EQ(ReadFile(data), "Mapped");
    EXPECT_EQ(OpenDescriptorCount(), before);
}

} // namespace

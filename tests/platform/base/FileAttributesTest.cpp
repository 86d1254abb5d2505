// The file-attribute facility: hidden by name or mark, read-only by permission bits, links
// described themselves, creation times stored beside the file system's own; a folder's items read
// relative to the open folder give the records their paths give.

#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

// Suits names that are valid UTF-8. The test with raw bytes in a name converts with
// Utf8ToUtf16Lossless instead.
std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

// Finds out by trying whether the file system stores user attributes, as support varies. The path
// must exist. The probe is removed again, so a true result leaves the item without it.
bool HasUserAttributes(const std::filesystem::path& path)
{
    return ::setxattr(path.c_str(), "user.orquil.probe", "1", 1, 0) == 0 &&
           ::removexattr(path.c_str(), "user.orquil.probe") == 0;
}

TEST(FileAttributes, AttributeWordsAndFindData)
{
    ScopedTempDir dir;
    // 70000 does not fit in 16 bits, so a size cut short on the way to nFileSizeLow would show.
    WriteFile(dir.path() / "plain.jpg", std::string(70000, 'x'));
    WriteFile(dir.path() / ".dot.jpg", "x");
    WriteFile(dir.path() / "locked.jpg", "x");
    ::chmod((dir.path() / "locked.jpg").c_str(), 0444);
    std::filesystem::create_directory(dir.path() / "folder");
    ASSERT_EQ(::symlink("missing.jpg", (dir.path() / "link.lnk").c_str()), 0);

    // Bits in set must all be present and bits in clear all absent. A bit in neither is not
    // checked: nothing is said about read-only for .dot.jpg, for instance.
    const struct {
        const char* name;
        DWORD set;
        DWORD clear;
    } cases[] = {
        {"plain.jpg", 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY},
        {".dot.jpg", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_DIRECTORY},
        {"locked.jpg", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN},
        {"folder", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_HIDDEN},
        {"link.lnk", FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_DIRECTORY},
    };
    for (const auto& c : cases) {
        const DWORD attributes = GetFileAttributesW(U16(dir.path() / c.name));
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << c.name;
        EXPECT_EQ(attributes & c.set, c.set) << c.name;
        EXPECT_EQ(attributes & c.clear, 0u) << c.name;
        EXPECT_TRUE(ItemExists(U16(dir.path() / c.name))) << c.name << ": a link leading nowhere is there too";
    }
    EXPECT_EQ(GetFileAttributesW(U16(dir.path() / "absent")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u""), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ItemExists(U16(dir.path() / "absent")));
    // Here a plain file stands where a folder is needed, which the system reports differently from
    // a missing name. The answer must be false all the same.
    EXPECT_FALSE(ItemExists(U16(dir.path() / "plain.jpg" / "inside")));
    EXPECT_FALSE(ItemExists(u""));

    WIN32_FIND_DATAW found;
    ASSERT_TRUE(GetFileFindData(U16(dir.path() / "plain.jpg"), found));
    EXPECT_EQ(std::u16string(found.cFileName), u"plain.jpg");
    EXPECT_EQ(found.nFileSizeLow, 70000u);
    EXPECT_FALSE(IsFileTimeEmpty(found.ftLastWriteTime));
    EXPECT_FALSE(GetFileFindData(U16(dir.path() / "absent"), found));
}

TEST(FileAttributes, HiddenMarkOnItemsThatKeepTheirName)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "shown.jpg", "x");
    const std::u16string path = U16(dir.path() / "shown.jpg");
    EXPECT_FALSE(HasHiddenMark(path));
    // The check for an unmarked file comes before this skip, so it also runs where marks cannot be
    // stored.
    if (!HasUserAttributes(dir.path() / "shown.jpg"))
        GTEST_SKIP() << "the file system keeps no user attributes";
    ASSERT_TRUE(SetHiddenMark(path, true));
    EXPECT_TRUE(HasHiddenMark(path));
    EXPECT_TRUE(GetFileAttributesW(path) & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(SetHiddenMark(path, false));
    ASSERT_TRUE(SetHiddenMark(path, false)) << "clearing an absent mark succeeds";
    EXPECT_FALSE(HasHiddenMark(path));
    // The leading dot is enough for a hidden mark. The test creates no such item, so the answer
    // rests on the name.
    EXPECT_TRUE(HasHiddenMark(u"/somewhere/.config"));
}

TEST(FileAttributes, StoredCreationTimeComesFirst)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "a.jpg", "x");
    const std::u16string path = U16(dir.path() / "a.jpg");
    if (!HasUserAttributes(dir.path() / "a.jpg"))
        GTEST_SKIP() << "the file system keeps no user attributes";
    // The file was made a moment ago, so a creation time equal to this fixed stamp can come only
    // from the stored value.
    const FILETIME stamp = orquil::time::FromTicks(125'000'000'000'000'000ull);
    ASSERT_TRUE(SetFileCreationTime(path, stamp));
    const auto read = GetFileCreationTime(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, stamp);
    WIN32_FIND_DATAW found;
    ASSERT_TRUE(GetFileFindData(path, found));
    // The find record must carry the stored time too, not the one the file system keeps.
    EXPECT_EQ(found.ftCreationTime, stamp);
    EXPECT_FALSE(GetFileCreationTime(U16(dir.path() / "absent")).has_value());
}

TEST(FileAttributes, ItemsReadInTheirOpenFolderGiveTheRecordsTheirPathsGive)
{
    ScopedTempDir dir;
    const std::filesystem::path folder = dir.path();
    WriteFile(folder / "plain.jpg", std::string(70000, 'x'));
    WriteFile(folder / ".dot.jpg", "x");
    WriteFile(folder / "locked.jpg", "x");
    ::chmod((folder / "locked.jpg").c_str(), 0444);
    // Six bytes that are not valid UTF-8: E9 lacks its continuation bytes and FF never occurs in
    // UTF-8. The length is passed explicitly. Such a name must survive the trip to UTF-16 and back
    // byte for byte.
    const std::string raw = std::string("caf\xE9-\xFF", 6) + ".jpg";
    WriteFile(folder / raw, "xy");
    WriteFile(folder / "Grüße.jpg", "xyz");
    // 255 bytes is NAME_MAX on Linux, the longest name a folder entry can usually have.
    WriteFile(folder / std::string(255, 'n'), "x");
    std::filesystem::create_directory(folder / "sub");
    // One link leads to a file and the other nowhere. Both ways of reading must describe them
    // alike.
    ASSERT_EQ(::symlink("plain.jpg", (folder / "to-plain.jpg").c_str()), 0);
    ASSERT_EQ(::symlink("missing.jpg", (folder / "dangling.jpg").c_str()), 0);
    std::vector<std::string> names = {"plain.jpg", ".dot.jpg",     "locked.jpg",  raw, "Grüße.jpg", std::string(255, 'n'),
                                      "sub",       "to-plain.jpg", "dangling.jpg"};
    // Marked and stamped items join the nine names only where attributes can be stored. Elsewhere
    // the comparison still runs on the rest.
    if (HasUserAttributes(folder / "plain.jpg")) {
        WriteFile(folder / "marked.jpg", "x");
        ASSERT_TRUE(SetHiddenMark(U16(folder / "marked.jpg"), true));
        WriteFile(folder / "stamped.jpg", "x");
        ASSERT_TRUE(SetFileCreationTime(U16(folder / "stamped.jpg"), orquil::time::FromTicks(125'000'000'000'000'000ull)));
        names.insert(names.end(), {"marked.jpg", "stamped.jpg"});
    }

    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The trailing slash lets folderPath plus a name form the full path. The same prefix goes to
    // GetListedFindDataAt together with the open folder.
    const std::string folderPath = folder.string() + "/";
    std::string scratch;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WIN32_FIND_DATAW byPath;
        // The first read of a link touches its access time: the records compared follow it.
        ASSERT_TRUE(GetListedFindData(orquil::text::Utf8ToUtf16Lossless(folderPath + name), byPath));
        ASSERT_TRUE(GetListedFindData(orquil::text::Utf8ToUtf16Lossless(folderPath + name), byPath));
        WIN32_FIND_DATAW inFolder;
        ASSERT_TRUE(GetListedFindDataAt(fd, folderPath, name.c_str(), scratch, inFolder));
        // Compares the whole records byte by byte, including what lies behind the end of the name,
        // so it is stricter than comparing field by field.
        EXPECT_EQ(std::memcmp(&byPath, &inFolder, sizeof byPath), 0);
        // The name must turn back into the bytes on disk, also for the raw name that is not UTF-8.
        EXPECT_EQ(orquil::text::Utf16ToUtf8(inFolder.cFileName), name);
    }
    WIN32_FIND_DATAW gone;
    EXPECT_FALSE(GetListedFindDataAt(fd, folderPath, "absent.jpg", scratch, gone));
    ::close(fd);
}

TEST(FileAttributes, ARecordUsedBeforeReadsAsAFreshOne)
{
    // A listing reads item after item into one record: nothing of the item before may stay.
    ScopedTempDir dir;
    const std::filesystem::path folder = dir.path();
    WriteFile(folder / "plain.jpg", std::string(70000, 'x'));
    WriteFile(folder / ".dot.jpg", "x");
    std::filesystem::create_directory(folder / "sub");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string folderPath = folder.string() + "/";
    std::string scratch;
    for (const char* name : {"plain.jpg", ".dot.jpg", "sub"}) {
        SCOPED_TRACE(name);
        const std::u16string path = U16(folder / name);
        // This record starts zeroed and serves as the reference for the three reads into a used
        // one.
        WIN32_FIND_DATAW fresh{};
        ASSERT_TRUE(GetFileFindData(path, fresh));
        // The name is compared as a string, up to its terminator, so bytes left behind it do not
        // count here. The access time is left out of the comparison.
        const auto sameAsFresh = [&](const WIN32_FIND_DATAW& used) {
            EXPECT_EQ(used.dwFileAttributes, fresh.dwFileAttributes);
            EXPECT_EQ(used.ftCreationTime, fresh.ftCreationTime);
            EXPECT_EQ(used.ftLastWriteTime, fresh.ftLastWriteTime);
            EXPECT_EQ(used.nFileSizeHigh, fresh.nFileSizeHigh);
            EXPECT_EQ(used.nFileSizeLow, fresh.nFileSizeLow);
            EXPECT_EQ(std::u16string(used.cFileName), std::u16string(fresh.cFileName));
        };
        WIN32_FIND_DATAW used;
        // The three roads are a read by path, a listed read by path and a listed read relative to
        // the open folder.
        for (const int road : {0, 1, 2}) {
            // Filling the record with a nonzero pattern exposes each compared field a call fails
            // to write. An untouched nFileSizeHigh would read 0x5A5A5A5A instead of the 0 that a
            // 70000-byte file has.
            std::memset(&used, 0x5A, sizeof used);
            if (road == 0)
                ASSERT_TRUE(GetFileFindData(path, used));
            else if (road == 1)
                ASSERT_TRUE(GetListedFindData(path, used));
            else
                ASSERT_TRUE(GetListedFindDataAt(fd, folderPath, name, scratch, used));
            SCOPED_TRACE(road);
            sameAsFresh(used);
        }
        // A failed read must clear the old contents as well, so that a caller who looks at the
        // record finds an empty name and size 0.
        std::memset(&used, 0x5A, sizeof used);
        EXPECT_FALSE(GetFileFindData(U16(folder / "absent.jpg"), used));
        EXPECT_EQ(used.cFileName[0], 0) << "a record of no item names none";
        EXPECT_EQ(used.nFileSizeLow, 0u);
    }
    ::close(fd);
}

} // namespace

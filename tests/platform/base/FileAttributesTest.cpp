// The file-attribute facility: hidden by name or mark, read-only by permission bits, links
// described themselves, creation times stored beside the file system's own.

#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

std::u16string U16(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16(path.string());
}

bool HasUserAttributes(const std::filesystem::path& path)
{
    return ::setxattr(path.c_str(), "user.orquil.probe", "1", 1, 0) == 0 &&
           ::removexattr(path.c_str(), "user.orquil.probe") == 0;
}

TEST(FileAttributes, AttributeWordsAndFindData)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "plain.jpg", std::string(70000, 'x'));
    WriteFile(dir.path() / ".dot.jpg", "x");
    WriteFile(dir.path() / "locked.jpg", "x");
    ::chmod((dir.path() / "locked.jpg").c_str(), 0444);
    std::filesystem::create_directory(dir.path() / "folder");
    ASSERT_EQ(::symlink("missing.jpg", (dir.path() / "link.lnk").c_str()), 0);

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
    }
    EXPECT_EQ(GetFileAttributesW(U16(dir.path() / "absent")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(u""), INVALID_FILE_ATTRIBUTES);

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
    if (!HasUserAttributes(dir.path() / "shown.jpg"))
        GTEST_SKIP() << "the file system keeps no user attributes";
    ASSERT_TRUE(SetHiddenMark(path, true));
    EXPECT_TRUE(HasHiddenMark(path));
    EXPECT_TRUE(GetFileAttributesW(path) & FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(SetHiddenMark(path, false));
    ASSERT_TRUE(SetHiddenMark(path, false)) << "clearing an absent mark succeeds";
    EXPECT_FALSE(HasHiddenMark(path));
    EXPECT_TRUE(HasHiddenMark(u"/somewhere/.config"));
}

TEST(FileAttributes, StoredCreationTimeComesFirst)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "a.jpg", "x");
    const std::u16string path = U16(dir.path() / "a.jpg");
    if (!HasUserAttributes(dir.path() / "a.jpg"))
        GTEST_SKIP() << "the file system keeps no user attributes";
    const FILETIME stamp = orquil::time::FromTicks(125'000'000'000'000'000ull);
    ASSERT_TRUE(SetFileCreationTime(path, stamp));
    const auto read = GetFileCreationTime(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, stamp);
    WIN32_FIND_DATAW found;
    ASSERT_TRUE(GetFileFindData(path, found));
    EXPECT_EQ(found.ftCreationTime, stamp);
    EXPECT_FALSE(GetFileCreationTime(U16(dir.path() / "absent")).has_value());
}

} // namespace

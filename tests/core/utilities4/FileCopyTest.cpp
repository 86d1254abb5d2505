// Copying one file: a free name gets a new file, a taken one (a link too, even a dangling one) is
// refused unless the copy may replace it, and then the name holds the source's bytes.

#include "core/FileCopy.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include "tests/support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileCopy, TakenNamesAreRefusedUnlessReplacedAndFreeOnesGetANewFile)
{
    enum class Target { Free, File, DanglingLink };
    struct Case {
        Target target;
        bool replace;
        bool copied;
        DWORD error; // when refused
    };
    const Case cases[] = {
        {Target::Free, false, true, 0},
        {Target::Free, true, true, 0},
        {Target::File, false, false, ERROR_FILE_EXISTS},
        {Target::File, true, true, 0},
        {Target::DanglingLink, false, false, ERROR_FILE_EXISTS},
        {Target::DanglingLink, true, true, 0},
    };
    for (const Case& c : cases) {
        const orquil::test::ScopedTempDir dir;
        const fs::path source = dir.path() / "a.jpg";
        const fs::path target = dir.path() / "b.jpg";
        WriteAll(source, "source bytes");
        if (c.target == Target::File)
            WriteAll(target, "old");
        if (c.target == Target::DanglingLink)
            fs::create_symlink(dir.path() / "nowhere", target);
        const std::string what = std::to_string(static_cast<int>(c.target)) + (c.replace ? " replace" : "");
        SetLastError(0);
        EXPECT_EQ(CopyFileWithProgress(orquil::text::Utf8ToUtf16(source.string()),
                                       orquil::text::Utf8ToUtf16(target.string()), c.replace, nullptr, nullptr),
                  c.copied)
            << what;
        if (c.copied) {
            EXPECT_EQ(ReadAll(target), "source bytes") << what;
            continue;
        }
        EXPECT_EQ(GetLastError(), c.error) << what;
        if (c.target == Target::File)
            EXPECT_EQ(ReadAll(target), "old") << what;
        else
            EXPECT_TRUE(fs::is_symlink(target)) << what;
        EXPECT_EQ(ReadAll(source), "source bytes") << what;
    }
}

TEST(FileCopy, AMissingSourceOrFolderTargetFailsAndMakesNothing)
{
    const orquil::test::ScopedTempDir dir;
    const fs::path missing = dir.path() / "none.jpg";
    const fs::path target = dir.path() / "b.jpg";
    EXPECT_FALSE(CopyFileWithProgress(orquil::text::Utf8ToUtf16(missing.string()),
                                      orquil::text::Utf8ToUtf16(target.string()), true, nullptr, nullptr));
    EXPECT_FALSE(fs::exists(target));
    const fs::path source = dir.path() / "a.jpg";
    WriteAll(source, "source bytes");
    const fs::path inside = dir.path() / "gone" / "b.jpg";
    EXPECT_FALSE(CopyFileWithProgress(orquil::text::Utf8ToUtf16(source.string()),
                                      orquil::text::Utf8ToUtf16(inside.string()), false, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(fs::exists(inside));
}

} // namespace

// Copying one file: a free name gets a new file, a taken one (a link too, even a dangling one) is
// refused unless the copy may replace it, and then the name holds the source's bytes: through a
// link into the file it leads to, or in place of the link where the caller asks for that.

#include "core/FileCopy.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"

#include "tests/support/TestSupport.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
    enum class Target { Free, File, LinkToFile, DanglingLink, LinkLoop };
    constexpr FileCopyLinks through = FileCopyLinks::WriteThrough;
    constexpr FileCopyLinks own = FileCopyLinks::ReplaceLink;
    struct Case {
        Target target;
        bool replace;
        FileCopyLinks links;
        bool copied;
        DWORD error; // when refused
    };
    const Case cases[] = {
        {Target::Free, false, through, true, 0},
        {Target::Free, true, through, true, 0},
        {Target::File, false, through, false, ERROR_FILE_EXISTS},
        {Target::File, true, through, true, 0},
        {Target::File, true, own, true, 0},
        {Target::LinkToFile, false, through, false, ERROR_FILE_EXISTS},
        {Target::LinkToFile, true, through, true, 0},
        {Target::LinkToFile, true, own, true, 0},
        {Target::DanglingLink, false, through, false, ERROR_FILE_EXISTS},
        {Target::DanglingLink, true, through, false, ERROR_PATH_NOT_FOUND},
        {Target::DanglingLink, true, own, true, 0},
        {Target::LinkLoop, true, through, false, ERROR_INVALID_NAME},
        {Target::LinkLoop, true, own, true, 0},
    };
    for (const Case& c : cases) {
        const orquil::test::ScopedTempDir dir;
        const fs::path source = dir.path() / "a.jpg";
        const fs::path target = dir.path() / "b.jpg";
        // A link's file lies in another folder: the copy's temporary must go there, not beside the link.
        // Its name is not UTF-8, as older systems wrote names.
        const fs::path elsewhere = dir.path() / "elsewhere\xe9";
        fs::create_directory(elsewhere);
        const fs::path linked = elsewhere / "c.jpg";
        WriteAll(source, "source bytes");
        if (c.target == Target::File)
            WriteAll(target, "old");
        if (c.target == Target::LinkToFile) {
            WriteAll(linked, "old");
            fs::create_symlink(elsewhere.filename() / "c.jpg", target);
        }
        if (c.target == Target::DanglingLink)
            fs::create_symlink(dir.path() / "nowhere", target);
        if (c.target == Target::LinkLoop) {
            fs::create_symlink(dir.path() / "loop", target);
            fs::create_symlink(target, dir.path() / "loop");
        }
        const std::string what =
            std::to_string(static_cast<int>(c.target)) + (c.replace ? " replace" : "") + (c.links == own ? " own" : "");
        SetLastError(0);
        EXPECT_EQ(CopyFileWithProgress(orquil::text::Utf8ToUtf16(source.string()),
                                       orquil::text::Utf8ToUtf16(target.string()), c.replace, nullptr, nullptr,
                                       c.links),
                  c.copied)
            << what;
        EXPECT_EQ(ReadAll(source), "source bytes") << what;
        if (c.copied) {
            EXPECT_EQ(ReadAll(target), "source bytes") << what;
            const bool throughLink = c.target == Target::LinkToFile && c.links == through;
            // Written through, the link stays and its file holds the copy; else the name holds a file of its own.
            EXPECT_EQ(fs::is_symlink(target), throughLink) << what;
            if (c.target == Target::LinkToFile) {
                EXPECT_EQ(ReadAll(linked), throughLink ? "source bytes" : "old") << what;
            }
            std::size_t left = 0;
            for ([[maybe_unused]] const auto& item : fs::directory_iterator(elsewhere))
                ++left;
            EXPECT_EQ(left, c.target == Target::LinkToFile ? 1u : 0u) << what << ": no temporary is left";
            continue;
        }
        EXPECT_EQ(GetLastError(), c.error) << what;
        if (c.target == Target::File)
            EXPECT_EQ(ReadAll(target), "old") << what;
        else
            EXPECT_TRUE(fs::is_symlink(target)) << what;
        if (c.target == Target::LinkToFile) {
            EXPECT_EQ(ReadAll(linked), "old") << what;
        }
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

/// Whether the folder's file system lets a file share another's blocks (a copy there may take no room).
bool SharesBlocks(const fs::path& folder)
{
    WriteAll(folder / "probe", std::string(4096, 'p'));
    const int from = ::open((folder / "probe").c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open((folder / "probe copy").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool shared = from >= 0 && to >= 0 && ::ioctl(to, FICLONE, from) == 0;
    if (from >= 0)
        ::close(from);
    if (to >= 0)
        ::close(to);
    return shared;
}

TEST(FileCopy, ACopyTheFileSystemSharesTheBlocksOfNeedsNoFreeRoomForItsSize)
{
    const orquil::test::ScopedTempDir dir;
    struct statvfs room {};
    if (!SharesBlocks(dir.path()) || ::statvfs(dir.path().c_str(), &room) != 0)
        GTEST_SKIP() << "the temporary folder's file system does not share blocks between files";
    const std::uint64_t free = std::uint64_t(room.f_bavail) * room.f_frsize;
    // A file of holes larger than the free room: its copy takes none, chunk by chunk.
    if (free > (std::uint64_t(1) << 30))
        GTEST_SKIP() << "too much free room for a quick copy larger than it";
    const fs::path source = dir.path() / "large.mov";
    const fs::path target = dir.path() / "copy.mov";
    WriteAll(source, "head");
    fs::resize_file(source, free + (std::uint64_t(64) << 20));
    ASSERT_TRUE(CopyFileWithProgress(orquil::text::Utf8ToUtf16(source.string()),
                                     orquil::text::Utf8ToUtf16(target.string()), false, nullptr, nullptr))
        << GetLastError();
    EXPECT_EQ(fs::file_size(target), fs::file_size(source));
}

} // namespace

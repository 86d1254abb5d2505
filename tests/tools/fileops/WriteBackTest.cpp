// Writing processed pages back: the target changes only when everything succeeded, no temporary
// file stays behind, the original is kept when the source itself is overwritten (however the
// path names it), and a backup that cannot be removed does not turn a good write into a failure.

#include "batch/tools/CImageOperationHelper.h"

#include "core/ReplaceFileSafely.h"
#include "imageio/Image.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

std::u16string Wide(const fs::path& path) { return orquil::text::Utf8ToUtf16(path.string()); }

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Directory iteration has no defined order, so the names are sorted to let two listings be
// compared with ==.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Holds the path of the target, not of its backup; the hook receives only a step number, so the
// path reaches it this way. While it is empty the hook does nothing.
fs::path g_backupToBlock;

/// After the new file stands, the backup name is made a folder with something in it, so it cannot be removed.
void BlockBackupRemoval(int step)
{
    if (step != 3 || g_backupToBlock.empty())
        return;
    // += appends to the file name without a separator: target.jpg becomes target.jpg.bak. The real
    // backup is moved to target.jpg.old, where the test can still read it.
    fs::path backup = g_backupToBlock;
    backup += ".bak";
    fs::rename(backup, fs::path(g_backupToBlock.string() + ".old"));
    fs::create_directory(backup);
    // Removing a directory by a plain remove fails while it holds an entry, so this file is what
    // makes the backup name impossible to clear.
    std::ofstream(backup / "held") << "x";
}

// The tests pass a request to WriteProcessedImage and then look at the folder, the bytes and the
// result. SetUp decodes one 64 by 48 picture, whose pixels are handed out as the processed page,
// so a test varies only the target, the page provider or the flags. All files lie in one temporary
// folder, which lets a directory listing reveal anything left behind.
class WriteBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = fs::path(m_dir.path().toStdString());
        m_source = m_folder / "source.jpg";
        ASSERT_TRUE(orquil::test::WriteTestJpeg(m_source, 64, 48, 3));
        m_image = std::make_unique<Image>(Wide(m_source).c_str(), 0);
        ASSERT_EQ(m_image->Open(), 0);
        // The order matters: the image is opened, the page selected and decoded, and only then can
        // its pixels be fetched.
        ImageDecodeRequest decode = WholePageRequest();
        decode.bitsPerPixel = 24;
        ASSERT_EQ(m_image->SetCurrentPage(0), 0);
        ASSERT_TRUE(m_image->Decode(decode));
        m_pixels = m_image->GetPageDIB(0);
        ASSERT_TRUE(m_pixels.IsValid());
    }
    void TearDown() override
    {
        // The hook and its path are process-wide; left in place they would interfere with the
        // replacements of later tests.
        orquil::detail::SetReplaceFileSafelyHook(nullptr);
        g_backupToBlock.clear();
    }

    // The plain case: one page, no metadata, no fixes. The request holds a raw pointer to m_image
    // and a provider that captures this, so it must not outlive the fixture or a replaced m_image.
    ProcessedImageWrite Request(const fs::path& target)
    {
        ProcessedImageWrite request;
        request.sourcePath = Wide(m_source);
        request.targetPath = Wide(target);
        request.source = m_image.get();
        request.pageCount = 1;
        request.writeMetadata = false;
        request.pageProvider = [this](int) { return m_pixels; };
        return request;
    }

    // Constructed before SetUp opens the picture and, being declared first, destroyed after
    // m_image and m_pixels.
    orquil::test::DecoderPlugIns m_plugIns;
    QTemporaryDir m_dir;
    fs::path m_folder;
    fs::path m_source;
    std::unique_ptr<Image> m_image;
    CDIBPtr m_pixels;
};

TEST_F(WriteBackTest, OnlyACompleteWriteChangesTheTarget)
{
    const fs::path target = m_folder / "target.jpg";
    std::ofstream(target, std::ios::binary) << "old content";
    // With 3 pages and failing page 1, page 0 is delivered and page 1 comes back null, so the
    // write is abandoned although a good page was already there. A null page leaves the error
    // empty; a missing folder has a message of its own.
    struct Case {
        const char* name;
        int pages;
        int failingPage; // -1: none
        fs::path target;
        bool written;
        UINT error; // 0: empty
    } cases[] = {
        {"a failing second page", 3, 1, target, false, 0},
        {"a failing first page", 1, 0, target, false, 0},
        {"a folder that does not exist", 1, -1, m_folder / "missing" / "t.jpg", false, IDS_WRITE_NO_TEMPORARY_NAME},
        {"a complete write", 1, -1, target, true, 0},
    };
    // The complete write has to stay last, because the rows before it check that the target still
    // holds its old content.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target exists from the start, so even a successful write must leave exactly the same
        // names in the folder.
        const std::vector<std::string> before = Names(m_folder);
        ProcessedImageWrite request = Request(c.target);
        request.pageCount = c.pages;
        request.pageProvider = [&](int page) { return page == c.failingPage ? CDIBPtr() : m_pixels; };
        const ProcessedImageWriteResult result = CImageOperationHelper::WriteProcessedImage(request);
        EXPECT_EQ(result.written, c.written);
        EXPECT_EQ(result.error, c.error ? orquil::lang::LoadString(c.error) : std::u16string());
        // No temporary file stays, whatever happened.
        EXPECT_EQ(Names(m_folder), before);
        if (!c.written) {
            EXPECT_EQ(Bytes(target), "old content");
        }
    }
    const std::string written = Bytes(target);
    // A JPEG file begins with the bytes FF D8. The casts are needed because char may be signed,
    // and 0xFF would then compare as -1.
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(written[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(written[1]), 0xD8);
}

TEST_F(WriteBackTest, TheOriginalIsKeptWhenTheSourceIsOverwrittenUnderAnyName)
{
    // The link has a different path but leads to the same file, so comparing path strings would
    // take it for another file.
    const fs::path alias = m_folder / "alias.jpg";
    fs::create_symlink(m_source, alias);
    const std::string original = Bytes(m_source);
    struct Case {
        const char* name;
        fs::path target;
        bool written;
    } cases[] = {
        // No originals controller: keeping the original is refused, so overwriting the source is.
        {"the source itself", m_source, false},
        {"the source through another name", alias, false},
        {"another file", m_folder / "copy.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessedImageWrite request = Request(c.target);
        // The flag matters only when the target is the source: the first two rows are refused,
        // while the third writes copy.jpg with the same flag set.
        request.keepOriginal = true;
        EXPECT_EQ(CImageOperationHelper::WriteProcessedImage(request).written, c.written);
        EXPECT_EQ(Bytes(m_source), original);
    }
    // The third row has created copy.jpg by now, so the second check compares two files that both
    // exist.
    EXPECT_TRUE(CImageOperationHelper::IsSameFile(Wide(alias), Wide(m_source)));
    EXPECT_FALSE(CImageOperationHelper::IsSameFile(Wide(m_folder / "copy.jpg"), Wide(m_source)));
}

TEST_F(WriteBackTest, ABackupThatCannotBeRemovedLeavesAGoodWrite)
{
    const fs::path target = m_folder / "target.jpg";
    std::ofstream(target, std::ios::binary) << "old content";
    // The hook reads this path, so it is set before the write starts.
    g_backupToBlock = target;
    orquil::detail::SetReplaceFileSafelyHook(BlockBackupRemoval);
    const ProcessedImageWriteResult result = CImageOperationHelper::WriteProcessedImage(Request(target));
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.error.empty());
    EXPECT_TRUE(result.targetExisted);
    EXPECT_NE(Bytes(target), "old content");
    // Finding the old content under this name proves that the hook ran and the backup was blocked;
    // without it the checks above would also pass for an ordinary write.
    EXPECT_EQ(Bytes(m_folder / "target.jpg.old"), "old content");
}

// A replaced file keeps its permissions; one that was read-only becomes writable by its owner
// (the source is not read-only), so that the next write-back can replace it again.
TEST_F(WriteBackTest, AReplacedFileKeepsItsPermissions)
{
    // In the last row the file starts as r--r----- and ends as rw-r-----: only the owner's write
    // bit is added, the group's bits stay.
    struct Case {
        fs::perms before;
        fs::perms after;
    };
    const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
    const Case cases[] = {
        {rw | fs::perms::group_read | fs::perms::group_write, rw | fs::perms::group_read | fs::perms::group_write},
        {rw, rw},
        {fs::perms::owner_read | fs::perms::group_read, rw | fs::perms::group_read},
    };
    for (const Case& c : cases) {
        const fs::path target = m_folder / "shared.jpg";
        ASSERT_TRUE(orquil::test::WriteTestJpeg(target, 16, 16, 3));
        // Set after the picture is written, since two of the rows deny others access and one
        // denies writing even to the owner.
        fs::permissions(target, c.before);
        ASSERT_TRUE(CImageOperationHelper::WriteProcessedImage(Request(target)).written);
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask, c.after);
        // Each round removes its file, so the next one begins with a new file and no permissions
        // carried over.
        fs::permissions(target, rw);
        fs::remove(target);
    }
}

TEST_F(WriteBackTest, AReplacedFileKeepsItsCreationTime)
{
    const fs::path target = m_folder / "born.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(target, 16, 16, 3));
    // 2001-02-03, as a FILETIME.
    const FILETIME born{0x5A6B7C00u, 0x01C08D9Au};
    // The time can be stored only where the file system supports it; elsewhere the test is
    // skipped, not failed.
    if (!SetFileCreationTime(target.u16string(), born))
        GTEST_SKIP() << "the file system keeps no extended attributes";
    ASSERT_TRUE(CImageOperationHelper::WriteProcessedImage(Request(target)).written);
    const std::optional<FILETIME> now = GetFileCreationTime(target.u16string());
    ASSERT_TRUE(now.has_value());
    // Both halves must match exactly, so the time may not be rounded on the way: a FILETIME counts
    // steps of 100 nanoseconds.
    EXPECT_EQ(now->dwLowDateTime, born.dwLowDateTime);
    EXPECT_EQ(now->dwHighDateTime, born.dwHighDateTime);
}

// The colour-space fix: the written EXIF says sRGB (1) or Uncalibrated (65535) and keeps no
// interoperability directory, whose index would now be untrue.
TEST_F(WriteBackTest, TheColourSpaceFixDropsTheInteroperabilityItems)
{
    // An outside program writes and reads the tags, so the result does not depend on the metadata
    // code under test.
    const std::string exiftool = "/usr/bin/exiftool";
    if (!orquil::test::HaveProgram(exiftool))
        GTEST_SKIP() << "exiftool is not installed";
    int status = 0;
    // The source starts as 65535 with both interoperability items, so the sRGB round has to change
    // the value to 1 and each round has something to drop.
    orquil::test::RunProgram({exiftool, "-q", "-overwrite_original", "-EXIF:ColorSpace=65535",
                              "-InteropIndex=R98", "-InteropVersion=0100", m_source.string()},
                             &status);
    ASSERT_EQ(status, 0);
    // Makes sure the item really is in the source; otherwise its absence from the targets would
    // prove nothing.
    ASSERT_NE(orquil::test::RunProgram({exiftool, "-s3", "-InteropIndex", m_source.string()}), "");
    for (const bool sRGB : {true, false}) {
        // SetUp opened the picture before the tags were added, so it is opened again to have the
        // new metadata read. The pixels decoded earlier still serve as the page.
        m_image = std::make_unique<Image>(Wide(m_source).c_str(), 0);
        ASSERT_EQ(m_image->Open(), 0);
        const fs::path target = m_folder / (sRGB ? "srgb.jpg" : "uncalibrated.jpg");
        ProcessedImageWrite request = Request(target);
        request.writeMetadata = true;
        request.fixColorSpace = true;
        request.colorSpaceIsSRGB = sRGB;
        ASSERT_TRUE(CImageOperationHelper::WriteProcessedImage(request).written);
        // With -s3 the bare value is printed and with -n as a number, hence "1" and a line end. A
        // tag that is absent prints nothing, which the next check relies on.
        EXPECT_EQ(orquil::test::RunProgram({exiftool, "-s3", "-n", "-EXIF:ColorSpace", target.string()}),
                  sRGB ? "1\n" : "65535\n");
        EXPECT_EQ(orquil::test::RunProgram({exiftool, "-s3", "-InteropIndex", "-InteropVersion", target.string()}), "");
    }
}

} // namespace

/*
 * Keeps, discards and restores the first copy of a picture about to be overwritten, using real
 * files in temporary folders. The fixture's data manager hands out the controller and owns
 * scripted callbacks that stand in for the user: a test sets their answers before a call and reads
 * their counters after it. The usual path is keep, overwrite, then restore or discard, with the
 * outcome checked on disk and, in some tests, in the manager's flags and settings. The last test
 * goes through complete saves instead of calling the keep step directly.
 */
#include "imageio/COriginalsController.h"
#include "imageio/SaveAsRequest.h"
#include "platform/base/Text.h"
#include "tests/imageio/saving/SavingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

class ScriptedCallbacks : public ISaverCallbacks {
public:
    bool saveOriginals = true;
    int answer = 0;
    int asked = 0;
    // Holds the reason of the latest question only, and stays 0 until one is asked.
    int lastReason = 0;
    int failures = 0;
    bool IsSaveOriginalsEnabled() override { return saveOriginals; }
    int AskContinueWithoutOriginal(HWND, int reason) override
    {
        ++asked;
        lastReason = reason;
        return answer;
    }
    void ReportRestoreFailure(const std::u16string&) override { ++failures; }
};

// Looks at the mode bits instead of trying to write, so the answer is the same for a privileged
// user. Mode 0444 & 0222 is 0 and counts as read-only; 0644 & 0222 is 0200 and does not. A missing
// file gives false, because stat fails.
bool IsReadOnly(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0;
}

class OriginalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto callbacks = std::make_unique<ScriptedCallbacks>();
        // The raw pointer has to be taken before the move, which leaves the local unique_ptr
        // empty. The manager owns the object from then on, so the pointer is good only while the
        // manager keeps it.
        m_callbacks = callbacks.get();
        m_manager.SetCallbacks(std::move(callbacks));
    }
    COriginalsController& controller() { return m_manager.GetOriginalsController(); }
    fs::path File(const std::string& name, const std::string& content)
    {
        const fs::path path = m_dir.path() / name;
        WriteFile(path, content);
        return path;
    }
    // Only builds the path and does not check that anything is there: photos/a.jpg gives
    // photos/[Originals]/a.jpg.
    fs::path OriginalOf(const fs::path& path) { return path.parent_path() / "[Originals]" / path.filename(); }

    // Declared before the manager, so it is destroyed after it and the folder outlives the
    // manager.
    ScopedTempDir m_dir;
    CFileSystemDataManager m_manager;
    ScriptedCallbacks* m_callbacks = nullptr;
};

TEST_F(OriginalsTest, FirstOriginalIsKeptReadOnlyInAHiddenFolder)
{
    const fs::path file = File("photo.jpg", "first");
    ASSERT_EQ(controller().BeforeReplace(U16(file), 0, 0, 1), 1);
    WriteFile(file, "second");
    // By now the file holds "second". The call still reports 1, but must not replace the copy made
    // by the first call.
    ASSERT_EQ(controller().BeforeReplace(U16(file), 0, 0, 1), 1);
    EXPECT_EQ(ReadFile(OriginalOf(file)), "first");
    EXPECT_TRUE(IsReadOnly(OriginalOf(file)));
    EXPECT_TRUE(HasOriginal(U16(file), &m_manager));
    EXPECT_TRUE(m_manager.GetFlag(U16(file.parent_path() / "[Originals]"), CFileSystemDataManager::ExcludedFlag));
    // The hidden mark can only be checked where the file system stores extended attributes.
    if (KeepsExtendedAttributes(m_dir.path())) {
        EXPECT_TRUE(HasHiddenMark(U16(file.parent_path() / "[Originals]")));
    }
}

TEST_F(OriginalsTest, ReadOnlyFileIsKeptToo)
{
    // It is about to be replaced all the same: skipping it would lose its only old copy.
    const fs::path file = File("locked.jpg", "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(controller().KeepOriginal(U16(file), nullptr, 0), 1);
    EXPECT_EQ(ReadFile(OriginalOf(file)), "old");
}

TEST_F(OriginalsTest, OptionOffKeepsNothingUnlessForced)
{
    m_callbacks->saveOriginals = false;
    const fs::path file = File("photo.jpg", "old");
    // A result of 1 means that the caller may go on, not that a copy exists: here nothing is kept.
    EXPECT_EQ(controller().KeepOriginal(U16(file), nullptr, 0), 1);
    EXPECT_FALSE(fs::exists(OriginalOf(file)));
    // The last argument, 1, overrides the switched-off option.
    EXPECT_EQ(controller().KeepOriginal(U16(file), nullptr, 1), 1);
    EXPECT_TRUE(fs::exists(OriginalOf(file)));
    // A controller without a manager has no callbacks to consult and must still let the caller go
    // on. The copy from the forced call is already there, so only the result is checked.
    COriginalsController alone(nullptr);
    EXPECT_EQ(alone.KeepOriginal(U16(file), nullptr, 0), 1);
}

TEST_F(OriginalsTest, FailedFolderAsksWhetherToGoOn)
{
    const fs::path file = File("photo.jpg", "old");
    // A plain file under the folder's name makes creating the folder fail, whatever rights the
    // test runs with.
    WriteFile(m_dir.path() / "[Originals]", "a file where the folder belongs");
    m_callbacks->answer = 2;
    EXPECT_EQ(controller().KeepOriginal(U16(file), nullptr, 0), 0);
    // This is the reason passed by the controller; that it equals the scripted answer is a
    // coincidence.
    EXPECT_EQ(m_callbacks->lastReason, 2);
    m_callbacks->answer = 23;
    EXPECT_EQ(controller().KeepOriginal(U16(file), nullptr, 0), 1);
    // One question for each failed attempt: the first answer is not remembered for the second
    // call.
    EXPECT_EQ(m_callbacks->asked, 2);
}

TEST_F(OriginalsTest, DiscardRemovesTheOriginalAndTheEmptyFolder)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    const fs::path first = File("a.jpg", "a");
    const fs::path second = File("b.jpg", "b");
    ASSERT_EQ(controller().KeepOriginal(U16(first), nullptr, 0), 1);
    ASSERT_EQ(controller().KeepOriginal(U16(second), nullptr, 0), 1);
    // The sidecar's suffix is added to the whole name, a.jpg.xmp, so concat is used and not
    // replace_extension.
    WriteFile(fs::path(OriginalOf(first)).concat(".xmp"), "<x/>");
    ASSERT_TRUE(controller().DiscardOriginal(m_manager.GetDirEntryFromPath(U16(first))));
    EXPECT_FALSE(fs::exists(OriginalOf(first)));
    EXPECT_FALSE(fs::exists(fs::path(OriginalOf(first)).concat(".xmp")));
    // The other original still needs the folder, which may go only with the last one.
    EXPECT_TRUE(fs::exists(OriginalOf(second)));
    ASSERT_TRUE(controller().DiscardOriginal(m_manager.GetDirEntryFromPath(U16(second))));
    EXPECT_FALSE(fs::exists(m_dir.path() / "[Originals]"));
    EXPECT_EQ(ReadFile(first), "a");
}

TEST_F(OriginalsTest, RestoreBringsTheOriginalBackAndTrashesTheEdit)
{
    // Moves the data folder into the temporary one, so the edit lands in data/Trash here and not
    // in the user's own Trash.
    ScopedDataHome home(m_dir.path() / "data");
    // No encoder writes this kind of file, so no metadata is carried over.
    const fs::path file = File("scan.dat", "original");
    ASSERT_EQ(controller().KeepOriginal(U16(file), nullptr, 1), 1);
    WriteFile(file, "edited");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(controller().RestoreOriginal(m_manager.GetDirEntryFromPath(U16(file)), nullptr), 1);
    EXPECT_EQ(ReadFile(file), "original");
    // The kept copy was read-only; the restored file must not inherit that.
    EXPECT_FALSE(IsReadOnly(file));
    EXPECT_FALSE(fs::exists(OriginalOf(file)));
    EXPECT_FALSE(fs::exists(file.parent_path() / "[Originals]"));
    EXPECT_EQ(ReadFile(m_dir.path() / "data/Trash/files/scan.dat"), "edited");
    EXPECT_NE(ReadFile(m_dir.path() / "data/Trash/info/scan.dat.trashinfo").find("Path=" + file.string()),
              std::string::npos);
    // Nothing kept: nothing to do.
    EXPECT_EQ(controller().RestoreOriginal(m_manager.GetDirEntryFromPath(U16(file)), nullptr), 1);
    EXPECT_EQ(m_callbacks->failures, 0);
    // No temporary name is left beside the file.
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(m_dir.path()))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"data", "scan.dat"}));
}

// Whatever step of a restore fails, the file keeps its name and its edited content, the kept
// original, its sidecar, the settings and the flag stay, nothing goes to the Trash and no
// temporary file is left; the failure is reported once.
TEST_F(OriginalsTest, AFailedRestoreLeavesTheFileAndItsStateAsTheyWere)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    enum class Fault { RestoredCopyCannotTakeTheName, TrashUnusable };
    // Both rounds share the fixture's manager and callbacks, so each has its own folder and resets
    // the failure count.
    for (const Fault fault : {Fault::RestoredCopyCannotTakeTheName, Fault::TrashUnusable}) {
        SCOPED_TRACE(fault == Fault::TrashUnusable ? "the Trash cannot be used" : "the final rename fails");
        ScopedTempDir dir;
        ScopedDataHome home(dir.path() / "data");
        fs::create_directories(dir.path() / "data");
        if (fault == Fault::TrashUnusable)
            WriteFile(dir.path() / "data/Trash", "a file where the Trash belongs");
        const fs::path folder = dir.path() / "photos";
        fs::create_directories(folder);
        const fs::path file = folder / "photo.jpg";
        ASSERT_TRUE(WriteJpeg(file, MakePicture(32, 24)));
        ASSERT_EQ(controller().KeepOriginal(U16(file), nullptr, 1), 1);
        const std::string original = ReadFile(OriginalOf(file));
        // The two pictures differ in size, so the edited file and the kept original cannot be
        // mistaken for each other below.
        ASSERT_TRUE(WriteJpeg(file, MakePicture(16, 16)));
        const std::string edited = ReadFile(file);
        const fs::path sidecar = fs::path(OriginalOf(file)).concat(".xmp");
        WriteFile(sidecar, "<x/>");
        m_manager.SetFlag(U16(file), CFileSystemDataManager::HasOriginalFlag, true);
        m_manager.SetDevelopSettings(U16(file), u"Exposure=1");
        m_callbacks->failures = 0;
        if (fault == Fault::RestoredCopyCannotTakeTheName) {
            // Deletes the restored copy just before it would take the file's name, which leaves
            // the rename without a source. The plus sign turns the lambda into a plain function
            // pointer, which is possible because it captures nothing.
            orquil::detail::SetRestoreRenameHookForTest(+[](const std::u16string& restoredCopy, const std::u16string&) {
                fs::remove(fs::path(orquil::text::Utf16ToUtf8(restoredCopy)));
            });
        }
        const int result = controller().RestoreOriginal(m_manager.GetDirEntryFromPath(U16(file)), nullptr);
        // The hook outlives the call, so it is cleared before any check; otherwise it would go on
        // deleting restored copies in later restores.
        orquil::detail::SetRestoreRenameHookForTest(nullptr);

        EXPECT_EQ(result, 0);
        EXPECT_EQ(m_callbacks->failures, 1);
        // Compared inside EXPECT_TRUE so that a failure does not print the bytes of a whole JPEG.
        EXPECT_TRUE(ReadFile(file) == edited) << "the file lost its edited content";
        EXPECT_TRUE(ReadFile(OriginalOf(file)) == original) << "the kept original changed";
        EXPECT_TRUE(IsReadOnly(OriginalOf(file)));
        EXPECT_EQ(ReadFile(sidecar), "<x/>");
        EXPECT_TRUE(m_manager.GetFlag(U16(file), CFileSystemDataManager::HasOriginalFlag));
        EXPECT_EQ(m_manager.GetDevelopSettings(U16(file)), u"Exposure=1");
        EXPECT_FALSE(fs::exists(dir.path() / "data/Trash/files/photo.jpg"));
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(folder))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"[Originals]", "photo.jpg"}));
    }
}

TEST_F(OriginalsTest, TwoSavesOfAJpegKeepTheFirstOriginalAndRestoreBringsItBack)
{
    if (!StartStandardPlugIns())
        GTEST_SKIP() << "the standard plug-in (IDE_ZELStd.qxm) is not built";
    ScopedDataHome home(m_dir.path() / "data");
    const fs::path file = m_dir.path() / "photo.jpg";
    ASSERT_TRUE(WriteJpeg(file, MakePicture(32, 24)));
    const std::string first = ReadFile(file);
    const std::string firstScan = JpegScanData(file);
    for (int save = 0; save < 2; ++save) {
        SaveAsRequest request;
        // Widths 16 and 17 give each save a different picture, and both differ from the 32 by 24
        // original. The second save finds an original already kept and must leave it alone.
        request.sourceDIB = MakePicture(16 + save, 16);
        request.sourcePath = U16(file);
        request.targetPath = U16(file);
        request.formatCode = kJpegFormatCode;
        request.keepOriginalOnOverwrite = 1;
        request.originals = &controller();
        request.reportFailure = 0;
        ASSERT_TRUE(RunSaveAsDialog(request));
    }
    EXPECT_EQ(ReadFile(OriginalOf(file)), first);
    EXPECT_NE(ReadFile(file), first);
    EXPECT_TRUE(IsReadOnly(OriginalOf(file)));
    EXPECT_TRUE(m_manager.GetFlag(U16(file), CFileSystemDataManager::HasOriginalFlag));
    EXPECT_EQ(controller().RestoreOriginals({m_manager.GetDirEntryFromPath(U16(file))}, nullptr), 1);
    EXPECT_FALSE(fs::exists(OriginalOf(file)));
    // Compares the image data and not the whole file, since a restore may carry metadata over into
    // a JPEG.
    EXPECT_EQ(JpegScanData(file), firstScan);
    EXPECT_TRUE(fs::exists(m_dir.path() / "data/Trash/files/photo.jpg"));
}

} // namespace

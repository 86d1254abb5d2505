// The file tab over a real catalogue and offscreen windows: what it shows for one entry, several
// entries and a file with a folder; the attribute boxes (mixed states, one click for all, a
// refused change, a vanished file, an optical disc); the folder link; the size scan that starts
// once per settled selection and stops when the selection changes.
#include "properties/CPropsFileDlg.h"

#include "browser/UpdateTypes.h"
#include "core/LocaleFormat.h"
#include "core/ThreadLib.h"
#include "core/Volumes.h"
#include "options/GeneralOptions.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/TextFormat.h"
#include "platform/base/TimeConv.h"
#include "platform/window/WindowFunctions.h"
#include "ui/controls/CLabel.h"
#include "properties/editors/CDBDateEdit.h"
#include "properties/CPropertyBar2.h"

#include "tests/support/FakeBrowserFrame.h"
#include "tests/properties/PropsMergeTestSupport.h"
#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QMainWindow>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Supplies the selection set by the test and records what the file tab asks of the frame: folders
// to browse, change notices and summary requests.
class FileTabFrame : public orquil::test::FakeBrowserFrame {
public:
    void GetEntries(int, CDirRefTable& entries, int) override
    {
        for (int i = 0; i < selection.GetCount(); ++i)
            entries.Add(selection.GetAt(i));
    }
    void BrowseFolders(const CDirRefTable& folders, int, int) override
    {
        // Paths are appended across calls, so a second click on the link shows up as a second
        // element.
        for (int i = 0; i < folders.GetCount(); ++i)
            browsed.push_back(folders.GetAt(i)->GetPath());
    }
    void OnDirEntriesChanged(const CDirRefTable& entries) override
    {
        // Calls and entries are counted apart: one notice about two files gives 1 and 2.
        ++changedNotices;
        changedCount += entries.GetCount();
    }
    void ComputeSelectionProperties(const CDirRefTable&, int, int) override { ++summaries; }

    CDirRefTable selection;
    std::vector<std::u16string> browsed;
    int changedNotices = 0;
    int changedCount = 0;
    int summaries = 0;
};

/// The test volume as an optical disc.
class OpticalVolumes : public VolumeProvider {
public:
    explicit OpticalVolumes(std::shared_ptr<VolumeProvider> volumes) : m_volumes(std::move(volumes)) {}
    std::vector<VolumeInfo> GetVolumes() override
    {
        // Works on the list returned by the wrapped provider and relabels each volume in it, so a
        // file is still found on its usual volume, now reported as a disc. The volume holding the
        // test files is covered without having to know which one it is.
        std::vector<VolumeInfo> discs = m_volumes->GetVolumes();
        for (VolumeInfo& disc : discs) {
            disc.fsType = "iso9660";
            disc.optical = true;
        }
        return discs;
    }

private:
    std::shared_ptr<VolumeProvider> m_volumes;
};

// Builds an expected text from the same string resource the tab uses, so the tests do not depend
// on the language. The arguments must match the placeholders in type and order; string 740 takes
// the number of files, then the number of folders.
std::u16string Format(UINT id, ...)
{
    const std::u16string format = orquil::lang::LoadString(id);
    std::u16string text;
    va_list args;
    va_start(args, id);
    orquil::text::FormatV(text, format.c_str(), args);
    va_end(args);
    return text;
}

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Expected sizes go through the application's own formatter, so a test states bytes and not a
// localised text.
QString SizeText(std::uint64_t bytes)
{
    return Q(FormatFileSizeShort(orquil::lang::GetResourceHandle(), bytes));
}

// Looks at the mode bits and not at whether this process may write, because root can write to a
// file that has no write bit. A missing file counts as not writable.
bool Writable(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

/// Sets or clears the immutable flag, which refuses a mode change even to root; false when the
/// file system or the process cannot.
bool SetImmutable(const fs::path& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first, so that setting or clearing the one bit leaves the others
    // as they were.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // With FS_IMMUTABLE_FL as bit F, switching on gives flags | F and switching off flags &
        // ~F; repeating either changes nothing.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

class FileTabTest : public ::testing::Test {
protected:
    // The order matters: the application and the thread library come first, timers are held before
    // any window can start one, and the default tab is chosen before the bar is created.
    void SetUp() override
    {
        orquil::test::PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
        // The one-second timer runs only when a test fires it.
        orquil::window::HoldTimers(true);
        m_frame.SetDataManager(&m_files.Data());
        // The file tab in view: the bar fills only the tabs in view as the selection moves.
        {
            auto group = m_frame.GetOptions()->GetPropertiesOptions();
            // The guard lives in its own block, so it is released before the bar is built on the
            // same options.
            auto guard = group.GetGuard();
            guard.Lock()->DefaultPropertyTab = CPropertyBar2::kTabFile;
        }
        m_window.resize(800, 700);
        m_bar = new CPropertyBar2(nullptr, &m_frame);
        ASSERT_TRUE(m_bar->Create(&m_window));
        m_window.show();
        m_bar->show();
        ASSERT_TRUE(m_bar->HasContents());
        // Belongs to the bar and is valid until TearDown deletes it.
        m_tab = m_bar->GetFileTab();
        ASSERT_NE(m_tab, nullptr);
    }
    void TearDown() override
    {
        // An immutable file cannot be deleted, not even by root, so the flag is cleared while the
        // fixture's files still exist. TearDown also runs after a failed assertion, so the flag
        // does not outlast the test.
        if (!m_immutable.empty())
            SetImmutable(m_immutable, false);
        delete m_bar;
        // Timers are let go after the bar and its file tab are deleted, so a size timer left
        // pending by a test has no tab to reach.
        orquil::window::HoldTimers(false);
        // Set only by the optical disc test. The provider is global, so the real one is put back
        // for the tests that follow.
        if (m_volumes)
            SetVolumeProvider(m_volumes);
    }

    // Replaces the selection, updates the bar and runs the queued events. This does not fire the
    // size timer, so no scan starts from here.
    void Select(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        m_frame.selection.RemoveAll();
        for (const DirEntryRefCountPtr& entry : entries) {
            // As the file list has them: their file facts read.
            std::uint64_t size = 0;
            entry->GetFileSize(size, 0);
            m_frame.selection.Add(entry);
        }
        UpdateType update(UpdateCode::SelectionChanged);
        m_bar->Update(&m_frame, &update);
        orquil::test::DrainEvents();
    }

    // Makes a folder with a single file of the given length, so its measured total equals
    // fileBytes. The stream is a temporary and closes at the end of its statement, so the data is
    // on disk before the entry is looked up.
    DirEntryRefCountPtr Folder(const std::string& name, std::size_t fileBytes)
    {
        const fs::path folder = m_files.Pictures() / name;
        fs::create_directories(folder);
        std::ofstream(folder / "inside.jpg", std::ios::binary) << std::string(fileBytes, 'f');
        return m_files.Data().GetDirEntryFromPath(folder.u16string(), {});
    }

    // Runs the pending size timer at once instead of waiting a second. The tests assert the
    // result, so a selection that started no timer is noticed.
    bool FireSizeTimer() { return orquil::window::FireTimer(m_tab->GetSafeHwnd(), CPropsFileDlg::kSizeTimer) != FALSE; }

    // A date field without a date reads "---".
    QString DateText(int id) const { return m_tab->GetDateControl(id)->text(); }

    orquil::test::PropsAppFirst m_app;
    orquil::test::CatalogueFiles m_files;
    FileTabFrame m_frame;
    QMainWindow m_window;
    CPropertyBar2* m_bar = nullptr;
    CPropsFileDlg* m_tab = nullptr;
    // Empty unless a test has made a file immutable; TearDown goes by that.
    fs::path m_immutable;
    std::shared_ptr<VolumeProvider> m_volumes;
};

// Checks the fields first, then clicks the boxes and compares three things each time: the file on
// disk, the box, and the notices to the frame.
TEST_F(FileTabTest, OneFileShowsItsNameFolderTypeSizeAndDatesAndBothBoxesChangeTheFile)
{
    DirEntryRefCountPtr file = m_files.File("beach.jpg", true, std::string(1500, 'b'));
    Select({file});
    EXPECT_TRUE(m_tab->IsApplicable(m_bar->GetSelection()));
    EXPECT_EQ(m_tab->GetNameText(), Q(file->GetDisplayNameCached()));
    EXPECT_TRUE(m_tab->GetNameText().startsWith(QStringLiteral("beach")));
    EXPECT_EQ(m_tab->GetLocationLink()->text(), Q(m_files.Pictures().u16string()));
    EXPECT_FALSE(m_tab->GetTypeText().isEmpty()) << "the MIME database names JPEG files";
    EXPECT_EQ(m_tab->GetTypeText(), Q(file->GetTypeName()));
    EXPECT_EQ(m_tab->GetSizeText(), SizeText(1500));
    EXPECT_NE(DateText(CPropsFileDlg::kModified), QStringLiteral("---"));
    EXPECT_NE(DateText(CPropsFileDlg::kAccessed), QStringLiteral("---"));
    FILETIME created{};
    // Not all file systems record a creation time, so the expectation follows what the entry
    // reports. A time of zero ticks counts as none.
    if (file->GetCreatedTime(created, 0) && orquil::time::ToTicks(created) != 0)
        EXPECT_NE(DateText(CPropsFileDlg::kCreated), QStringLiteral("---"));
    else
        EXPECT_EQ(DateText(CPropsFileDlg::kCreated), QStringLiteral("---")) << "no birth time on this file system";

    QCheckBox* readOnly = m_tab->GetReadOnlyBox();
    QCheckBox* hidden = m_tab->GetHiddenBox();
    ASSERT_TRUE(readOnly->isEnabled());
    ASSERT_TRUE(hidden->isEnabled());
    EXPECT_EQ(readOnly->checkState(), Qt::Unchecked);
    EXPECT_EQ(hidden->checkState(), Qt::Unchecked);

    const fs::path path = m_files.Pictures() / "beach.jpg";
    // The click has to reach the disk: the mode loses its write bits, the box stays checked, and
    // the frame gets one notice.
    QTest::mouseClick(readOnly, Qt::LeftButton);
    EXPECT_FALSE(Writable(path));
    EXPECT_EQ(readOnly->checkState(), Qt::Checked);
    EXPECT_EQ(m_frame.changedNotices, 1);
    EXPECT_EQ(m_frame.summaries, 1) << "the read-only box renews the selection summary";
    QTest::mouseClick(hidden, Qt::LeftButton);
    EXPECT_TRUE(HasHiddenMark(path.u16string()));
    EXPECT_EQ(hidden->checkState(), Qt::Checked);
    EXPECT_EQ(m_frame.changedNotices, 2);
    // Still 1 after the second notice: the hidden box announces the change but asks for no new
    // summary.
    EXPECT_EQ(m_frame.summaries, 1);
    // The way back: clearing the box gives the file a write bit again.
    QTest::mouseClick(readOnly, Qt::LeftButton);
    EXPECT_TRUE(Writable(path));
}

TEST_F(FileTabTest, SeveralEntriesShowCountsTheCommonFolderAndTypeAndNoDates)
{
    DirEntryRefCountPtr a = m_files.File("a.jpg", true, std::string(100, 'a'));
    DirEntryRefCountPtr b = m_files.File("b.jpg", true, std::string(200, 'b'));
    Select({a, b});
    // Two files and no folder.
    EXPECT_EQ(m_tab->GetNameText(), Q(Format(740, 2, 0)));
    EXPECT_EQ(m_tab->GetLocationLink()->text(), Q(orquil::lang::LoadString(741) + m_files.Pictures().u16string()));
    EXPECT_EQ(m_tab->GetTypeText(), Q(orquil::lang::LoadString(743) + a->GetTypeName()));
    // 100 and 200 bytes add up to 300. With no folder selected, the total is there without a scan.
    EXPECT_EQ(m_tab->GetSizeText(), SizeText(300));
    for (int id : {CPropsFileDlg::kCreated, CPropsFileDlg::kModified, CPropsFileDlg::kAccessed})
        EXPECT_EQ(DateText(id), QStringLiteral("---"));

    // Another type, and files of two folders outside the catalogue: no identifier to share.
    DirEntryRefCountPtr text = m_files.File("notes.txt", false);
    // One JPEG and one text file: the type line becomes a fixed text with no type name after it.
    Select({a, text});
    EXPECT_EQ(m_tab->GetTypeText(), Q(orquil::lang::LoadString(744)));
    // Both folders lie beside the picture folder, not inside it.
    const fs::path elsewhere = m_files.Pictures().parent_path() / "elsewhere";
    const fs::path further = m_files.Pictures().parent_path() / "further";
    fs::create_directories(elsewhere);
    fs::create_directories(further);
    std::ofstream(elsewhere / "c.jpg") << "c";
    std::ofstream(further / "d.jpg") << "d";
    DirEntryRefCountPtr c = m_files.Data().GetDirEntryFromPath((elsewhere / "c.jpg").u16string(), {});
    DirEntryRefCountPtr d = m_files.Data().GetDirEntryFromPath((further / "d.jpg").u16string(), {});
    Select({c, d});
    EXPECT_EQ(m_tab->GetLocationLink()->text(), Q(orquil::lang::LoadString(742)));
    // The same entry twice counts as several entries with one folder, so the path is shown again,
    // here without help from the catalogue.
    Select({c, c});
    EXPECT_EQ(m_tab->GetLocationLink()->text(), Q(orquil::lang::LoadString(741) + elsewhere.u16string()));
}

// Follows the two stages of a folder's size: the stored figure right after the selection, then the
// measured one once the timer has fired and the scan has finished.
TEST_F(FileTabTest, AFolderIsMeasuredOnDiskOnceTheSelectionSettled)
{
    DirEntryRefCountPtr file = m_files.File("photo.jpg", true, std::string(100, 'p'));
    DirEntryRefCountPtr folder = Folder("trip", 5000);
    // A link back up is not followed: the scan ends and counts the tree once.
    fs::create_directory_symlink("..", m_files.Pictures() / "trip" / "up");
    // Beyond 4 GB, sparse: its whole size.
    constexpr std::uint64_t kSparse = 5ull * 1024 * 1024 * 1024;
    // Creates the empty file that resize_file needs; it cannot make one itself.
    std::ofstream(m_files.Pictures() / "trip" / "video.bin");
    // Grows the file to 5368709120 bytes without writing data. A sum kept in 32 bits would lose
    // 4294967296 of that and show about 1 GB.
    fs::resize_file(m_files.Pictures() / "trip" / "video.bin", kSparse);
    Select({file, folder});
    std::uint64_t storedFolder = 0;
    // The expected first figure is read from the entry, since what a file system stores as the
    // size of a folder varies.
    folder->GetFileSize(storedFolder, 3);
    EXPECT_EQ(m_tab->GetNameText(), Q(Format(740, 1, 1)));
    EXPECT_EQ(m_tab->GetSizeText(), SizeText(100 + storedFolder)) << "stored sizes first";
    EXPECT_EQ(m_tab->GetScansStarted(), 0);
    // The timer is pending with a period of 1000 ms, but no scan has begun.
    EXPECT_EQ(orquil::window::GetTimerPeriod(m_tab->GetSafeHwnd(), CPropsFileDlg::kSizeTimer), 1000u);

    ASSERT_TRUE(FireSizeTimer());
    EXPECT_EQ(m_tab->GetScansStarted(), 1);
    // A period of 0 means the timer is gone, so it cannot start a second scan for the same
    // selection.
    EXPECT_EQ(orquil::window::GetTimerPeriod(m_tab->GetSafeHwnd(), CPropsFileDlg::kSizeTimer), 0u)
        << "one scan per settled selection";
    // The scan finishes on its own time, so events are pumped until the final text shows: 100 for
    // the photo, 5000 for inside.jpg and the sparse file on top.
    ASSERT_TRUE(orquil::test::PumpEventsUntil([&] { return m_tab->GetSizeText() == SizeText(5100 + kSparse); }))
        << m_tab->GetSizeText().toStdString();
}

TEST_F(FileTabTest, TwoChangesWithinASecondStartOneScanAndAChangeStopsARunningOne)
{
    DirEntryRefCountPtr first = Folder("first", 1000);
    DirEntryRefCountPtr second = Folder("second", 7000);
    Select({first});
    // Comes before the timer of the first selection has fired, so a single firing serves both
    // changes and the scan measures the second folder.
    Select({second});
    ASSERT_TRUE(FireSizeTimer());
    EXPECT_EQ(m_tab->GetScansStarted(), 1);
    ASSERT_TRUE(orquil::test::PumpEventsUntil([&] { return m_tab->GetSizeText() == SizeText(7000); }));

    // A scan still running when the selection changes is over before the new one shows.
    Select({first});
    ASSERT_TRUE(FireSizeTimer());
    // Sent straight after the scan has started, with no events pumped in between.
    Select({second});
    // The selection change itself has to end the scan; the test does not wait for it.
    EXPECT_FALSE(m_tab->IsScanRunning());
    std::uint64_t stored = 0;
    second->GetFileSize(stored, 3);
    // A total the stopped scan had already queued would be delivered here and replace the stored
    // size, which the next check would catch.
    orquil::test::DrainEvents();
    EXPECT_EQ(m_tab->GetSizeText(), SizeText(stored)) << "no total of the earlier selection arrives";
}

TEST_F(FileTabTest, ThreeFilesOneReadOnlyOneClickMakesAllThreeAlike)
{
    DirEntryRefCountPtr a = m_files.File("a.jpg");
    DirEntryRefCountPtr b = m_files.File("b.jpg");
    DirEntryRefCountPtr c = m_files.File("c.jpg");
    // Takes away just the write bits of b.jpg; its read bits stay.
    fs::permissions(m_files.Pictures() / "b.jpg",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    Select({a, b, c});
    QCheckBox* box = m_tab->GetReadOnlyBox();
    EXPECT_TRUE(box->isTristate());
    // One of three files is read-only, so the box is in its third state. The hidden box, on which
    // all three agree, offers two states only.
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(m_tab->GetHiddenBox()->isTristate());
    EXPECT_EQ(m_tab->GetHiddenBox()->checkState(), Qt::Unchecked);

    // From the mixed state one click goes to checked, not to unchecked, and applies to the whole
    // selection. The files then agree, so the third state is withdrawn.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isTristate());
    EXPECT_EQ(box->checkState(), Qt::Checked);
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_FALSE(Writable(m_files.Pictures() / name)) << name;
    EXPECT_EQ(m_frame.changedNotices, 1);
    // b.jpg was read-only before the click, which leaves a.jpg and c.jpg.
    EXPECT_EQ(m_frame.changedCount, 2) << "only the files that changed are announced";
}

TEST_F(FileTabTest, ARefusedChangeShowsWhatTheFileHas)
{
    DirEntryRefCountPtr file = m_files.File("locked.jpg");
    const fs::path path = m_files.Pictures() / "locked.jpg";
    // Setting the flag needs a file system that supports it and a privileged process; without them
    // the test is skipped, not failed.
    if (!SetImmutable(path, true))
        GTEST_SKIP() << "the file system or the process cannot make a file immutable";
    // Noted as soon as the flag is set, so TearDown clears it even if a later assertion ends the
    // test.
    m_immutable = path;
    Select({file});
    QCheckBox* box = m_tab->GetReadOnlyBox();
    // The immutable flag is no mode bit: the file still has its write bits and so is not shown as
    // read-only before the click.
    ASSERT_EQ(box->checkState(), Qt::Unchecked);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(Writable(path));
    EXPECT_EQ(box->checkState(), Qt::Unchecked) << "the box shows the file's state, not the click";
    EXPECT_EQ(m_frame.changedNotices, 0) << "nothing changed, nothing announced";
}

TEST_F(FileTabTest, AVanishedFileDisablesTheBoxes)
{
    DirEntryRefCountPtr gone = m_files.File("gone.jpg");
    // Removed after the entry was made, so the selection holds an entry whose file no longer
    // exists.
    fs::remove(m_files.Pictures() / "gone.jpg");
    Select({gone});
    EXPECT_FALSE(m_tab->GetReadOnlyBox()->isEnabled());
    EXPECT_FALSE(m_tab->GetHiddenBox()->isEnabled());
    // With no file to ask, the tab shows read-only as checked and hidden as unchecked, both
    // disabled.
    EXPECT_EQ(m_tab->GetReadOnlyBox()->checkState(), Qt::Checked);
    EXPECT_EQ(m_tab->GetHiddenBox()->checkState(), Qt::Unchecked);

    DirEntryRefCountPtr kept = m_files.File("kept.jpg");
    // One vanished file is enough to lock the box for the whole selection. Although kept.jpg is
    // writable, the box reads checked and not mixed.
    Select({kept, gone});
    EXPECT_FALSE(m_tab->GetReadOnlyBox()->isEnabled());
    EXPECT_EQ(m_tab->GetReadOnlyBox()->checkState(), Qt::Checked);
}

TEST_F(FileTabTest, AFileOnAnOpticalDiscCannotBeChanged)
{
    // Saved before the swap: TearDown restores from this member, and the wrapper takes its volumes
    // from the same provider.
    m_volumes = GetVolumeProvider();
    // Swapped before the file is created and selected, so its volume is already reported as a disc
    // when the tab asks.
    SetVolumeProvider(std::make_shared<OpticalVolumes>(m_volumes));
    DirEntryRefCountPtr onDisc = m_files.File("on-disc.jpg");
    Select({onDisc});
    EXPECT_EQ(m_tab->GetNameText(), Q(onDisc->GetDisplayNameCached()));
    EXPECT_FALSE(m_tab->GetReadOnlyBox()->isEnabled());
    EXPECT_FALSE(m_tab->GetHiddenBox()->isEnabled());
    // The second file is on the same relabelled volume, so a selection of several is locked as
    // well.
    Select({onDisc, m_files.File("also.jpg")});
    EXPECT_FALSE(m_tab->GetReadOnlyBox()->isEnabled());
}

TEST_F(FileTabTest, TheLinkBrowsesToTheFolderOfTheFirstEntry)
{
    const fs::path other = m_files.Pictures().parent_path() / "other";
    fs::create_directories(other);
    std::ofstream(other / "x.jpg") << "x";
    DirEntryRefCountPtr first = m_files.Data().GetDirEntryFromPath((other / "x.jpg").u16string(), {});
    // The entries come from different folders, and the one in "other" is first. Had the link
    // followed the last entry, it would lead to the picture folder.
    Select({first, m_files.File("y.jpg")});
    CLabel* link = m_tab->GetLocationLink();
    EXPECT_TRUE(link->IsLink());
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->font().underline());
    // String 2064 has parts separated by line breaks; the tool tip uses the first.
    EXPECT_EQ(link->toolTip(), Q(orquil::lang::LoadString(2064)).section(QLatin1Char('\n'), 0, 0));
    QTest::mouseClick(link, Qt::LeftButton);
    // One click leads to exactly one folder, even with two entries selected.
    ASSERT_EQ(m_frame.browsed.size(), 1u);
    EXPECT_EQ(m_frame.browsed.front(), other.u16string());
    QTest::keyClick(link, Qt::Key_Return);
    EXPECT_EQ(m_frame.browsed.size(), 2u) << "the focused link follows Enter";
}

} // namespace

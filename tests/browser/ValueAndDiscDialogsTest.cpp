// The lookup-value picker and the excluded-disc question over the English bundle's templates,
// offscreen, with their catalogue answers made here.
#include "browser/CExcludedCDDriveWarningDlg.h"
#include "browser/CExcludedRemoveableDriveWarningDlg.h"
#include "browser/CViewFilter.h"
#include "core/Volumes.h"
#include "filemodel/data/CDataManager.h"
#include "tests/filemodel/FakeFolderServices.h"
#include "tests/support/TestSupport.h"
#include "browser/CMultiSelectionDlg.h"
#include "browser/CVaultrineMultisessionDlg.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "options/BrowserOptions.h"
#include "options/FileListOptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/FakeBrowserFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Builds the application on the first call and hands back that same object afterwards. It is held
// by a plain pointer and not deleted, so it outlives the suite's own teardown.
QApplication& DialogsApplication()
{
    // QApplication takes argc by reference and needs argc and argv valid for as long as it lives,
    // so all three are static rather than stack locals. argc is 1 because the closing nullptr is
    // not counted.
    static int argc = 1;
    static char name[] = "test_browser_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// A picker whose catalogue answers with the given items (none: the request fails).
class TestMultiSelectionDlg : public CMultiSelectionDlg {
public:
    // The caller's vector is passed on by reference, which lets a test look at it after OK or
    // Cancel. The override below cannot be reached while the base constructor runs, so the items
    // serve lookups made later, after construction.
    TestMultiSelectionDlg(std::int64_t key, std::vector<std::int64_t>& chosen,
                          std::optional<std::vector<MetadataLookupItem>> items)
        : CMultiSelectionDlg(nullptr, key, chosen), m_items(std::move(items))
    {
    }

protected:
    // The key is ignored here, so any difference between key 0 and key 7 comes from the dialog
    // itself. Without items the call fails and leaves the output alone; an empty vector is a
    // successful answer with no rows.
    bool GetLookupItems(std::int64_t, std::vector<MetadataLookupItem>& items) override
    {
        if (!m_items)
            return false;
        items = *m_items;
        return true;
    }

private:
    std::optional<std::vector<MetadataLookupItem>> m_items;
};

// Identifiers count up from 1 in argument order: Red, Green, Blue, Grey become 1, 2, 3, 4. Tests
// name the chosen values by these numbers, so reordering the arguments changes what their expected
// identifiers mean.
std::vector<MetadataLookupItem> Items(std::initializer_list<const char16_t*> values)
{
    std::vector<MetadataLookupItem> items;
    std::int64_t id = 0;
    for (const char16_t* value : values)
        items.push_back(MetadataLookupItem{++id, 7, "", value});
    return items;
}

// Gives null when the control is missing or is not a tree widget. Rows accepts that null; Select
// dereferences its list and needs a real one.
QTreeWidget* List(const orquil::ui::CDialog& dialog, int id)
{
    return qobject_cast<QTreeWidget*>(dialog.GetDlgItem(id));
}

// Reads the first column from top to bottom, so a comparison checks order as well as content. A
// null list gives no rows.
std::vector<std::u16string> Rows(const QTreeWidget* list)
{
    std::vector<std::u16string> rows;
    for (int row = 0; list && row < list->topLevelItemCount(); ++row)
        rows.push_back(list->topLevelItem(row)->text(0).toStdU16String());
    return rows;
}

// Replaces the old selection and then selects in argument order, which lets a test select from the
// bottom up. Each row whose text matches is selected, and a value without a row is passed over
// silently. Several values need a list that permits multiple selection.
void Select(QTreeWidget* list, std::initializer_list<const char16_t*> values)
{
    list->clearSelection();
    for (const char16_t* value : values) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (list->topLevelItem(row)->text(0) == QString::fromStdU16String(value))
                list->topLevelItem(row)->setSelected(true);
        }
    }
}

// click() runs the connected handlers before it returns, so the effect can be checked on the next
// line. Qt ignores the click on a disabled button. The assertion leaves only this helper, not the
// test that called it.
void Click(const orquil::ui::CDialog& dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

// A missing control counts as disabled. isEnabled() is also false when a parent widget is
// disabled.
bool Enabled(const orquil::ui::CDialog& dialog, int id)
{
    const QWidget* control = dialog.GetDlgItem(id);
    return control && control->isEnabled();
}

/// A frame that records what it is asked to include or exclude.
class RecordingFrame : public orquil::test::FakeBrowserFrame {
public:
    // The count grows over all calls, while the other fields describe the latest one. Paths are
    // cleared before copying, so an empty table leaves an empty list. Entries are dereferenced
    // without a check and must not be null.
    bool ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second) override
    {
        ++calls;
        lastParent = parent;
        lastExclude = exclude;
        lastArguments = {first, second};
        paths.clear();
        for (int i = 0; i < entries.GetCount(); ++i)
            paths.push_back(entries.GetAt(i)->GetPath());
        return true;
    }
    int calls = 0;
    HWND lastParent = nullptr;
    // Starts at -1 so that a frame which was never asked cannot be mistaken for one asked with 0,
    // the value expected when drives are included.
    int lastExclude = -1;
    std::pair<int, int> lastArguments{-1, -1};
    std::vector<std::u16string> paths;
};

// Makes an entry from a path alone, with empty links to other entries. The path is what
// RecordingFrame later reads back through GetPath().
DirEntryRefCountPtr FolderEntry(const std::u16string& path)
{
    auto asset = std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, true, false);
    return MakeDirEntry(asset, DirEntryRefCountPtr(), nullptr);
}

/// The question over the frame, with the catalogue's folder roots given here.
class TestWarningDlg : public CExcludedCDDriveWarningDlg {
public:
    TestWarningDlg(IBrowser* browser, std::vector<FolderRootRecord> roots)
        : CExcludedCDDriveWarningDlg(browser), m_roots(std::move(roots))
    {
    }

protected:
    // Replaces whatever the vector held and reports success, so the dialog sees exactly the roots
    // given to the constructor.
    bool GetFolderRoots(std::vector<FolderRootRecord>& roots) override
    {
        roots = m_roots;
        return true;
    }
    // The entry carries SYS_PATH unchanged, so the paths recorded by the frame can be compared
    // directly with those passed to Root.
    DirEntryRefCountPtr GetFolderRootEntry(const FolderRootRecord& root) override { return FolderEntry(root.SYS_PATH); }

private:
    std::vector<FolderRootRecord> m_roots;
};

// Sets the two fields these tests depend on and leaves the rest of the record at its defaults.
FolderRootRecord Root(const char16_t* type, const char16_t* path)
{
    FolderRootRecord root;
    root.ROOT_TYPE = type;
    root.SYS_PATH = path;
    return root;
}

} // namespace

class ValueAndDiscDialogs : public testing::Test {
protected:
    // Runs once before the first test of the suite. The application has to exist before any widget
    // is made, and the bundle has to be loaded before a dialog is created from its templates.
    static void SetUpTestSuite()
    {
        DialogsApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_DIALOGS_LANGUAGE_BUNDLE));
    }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
};

TEST_F(ValueAndDiscDialogs, ThePickerSplitsTheListByTheChosenIdentifiers)
{
    // Red is 1 and Blue is 3, so those two move to the chosen side, while Green (2) and Grey (4)
    // stay available. 99 matches no item and gets no row, yet it must still be in the vector after
    // Cancel.
    std::vector<std::int64_t> chosen{3, 1, 99};
    TestMultiSelectionDlg dialog(7, chosen, Items({u"Red", u"Green", u"Blue", u"Grey"}));
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(Rows(List(dialog, CMultiSelectionDlg::kAvailableId)), (std::vector<std::u16string>{u"Green", u"Grey"}));
    // In the catalogue's order, not the chosen list's.
    EXPECT_EQ(Rows(List(dialog, CMultiSelectionDlg::kChosenId)), (std::vector<std::u16string>{u"Red", u"Blue"}));
    // Nothing is selected in a newly opened picker, so neither move button has anything to act on.
    EXPECT_FALSE(Enabled(dialog, CMultiSelectionDlg::kAddId));
    EXPECT_FALSE(Enabled(dialog, CMultiSelectionDlg::kRemoveId));
    // Cancel leaves the caller's list as it was.
    Click(dialog, IDCANCEL);
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{3, 1, 99}));
}

TEST_F(ValueAndDiscDialogs, ThePickerWithoutValuesOpensEmptyAndOKEmptiesTheChoice)
{
    struct Case {
        const char* name;
        std::int64_t key;
        std::optional<std::vector<MetadataLookupItem>> items;
    };
    // The first case does supply an item, Red, so its empty lists show that key 0 alone keeps
    // values out. The other two separate a failed lookup from a successful one without items.
    const Case cases[] = {
        {"no list", 0, Items({u"Red"})},
        {"the catalogue cannot answer", 7, std::nullopt},
        {"an empty list", 7, std::vector<MetadataLookupItem>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one identifier so that the emptying is visible. OK writes back what the
        // chosen list shows; with no rows there, even an identifier that could not be displayed is
        // dropped.
        std::vector<std::int64_t> chosen{1};
        TestMultiSelectionDlg dialog(c.key, chosen, c.items);
        ASSERT_TRUE(dialog.Create(nullptr));
        EXPECT_TRUE(Rows(List(dialog, CMultiSelectionDlg::kAvailableId)).empty());
        EXPECT_TRUE(Rows(List(dialog, CMultiSelectionDlg::kChosenId)).empty());
        Click(dialog, IDOK);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_TRUE(chosen.empty());
    }
}

// Follows rows through three moves: a partial one, a full one back, and a last one whose result is
// read as identifiers. The list pointers are fetched once and stay in use, since moving changes
// the rows and not the widgets.
TEST_F(ValueAndDiscDialogs, MovedRowsKeepTheirOrder)
{
    std::vector<std::int64_t> chosen;
    TestMultiSelectionDlg dialog(7, chosen, Items({u"A", u"B", u"C", u"D", u"E"}));
    ASSERT_TRUE(dialog.Create(nullptr));
    QTreeWidget* available = List(dialog, CMultiSelectionDlg::kAvailableId);
    QTreeWidget* picked = List(dialog, CMultiSelectionDlg::kChosenId);

    // Selected from the last upwards: they still arrive in the list's order.
    Select(available, {u"E", u"D", u"B"});
    EXPECT_TRUE(Enabled(dialog, CMultiSelectionDlg::kAddId));
    Click(dialog, CMultiSelectionDlg::kAddId);
    EXPECT_EQ(Rows(available), (std::vector<std::u16string>{u"A", u"C"}));
    EXPECT_EQ(Rows(picked), (std::vector<std::u16string>{u"B", u"D", u"E"}));
    // The moved rows took the selection with them, so the button goes back to disabled until
    // something is selected again.
    EXPECT_FALSE(Enabled(dialog, CMultiSelectionDlg::kAddId));

    // Moving every row back empties the list and disables its button.
    Select(picked, {u"B", u"D", u"E"});
    EXPECT_TRUE(Enabled(dialog, CMultiSelectionDlg::kRemoveId));
    Click(dialog, CMultiSelectionDlg::kRemoveId);
    EXPECT_TRUE(Rows(picked).empty());
    EXPECT_FALSE(Enabled(dialog, CMultiSelectionDlg::kRemoveId));
    // Returned rows are appended after those already there and are not sorted back into catalogue
    // order: A, C stayed, then B, D, E arrive behind them.
    EXPECT_EQ(Rows(available), (std::vector<std::u16string>{u"A", u"C", u"B", u"D", u"E"}));

    // Selected as D then A, but taken in list order. A has identifier 1 and D has 4, so OK writes
    // {1, 4}.
    Select(available, {u"D", u"A"});
    Click(dialog, CMultiSelectionDlg::kAddId);
    Click(dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{1, 4}));
}

TEST_F(ValueAndDiscDialogs, TheDiscQuestionHonoursTheCheckBoxOnlyWithItsFirstChoice)
{
    // choice and tick are what the test does. inform and alwaysExclude are the option values
    // expected after OK, result is what GetResult() should give, and includes is the expected
    // number of calls to ExcludeFolders.
    struct Case {
        const char* name;
        int choice;
        bool tick;
        DWORD inform;
        int result;
        DWORD alwaysExclude;
        int includes;
    };
    // The last three cases all tick the box, but just the browse choice turns inform to 0.
    // Cataloguing is the one choice with result 1, and including the drives is the one that clears
    // alwaysExclude and calls the frame.
    const Case cases[] = {
        {"browse, ask again", CExcludedCDDriveWarningDlg::kBrowseChoiceId, false, 1, 0, 1, 0},
        {"browse, never ask", CExcludedCDDriveWarningDlg::kBrowseChoiceId, true, 0, 0, 1, 0},
        {"catalogue the disc", CExcludedCDDriveWarningDlg::kCatalogueChoiceId, true, 1, 1, 1, 0},
        {"include the drives", CExcludedCDDriveWarningDlg::kIncludeChoiceId, true, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFrame frame;
        // The option groups outlive the frame: every case starts from the shipped values.
        {
            // The braces release the guard before the dialog works on the same options. The other
            // option blocks of this test are scoped the same way.
            auto group = frame.GetOptions()->GetBrowserOptions();
            auto guard = group.GetGuard();
            guard.Lock()->InformAboutVaultrines = 1;
        }
        {
            auto group = frame.GetOptions()->GetFileListOptions();
            auto guard = group.GetGuard();
            guard.Lock()->AlwaysExcludeCDDrives = 1;
        }
        // The two disc roots differ in letter case, "CD/DVD" and "cd/dvd", and the include case
        // expects both, so the type must be matched without regard to case. The local root must
        // not reach the frame.
        TestWarningDlg dialog(&frame, {Root(u"CD/DVD", u"/media/disc"), Root(u"Local", u"/home/pictures"),
                                       Root(u"cd/dvd", u"/media/other")});
        ASSERT_TRUE(dialog.Create(nullptr));
        // The box is ticked while it may be, then the choice is made.
        EXPECT_TRUE(Enabled(dialog, CExcludedCDDriveWarningDlg::kDontAskId));
        // The tick has to come before the choice: any choice but browsing disables the box, and a
        // disabled button ignores clicks. That is how a ticked box can meet a choice that must
        // disregard it.
        if (c.tick)
            Click(dialog, CExcludedCDDriveWarningDlg::kDontAskId);
        Click(dialog, c.choice);
        EXPECT_EQ(Enabled(dialog, CExcludedCDDriveWarningDlg::kDontAskId),
                  c.choice == CExcludedCDDriveWarningDlg::kBrowseChoiceId);
        Click(dialog, IDOK);

        EXPECT_EQ(dialog.result(), IDOK);
        // result() tells which button closed the dialog, here IDOK in every case. GetResult()
        // carries the answer itself and is 1 just for cataloguing the disc.
        EXPECT_EQ(dialog.GetResult(), c.result);
        {
            auto group = frame.GetOptions()->GetBrowserOptions();
            auto guard = group.GetGuard();
            EXPECT_EQ(guard.Lock()->InformAboutVaultrines, c.inform);
        }
        {
            auto group = frame.GetOptions()->GetFileListOptions();
            auto guard = group.GetGuard();
            EXPECT_EQ(guard.Lock()->AlwaysExcludeCDDrives, c.alwaysExclude);
        }
        EXPECT_EQ(frame.calls, c.includes);
        if (c.includes) {
            // Including is requested through the exclude call with 0 as its exclude argument, so
            // this value separates the two directions.
            EXPECT_EQ(frame.lastExclude, 0);
            EXPECT_EQ(frame.lastArguments, (std::pair<int, int>{0, 1}));
            EXPECT_NE(frame.lastParent, nullptr);
            EXPECT_EQ(frame.paths, (std::vector<std::u16string>{u"/media/disc", u"/media/other"}));
        }
    }
}

TEST_F(ValueAndDiscDialogs, IncludingTheDrivesWithoutDiscFoldersHandsAnEmptyTable)
{
    RecordingFrame frame;
    // A leftover path is planted so that the empty list at the end proves the call replaced it.
    // The request still reaches the frame once, even though neither root is a disc.
    frame.paths = {u"left over"};
    TestWarningDlg dialog(&frame, {Root(u"Local", u"/home/pictures"), Root(u"Vaultrine", u"/offline")});
    ASSERT_TRUE(dialog.Create(nullptr));
    Click(dialog, CExcludedCDDriveWarningDlg::kIncludeChoiceId);
    Click(dialog, IDOK);
    EXPECT_EQ(frame.calls, 1);
    EXPECT_TRUE(frame.paths.empty());
}

namespace {

/// A frame that records which settings pages it is asked to open.
class SettingsFrame : public orquil::test::FakeBrowserFrame {
public:
    void ShowOptions(UINT page) override { pages.push_back(page); }
    std::vector<UINT> pages;
};

// Reads the option through a guard that is released on return, before the caller goes on. The cast
// lets the value be compared with the int in the case table.
int MultisessionOption(SettingsFrame& frame)
{
    auto group = frame.GetOptions()->GetBurnBasketOptions();
    auto guard = group.GetGuard();
    return static_cast<int>(guard.Lock()->ShowMultiSessionWarning);
}

} // namespace

// Each case runs the notice up to twice on one frame. Of the four combinations, just the ticked
// box together with OK may change the option from 1 to 0; Cancel discards the tick.
TEST_F(ValueAndDiscDialogs, TheMultisessionNoticeIsTurnedOffOnlyByATickedBoxAndOk)
{
    struct Case {
        const char* name;
        bool tick;
        int button;
        int optionAfter;
    };
    const Case cases[] = {
        {"ticked, OK", true, IDOK, 0},
        {"ticked, Cancel", true, IDCANCEL, 1},
        {"not ticked, OK", false, IDOK, 1},
        {"not ticked, Cancel", false, IDCANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFrame frame;
        {
            auto group = frame.GetOptions()->GetBurnBasketOptions();
            auto guard = group.GetGuard();
            guard.Lock()->ShowMultiSessionWarning = 1;
        }
        int runs = 0;
        // Takes the place of a user: ShowMultisessionWarning hands over the notice, and the
        // returned button result tells it how the notice was closed. Because the lambda returns a
        // value, it uses EXPECT rather than ASSERT, which needs a void function.
        const auto answer = [&](CVaultrineMultisessionDlg& notice) -> INT_PTR {
            ++runs;
            // The frame is shared by both runs, so the pages of the first must go before the
            // second expects exactly one.
            frame.pages.clear();
            EXPECT_TRUE(notice.Create(nullptr));
            if (c.tick)
                Click(notice, CVaultrineMultisessionDlg::kStopShowingId);
            // A picture of the notice when ORQUIL_DIALOG_SCREENSHOTS names a folder.
            if (const char* folder = std::getenv("ORQUIL_DIALOG_SCREENSHOTS"); folder && runs == 1)
                notice.grab().save(QString::fromUtf8(folder) + QStringLiteral("/multisession-notice.png"));
            // The settings open over the notice, which stays to be closed.
            Click(notice, CVaultrineMultisessionDlg::kSettingsId);
            EXPECT_EQ(frame.pages, std::vector<UINT>{CVaultrineMultisessionDlg::kDiscSettingsPage});
            EXPECT_EQ(notice.result(), 0) << "the notice is still open";
            Click(notice, c.button);
            return notice.result();
        };
        EXPECT_TRUE(ShowMultisessionWarning(&frame, nullptr, answer));
        EXPECT_EQ(MultisessionOption(frame), c.optionAfter);
        // The next disc brings the notice again only while the option is on.
        EXPECT_EQ(ShowMultisessionWarning(&frame, nullptr, answer), c.optionAfter == 1);
        // With the option at 0 the second call returns false without running the answer, so the
        // count stays at 1. In the other three cases the notice comes again and the count reaches
        // 2.
        EXPECT_EQ(runs, c.optionAfter == 1 ? 2 : 1);
    }
}

namespace {

/// A frame that may start cataloguing a disc and records what is taken into the catalogue.
class DiscFrame final : public RecordingFrame {
public:
    // Counts the attempt before deciding the outcome, so a test can see that cataloguing was tried
    // even when it did not start. The return value is 1 for a start and 0 for a refusal.
    int CreateOfflineDisc() override
    {
        ++discCatalogues;
        return discCatalogueStarts ? 1 : 0;
    }
    int discCatalogues = 0;
    bool discCatalogueStarts = true;
};

/// Folders on a fixed disk, a CD and a stick, as the fake volumes lay them out.
class DriveFolders {
public:
    // The order matters: the folders exist first, the fake volumes are installed next, and then
    // the data manager is made and initialised, so that it meets the fake drives and not those of
    // the machine.
    DriveFolders()
    {
        for (const char* name : {"disk", "disc", "stick"})
            std::filesystem::create_directories(root.path() / name);
        std::vector<VolumeInfo> volumes;
        // The empty name stands for the temporary folder itself, a fixed volume. "disk" has no
        // volume of its own and so lies on this one, while "disc" and "stick" are volume roots
        // nested inside it.
        volumes.push_back(Volume("", false, false));
        volumes.push_back(Volume("disc", true, false));
        volumes.push_back(Volume("stick", false, true));
        // The provider is shared beyond this object, so the earlier one is kept here and put back
        // by the destructor.
        m_previous = GetVolumeProvider();
        SetVolumeProvider(std::make_shared<orquil::test::FixedVolumes>(volumes));
        data = std::make_unique<CDataManager>((root.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        data->SetCatalogCreator([](const std::u16string&) { return 513; });
        data->InitRootsAndOnline();
    }
    // The data manager goes first, while the fake volumes it was built on are still installed;
    // then the earlier provider returns. The temporary folder is a member and is removed after
    // this body has run.
    ~DriveFolders()
    {
        data.reset();
        SetVolumeProvider(m_previous);
    }

    // Looks the entries up through the data manager and keeps the order of the names, which
    // matters to the cases that walk over a stick before a disc.
    CDirRefTable Folders(const std::vector<const char*>& names)
    {
        CDirRefTable folders;
        for (const char* name : names)
            folders.Add(data->GetDirEntryFromPath((root.path() / name).u16string(), {}));
        return folders;
    }

    orquil::test::ScopedTempDir root;
    std::unique_ptr<CDataManager> data;

private:
    VolumeInfo Volume(const char* name, bool optical, bool removable) const
    {
        VolumeInfo volume;
        // The empty name is handled apart because joining a path with an empty one would add a
        // trailing separator, and the volume root would no longer equal the temporary folder's
        // path.
        volume.root = orquil::text::Utf8ToUtf16((std::string(name).empty() ? root.path() : root.path() / name).string());
        volume.optical = optical;
        volume.removable = removable;
        return volume;
    }
    std::shared_ptr<VolumeProvider> m_previous;
};

// The type of the field is worked out from what the group's Lock() points to, so a field of an
// unrelated option class does not compile. The guard lasts for this one assignment.
template <class Group> void SetOption(Group group, DWORD std::remove_pointer_t<decltype(group.GetGuard().Lock())>::*field,
                                      DWORD value)
{
    auto guard = group.GetGuard();
    guard.Lock()->*field = value;
}

} // namespace

TEST_F(ValueAndDiscDialogs, BrowsingAnExcludedDriveAsksOnceAndMayCatalogueTheDisc)
{
    // folders, informDiscs, excludeRemovable and answer set up the case. questions lists the
    // template numbers expected in order, kept is the expected return of SetFolders, and the last
    // two are the exclusion options afterwards.
    struct Case {
        const char* name;
        std::vector<const char*> folders;
        DWORD informDiscs;
        DWORD excludeRemovable;
        /// The answer: a button of the question shown; 0 for none expected.
        int answer;
        std::vector<int> questions;
        bool kept;
        DWORD excludeDiscsAfter;
        DWORD excludeRemovableAfter;
    };
    // In the fourth case both drives are excluded and the removable notice is on, yet informDiscs
    // at 0 suppresses both questions. In the last, excludeRemovable at 0 lets the stick pass
    // unasked, so the single question concerns the disc behind it.
    const Case cases[] = {
        {"a fixed disk", {"disk"}, 1, 1, 0, {}, true, 1, 1},
        {"catalogue the disc", {"disc"}, 1, 1, CExcludedCDDriveWarningDlg::kCatalogueChoiceId, {11007}, false, 1, 1},
        {"include CD and DVD drives", {"disc"}, 1, 1, CExcludedCDDriveWarningDlg::kIncludeChoiceId, {11007}, true, 0,
         1},
        {"the first switch silences both", {"stick", "disc"}, 0, 1, 0, {}, true, 1, 1},
        {"a stick", {"stick"}, 1, 1, CExcludedRemoveableDriveWarningDlg::kStopExcludingId, {11012}, true, 1, 0},
        {"a stick kept out", {"stick"}, 1, 1, CExcludedRemoveableDriveWarningDlg::kKeepExcludingId, {11012}, true, 1,
         1},
        // Sticks are catalogued: the walk goes on to the disc.
        {"a catalogued stick, then a disc", {"stick", "disc"}, 1, 0, CExcludedCDDriveWarningDlg::kBrowseChoiceId,
         {11007}, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveFolders drives;
        DiscFrame frame;
        // All four options are written for every case, since answers given in an earlier case
        // change them and the values survive the frame.
        SetOption(frame.GetOptions()->GetBrowserOptions(), &CBrowserOptions::InformAboutVaultrines, c.informDiscs);
        SetOption(frame.GetOptions()->GetBrowserOptions(), &CBrowserOptions::InformAboutRemoveableDrives, 1);
        SetOption(frame.GetOptions()->GetFileListOptions(), &CFileListOptions::AlwaysExcludeCDDrives, 1);
        SetOption(frame.GetOptions()->GetFileListOptions(), &CFileListOptions::AlwaysExcludeRemovableDrives,
                  c.excludeRemovable);
        QWidget parent;
        CViewFilter scope;
        // Gives the filter its frame and parent before any folders are set; the options and the
        // cataloguing request go through that frame.
        ASSERT_TRUE(scope.Restore(&frame, &parent));
        std::vector<int> questions;
        // The runner is static and captures locals of this loop by reference. It has to be taken
        // out again before the iteration ends, or a later question would reach destroyed objects.
        CViewFilter::SetDriveWarningRunner([&](orquil::ui::CDialog& dialog) {
            questions.push_back(dialog.TemplateId());
            ASSERT_TRUE(dialog.Create(nullptr));
            if (c.answer != 0)
                Click(dialog, c.answer);
            // The disc question needs a choice and then OK. The question about removable drives
            // gets no more than the click on its answer button.
            if (dialog.TemplateId() == CExcludedCDDriveWarningDlg::kTemplateId)
                Click(dialog, IDOK);
        });
        const CDirRefTable folders = drives.Folders(c.folders);
        EXPECT_EQ(scope.SetFolders(folders), c.kept);
        EXPECT_EQ(questions, c.questions);
        // When cataloguing starts, SetFolders returns false and the filter holds no folders.
        // Otherwise it holds as many as were handed in.
        EXPECT_EQ(scope.GetFolderCount(), c.kept ? folders.GetCount() : 0);
        EXPECT_EQ(frame.discCatalogues, c.kept ? 0 : 1);
        {
            auto group = frame.GetOptions()->GetFileListOptions();
            auto guard = group.GetGuard();
            EXPECT_EQ(guard.Lock()->AlwaysExcludeCDDrives, c.excludeDiscsAfter);
            EXPECT_EQ(guard.Lock()->AlwaysExcludeRemovableDrives, c.excludeRemovableAfter);
        }
        // The same folders again (a refresh) ask nothing.
        questions.clear();
        // The repeat makes sense just for folders that were accepted. In the case of a stick kept
        // out, the exclusion is still on, so the silence comes from the folders being unchanged
        // and not from an option.
        if (c.kept) {
            scope.SetFolders(folders);
            EXPECT_TRUE(questions.empty());
        }
        CViewFilter::SetDriveWarningRunner({});
    }
}

TEST_F(ValueAndDiscDialogs, ADiscThatCannotBeCataloguedIsBrowsed)
{
    DriveFolders drives;
    DiscFrame frame;
    // Makes the frame refuse. The answer is the same as in the "catalogue the disc" case above,
    // where SetFolders returned false; here it has to return true and keep the folder.
    frame.discCatalogueStarts = false;
    SetOption(frame.GetOptions()->GetBrowserOptions(), &CBrowserOptions::InformAboutVaultrines, 1);
    SetOption(frame.GetOptions()->GetFileListOptions(), &CFileListOptions::AlwaysExcludeCDDrives, 1);
    QWidget parent;
    CViewFilter scope;
    ASSERT_TRUE(scope.Restore(&frame, &parent));
    CViewFilter::SetDriveWarningRunner([&](orquil::ui::CDialog& dialog) {
        ASSERT_TRUE(dialog.Create(nullptr));
        Click(dialog, CExcludedCDDriveWarningDlg::kCatalogueChoiceId);
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(scope.SetFolders(drives.Folders({"disc"})));
    EXPECT_EQ(scope.GetFolderCount(), 1);
    // One attempt was made and refused, so the fallback to browsing follows a real request and
    // does not skip it.
    EXPECT_EQ(frame.discCatalogues, 1);
    CViewFilter::SetDriveWarningRunner({});
}

// The lookup-value picker and the excluded-disc question over the English bundle's templates,
// offscreen, with their catalogue answers made here.
#include "browser/CExcludedCDDriveWarningDlg.h"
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
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

QApplication& DialogsApplication()
{
    static int argc = 1;
    static char name[] = "test_browser_dialogs";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// A picker whose catalogue answers with the given items (none: the request fails).
class TestMultiSelectionDlg : public CMultiSelectionDlg {
public:
    TestMultiSelectionDlg(std::int64_t key, std::vector<std::int64_t>& chosen,
                          std::optional<std::vector<MetadataLookupItem>> items)
        : CMultiSelectionDlg(nullptr, key, chosen), m_items(std::move(items))
    {
    }

protected:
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

std::vector<MetadataLookupItem> Items(std::initializer_list<const char16_t*> values)
{
    std::vector<MetadataLookupItem> items;
    std::int64_t id = 0;
    for (const char16_t* value : values)
        items.push_back(MetadataLookupItem{++id, 7, "", value});
    return items;
}

QTreeWidget* List(const orquil::ui::CDialog& dialog, int id)
{
    return qobject_cast<QTreeWidget*>(dialog.GetDlgItem(id));
}

std::vector<std::u16string> Rows(const QTreeWidget* list)
{
    std::vector<std::u16string> rows;
    for (int row = 0; list && row < list->topLevelItemCount(); ++row)
        rows.push_back(list->topLevelItem(row)->text(0).toStdU16String());
    return rows;
}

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

void Click(const orquil::ui::CDialog& dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

bool Enabled(const orquil::ui::CDialog& dialog, int id)
{
    const QWidget* control = dialog.GetDlgItem(id);
    return control && control->isEnabled();
}

/// A frame that records what it is asked to include or exclude.
class RecordingFrame : public orquil::test::FakeBrowserFrame {
public:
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
    int lastExclude = -1;
    std::pair<int, int> lastArguments{-1, -1};
    std::vector<std::u16string> paths;
};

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
    bool GetFolderRoots(std::vector<FolderRootRecord>& roots) override
    {
        roots = m_roots;
        return true;
    }
    DirEntryRefCountPtr GetFolderRootEntry(const FolderRootRecord& root) override { return FolderEntry(root.SYS_PATH); }

private:
    std::vector<FolderRootRecord> m_roots;
};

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
    static void SetUpTestSuite()
    {
        DialogsApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_DIALOGS_LANGUAGE_BUNDLE));
    }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
};

TEST_F(ValueAndDiscDialogs, ThePickerSplitsTheListByTheChosenIdentifiers)
{
    std::vector<std::int64_t> chosen{3, 1, 99};
    TestMultiSelectionDlg dialog(7, chosen, Items({u"Red", u"Green", u"Blue", u"Grey"}));
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(Rows(List(dialog, CMultiSelectionDlg::kAvailableId)), (std::vector<std::u16string>{u"Green", u"Grey"}));
    // In the catalogue's order, not the chosen list's.
    EXPECT_EQ(Rows(List(dialog, CMultiSelectionDlg::kChosenId)), (std::vector<std::u16string>{u"Red", u"Blue"}));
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
    const Case cases[] = {
        {"no list", 0, Items({u"Red"})},
        {"the catalogue cannot answer", 7, std::nullopt},
        {"an empty list", 7, std::vector<MetadataLookupItem>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    EXPECT_FALSE(Enabled(dialog, CMultiSelectionDlg::kAddId));

    // Moving every row back empties the list and disables its button.
    Select(picked, {u"B", u"D", u"E"});
    EXPECT_TRUE(Enabled(dialog, CMultiSelectionDlg::kRemoveId));
    Click(dialog, CMultiSelectionDlg::kRemoveId);
    EXPECT_TRUE(Rows(picked).empty());
    EXPECT_FALSE(Enabled(dialog, CMultiSelectionDlg::kRemoveId));
    EXPECT_EQ(Rows(available), (std::vector<std::u16string>{u"A", u"C", u"B", u"D", u"E"}));

    Select(available, {u"D", u"A"});
    Click(dialog, CMultiSelectionDlg::kAddId);
    Click(dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{1, 4}));
}

TEST_F(ValueAndDiscDialogs, TheDiscQuestionHonoursTheCheckBoxOnlyWithItsFirstChoice)
{
    struct Case {
        const char* name;
        int choice;
        bool tick;
        DWORD inform;
        int result;
        DWORD alwaysExclude;
        int includes;
    };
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
            auto group = frame.GetOptions()->GetBrowserOptions();
            auto guard = group.GetGuard();
            guard.Lock()->InformAboutVaultrines = 1;
        }
        {
            auto group = frame.GetOptions()->GetFileListOptions();
            auto guard = group.GetGuard();
            guard.Lock()->AlwaysExcludeCDDrives = 1;
        }
        TestWarningDlg dialog(&frame, {Root(u"CD/DVD", u"/media/disc"), Root(u"Local", u"/home/pictures"),
                                       Root(u"cd/dvd", u"/media/other")});
        ASSERT_TRUE(dialog.Create(nullptr));
        // The box is ticked while it may be, then the choice is made.
        EXPECT_TRUE(Enabled(dialog, CExcludedCDDriveWarningDlg::kDontAskId));
        if (c.tick)
            Click(dialog, CExcludedCDDriveWarningDlg::kDontAskId);
        Click(dialog, c.choice);
        EXPECT_EQ(Enabled(dialog, CExcludedCDDriveWarningDlg::kDontAskId),
                  c.choice == CExcludedCDDriveWarningDlg::kBrowseChoiceId);
        Click(dialog, IDOK);

        EXPECT_EQ(dialog.result(), IDOK);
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

int MultisessionOption(SettingsFrame& frame)
{
    auto group = frame.GetOptions()->GetBurnBasketOptions();
    auto guard = group.GetGuard();
    return static_cast<int>(guard.Lock()->ShowMultiSessionWarning);
}

} // namespace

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
        const auto answer = [&](CVaultrineMultisessionDlg& notice) -> INT_PTR {
            ++runs;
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
        EXPECT_EQ(runs, c.optionAfter == 1 ? 2 : 1);
    }
}

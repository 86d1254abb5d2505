// The plain lists' context menu (the image basket's), their info-tip text and the category and
// keyword drops, over entries of real files in a temporary folder.
#include "BrowserFrameTestSupport.h"

#include "browser/CFileListControllerBase.h"
#include "browser/categories/assign/CategoryAssignment.h"
#include "browser/CGenericProgressDlg.h"
#include "platform/window/PromptService.h"
#include "browser/ShellContextMenu.h"
#include "core/CFeatureTable.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/CategoryCatalogueQueries.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/MenuResource.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace list_base_menu_test {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;

// The Windows virtual-key codes of Shift, Ctrl and F10, the form in which the key-state provider
// is asked about a key.
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkF10 = 0x79;

/// A basket-like list over the base forms: its rows, its selection and where the pointer is.
class BasketList final : public CFileListControllerBase {
public:
    explicit BasketList(orquil::test::FakeBrowserFrame& frame)
        : CFileListControllerBase(&frame, frame.GetOptions()->GetFileListOptions())
    {
    }
    // A derived destructor's body runs before the fields and the base go, so the fetcher is
    // stopped while the list is still whole.
    ~BasketList() override { StopFetcher(2000); }
    void BeginDrag() override {}
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
    int GetContextMenuID() override { return menu; }
    // Answers with whatever the test put in selected. The copy and the count come from the same
    // table, so they agree, and an empty table gives 0.
    int GetSelectedEntries(CDirRefTable& out) override
    {
        out = selected;
        return selected.GetCount();
    }
    bool IsPointOnHeader(POINT) override { return onHeader; }
    int HitTestRow(POINT) override { return row; }
    // The image plug-ins are not loaded here: a ".jpg" is an image.
    bool IsMenuImage(const DirEntryRefCountPtr& entry) override
    {
        const std::u16string name = entry.IsNull() ? std::u16string() : entry->GetName();
        // The size test keeps the subtraction from wrapping on short names, and a bare ".jpg" is
        // no image. For "a.jpg" the size is 5 and the comparison starts at index 1. Case matters:
        // "A.JPG" does not match.
        return name.size() > 4 && name.compare(name.size() - 4, 4, u".jpg") == 0;
    }

    int menu = 411;
    CDirRefTable selected;
    bool onHeader = false;
    // The row that HitTestRow answers for every point; -1 means that no row is under the pointer.
    int row = -1;
};

// Flattens a menu: the commands of sub-menus at any depth land in one set, so the tests need not
// know where an item sits. An action that opens a sub-menu adds only what is inside it, and an
// action with command 0 adds nothing.
std::set<int> MenuCommands(const QMenu& menu)
{
    std::set<int> commands;
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            const std::set<int> inner = MenuCommands(*sub);
            commands.insert(inner.begin(), inner.end());
        } else if (const int id = orquil::ui::GetActionCommand(action)) {
            commands.insert(id);
        }
    }
    return commands;
}

// Over the application's frame management, which tells the entries which files are images.
class ListBaseMenuTest : public orquil::test::FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        // Folder and files must be on disk before the manager is asked for their entries further
        // down.
        fs::create_directories(m_dir.path() / "photos" / "album");
        for (const char* name : {"a.jpg", "b.jpg", "notes.txt"})
            orquil::test::WriteFile(m_dir.path() / "photos" / name, "bytes");
        m_manager = orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
        m_frame.SetDataManager(m_manager.get());
        m_list = std::make_unique<BasketList>(m_frame);
        // Fetched before the first call of Entry, which passes this folder as the parent of each
        // entry it looks up.
        m_folder = m_manager->GetDirEntryFromPath((m_dir.path() / "photos").u16string(), {});
        CDirRefTable rows;
        // This order fixes the row numbers that the menu cases use: a.jpg is row 0, album row 1,
        // b.jpg row 2 and notes.txt row 3.
        for (const char* name : {"a.jpg", "album", "b.jpg", "notes.txt"})
            rows.Add(Entry(name));
        m_list->SetEntries(rows);
        // Windows reports a held key in the high bit, 0x8000. The keys are read at the time of the
        // question, so a test can change m_keys between clicks.
        orquil::widgets::SetKeyStateProvider([this](int key) { return SHORT(m_keys.count(key) ? 0x8000 : 0); });
        // Takes the place of the desktop's own menu: it only counts the call and keeps the paths
        // it was given.
        SetShellContextMenuHook([this](HWND, const std::vector<std::u16string>& paths, int, int) {
            ++m_shellMenus;
            m_shellPaths = paths;
        });
        // Notes the commands of the menu and answers null, as if the user had closed it without a
        // choice, so no command runs and no menu waits for input.
        SetContextMenuRunner([this](QMenu& menu, QPoint) -> QAction* {
            m_shown.push_back(MenuCommands(menu));
            return nullptr;
        });
    }
    void TearDown() override
    {
        // Features are switched by a free function and not through the frame, so a switch left off
        // would reach the tests that run afterwards.
        for (int feature : {2, 3, 22, 34, 49})
            SetFeatureEnabled(feature, TRUE);
        // The three hooks captured this fixture, so they are taken out before its state is torn
        // down.
        SetContextMenuRunner({});
        SetShellContextMenuHook({});
        orquil::widgets::SetKeyStateProvider({});
        // The list and the folder hold entries that the manager handed out, so both let go before
        // the manager itself is destroyed.
        m_list.reset();
        m_folder.Release();
        m_manager.reset();
        orquil::lang::UnloadBundle();
        FramesFixture::TearDown();
    }

    DirEntryRefCountPtr Entry(const char* name)
    {
        return m_manager->GetDirEntryFromPath((m_dir.path() / "photos" / name).u16string(), m_folder);
    }
    void SetOption(DWORD value)
    {
        auto generic = m_frame.GetOptions()->GetGenericOptions();
        // The options are changed in place under the guard's lock, which ends with this function,
        // before any click reads them.
        auto guard = generic.GetGuard();
        guard.Lock()->ShowShellContextAsDefault = value;
    }
    void SetViewStyle(DWORD style)
    {
        auto list = m_frame.GetOptions()->GetFileListOptions();
        auto guard = list.GetGuard();
        guard.Lock()->FLStyle = style;
    }
    /// The commands of the one own menu that a right click showed; empty when none showed.
    std::set<int> Click()
    {
        // Drops what earlier clicks showed, so the result speaks of this click alone. An empty set
        // can then mean that the desktop's menu came up instead.
        m_shown.clear();
        m_list->ShowContextMenu(POINT{5, 5});
        EXPECT_LE(m_shown.size(), 1u);
        return m_shown.empty() ? std::set<int>{} : m_shown.front();
    }

    // Declared first and so destroyed last: the folder on disk outlives the manager, the frame and
    // the list that work on it.
    orquil::test::ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    orquil::test::FakeBrowserFrame m_frame;
    std::unique_ptr<BasketList> m_list;
    DirEntryRefCountPtr m_folder;
    // Virtual-key codes of the keys held down at the moment; empty means none.
    std::set<int> m_keys;
    int m_shellMenus = 0;
    std::vector<std::u16string> m_shellPaths;
    std::vector<std::set<int>> m_shown;
};

// The item stays selected throughout, so the header's menu shows that the place of the pointer
// outranks the selection. The whole set is compared for the header, so no item command may slip in
// among its three.
TEST_F(ListBaseMenuTest, TheHeaderGivesItsOwnMenuEvenWithItemsSelected)
{
    m_list->selected.Add(Entry("a.jpg"));
    m_list->onHeader = true;
    for (DWORD style : {1u, 5u}) {
        SetViewStyle(style);
        EXPECT_EQ(Click(), (std::set<int>{12270, 12271, 12272})) << style;
    }
    // In the thumbnails view the header is no header.
    SetViewStyle(0);
    EXPECT_TRUE(Click().count(2384));
    // Counted over all three clicks: neither the header nor the thumbnails view may lead to the
    // desktop's menu here.
    EXPECT_EQ(m_shellMenus, 0);
}

// Ctrl or Shift swaps the menu that the option names as the default. Shift together with F10 is
// the keyboard's way to ask for a menu, so that Shift does not count and the default stays: the
// program's own menu with option 0, the desktop's with option 1.
TEST_F(ListBaseMenuTest, CtrlAndShiftGiveTheDesktopsMenuAsTheOptionSays)
{
    m_list->selected.Add(Entry("a.jpg"));
    m_list->selected.Add(Entry("b.jpg"));
    struct Case {
        const char* name;
        DWORD asDefault;
        std::set<int> keys;
        bool desktop;
    };
    const Case cases[] = {
        {"plain click", 0, {}, false},
        {"Ctrl", 0, {kVkControl}, true},
        {"Shift", 0, {kVkShift}, true},
        {"Shift+F10 is the menu key", 0, {kVkShift, kVkF10}, false},
        {"plain click, desktop's menu by default", 1, {}, true},
        {"Ctrl, desktop's menu by default", 1, {kVkControl}, false},
        {"Shift+F10, desktop's menu by default", 1, {kVkShift, kVkF10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetOption(c.asDefault);
        m_keys = c.keys;
        m_shellMenus = 0;
        const std::set<int> own = Click();
        EXPECT_EQ(m_shellMenus, c.desktop ? 1 : 0);
        // Together with the line before, this demands exactly one menu a click: never both and
        // never neither.
        EXPECT_EQ(own.empty(), c.desktop);
        if (c.desktop) {
            // The desktop's menu must get the full paths of the whole selection, in the order of
            // the selection.
            EXPECT_EQ(m_shellPaths, (std::vector<std::u16string>{Entry("a.jpg")->GetPath(), Entry("b.jpg")->GetPath()}));
        }
    }
}

// The cases name only some commands that must or must not show, so other commands in the menu do
// not fail them. One selected item is judged by the row under the pointer, several by all of them,
// and a single folder or other file among several takes 2137 away.
TEST_F(ListBaseMenuTest, TheBasketsMenuFollowsTheSelectionAndLosesWhatFeaturesSwitchOff)
{
    struct Case {
        const char* name;
        std::vector<const char*> selected;
        // An index into the rows of SetUp. In the second case a.jpg is selected but row 1 is
        // album, so the image commands are missing.
        int row;
        std::vector<int> featuresOff;
        std::set<int> present;
        std::set<int> absent;
    };
    const Case cases[] = {
        {"one image", {"a.jpg"}, 0, {}, {2137, 10579, 21902, 2384, 2071, 2178, 2029}, {}},
        {"the row under the pointer decides for one item", {"a.jpg"}, 1, {}, {2384, 2029}, {2137, 10579}},
        {"several images", {"a.jpg", "b.jpg"}, -1, {}, {2137, 10579, 2071}, {}},
        {"a folder among them", {"a.jpg", "album"}, -1, {}, {2384, 2029}, {2137}},
        {"another file among them", {"a.jpg", "notes.txt"}, -1, {}, {2384, 2032}, {2137}},
        {"nothing selected", {}, -1, {}, {2037}, {2384}},
        {"develop off", {"a.jpg"}, 0, {3}, {2137, 21902, 2384}, {10579, 21901, 21973, 11060, 21078}},
        {"e-mail off", {"a.jpg"}, 0, {49}, {2137, 2029}, {2071, 21803}},
        {"wallpaper off", {"a.jpg"}, 0, {22}, {2137}, {2178, 2179, 2180}},
        {"basket removal off", {"a.jpg"}, 0, {34}, {2137}, {2384}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with every feature on, or the switches of the case before would still
        // take commands away.
        for (int feature : {2, 3, 22, 34, 49})
            SetFeatureEnabled(feature, TRUE);
        for (int feature : c.featuresOff)
            SetFeatureEnabled(feature, FALSE);
        // A fresh table, because Add would otherwise pile this selection on top of the last one.
        m_list->selected = CDirRefTable();
        for (const char* name : c.selected)
            m_list->selected.Add(Entry(name));
        m_list->row = c.row;
        const std::set<int> shown = Click();
        for (int command : c.present)
            EXPECT_EQ(shown.count(command), 1u) << command;
        for (int command : c.absent)
            EXPECT_EQ(shown.count(command), 0u) << command;
    }
}

// Covers both limits on the text: 120 characters for one field, and the buffer's length for the
// whole. A cut ends in three dots, and a buffer too short even for that gives an empty string.
TEST_F(ListBaseMenuTest, InfoTipTextIsCutBeforeTheBufferEndsAndNeverRunsOver)
{
    std::vector<std::u16string> ten;
    // Each field has 39 characters: 9 for "Field 0: " and 30 for the filling. With its line break
    // it takes 40.
    for (int i = 0; i < 10; ++i)
        ten.push_back(u"Field " + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u": " + std::u16string(30, u'v'));
    struct Case {
        const char* name;
        std::vector<std::u16string> fields;
        int length;
        std::u16string expected;
    };
    std::u16string allTen;
    // A line break stands between fields but not after the last, so all ten come to 10 * 39 + 9 =
    // 399 characters, well inside 1000.
    for (std::size_t i = 0; i < ten.size(); ++i)
        allTen += ten[i] + (i + 1 < ten.size() ? u"\n" : u"");
    const std::u16string longField(200, u'x');
    // With length 100, two fields and their breaks take 80, and 8 more are held back, so 12
    // characters of the third remain: "Field 2: vvv". The dots make it 95 in all. The same 8
    // explain the short buffers: length 8 leaves no text but still the dots, length 7 leaves
    // nothing.
    const Case cases[] = {
        {"ten fields in room enough", ten, 1000, allTen},
        {"ten fields cut: the last one ends in dots", ten, 100,
         ten[0] + u"\n" + ten[1] + u"\n" + ten[2].substr(0, 100 - 2 * 40 - 8) + u"..."},
        {"a long field keeps 120 characters", {longField, u"next"}, 1000, longField.substr(0, 120) + u"...\nnext"},
        {"seven characters: empty", ten, 7, u""},
        {"one character: empty", ten, 1, u""},
        {"eight characters: dots only", ten, 8, u"..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sixteen spare cells filled with '#' lie behind the length that the function is told, so
        // a write just past the end hits one of them and shows, and does not damage other memory.
        std::vector<char16_t> buffer(static_cast<std::size_t>(c.length) + 16, u'#');
        CFileListControllerBase::WriteInfoTipText(c.fields, buffer.data(), c.length);
        const std::u16string text(buffer.data());
        EXPECT_EQ(text, c.expected);
        EXPECT_LT(static_cast<int>(text.size()), c.length) << "the terminator fits";
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.length)], u'#') << "nothing written past the buffer";
        EXPECT_FALSE(!text.empty() && text.back() == u'\n');
    }
}


// Runs against a second manager with a catalogue of its own, so the frame has to be pointed at
// that one for the drop and back afterwards.
TEST_F(ListBaseMenuTest, AKeywordDroppedOnPicturesIsAssignedInTheCatalogue)
{
    orquil::test::ScopedTempDir dir;
    orquil::test::TestCatalogVolume volume(dir.path());
    CDataManager& data = volume.Manager();
    m_frame.SetDataManager(&data);
    // Puts the fixture's manager back on every way out, also when an ASSERT returns early. It is
    // declared after volume and so runs before volume is destroyed, which keeps the frame from
    // pointing at a dead manager.
    struct Back {
        orquil::test::FakeBrowserFrame& frame;
        CDataManager* manager;
        ~Back() { frame.SetDataManager(manager); }
    } back{m_frame, m_manager.get()};
    CKeywordManager* keywords = data.GetKeywordManager();
    ASSERT_NE(keywords, nullptr);
    std::int64_t sea = 0;
    ASSERT_TRUE(keywords->FindOrAddKeywordPath(u"Sea", sea, nullptr));
    const fs::path pictures = dir.path() / "volume";
    CDirRefTable dropped;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        orquil::test::WriteFile(pictures / name, "bytes");
        dropped.Add(data.GetDirEntryFromPath((pictures / name).u16string(), {}));
    }
    m_list->AssignKeywordToEntries(sea, dropped);
    for (int i = 0; i < dropped.GetCount(); ++i) {
        std::vector<MetadataIDEntry> status;
        // Asked for one picture at a time, so a keyword that reached only one of the two cannot
        // pass for both.
        ASSERT_TRUE(keywords->GetKeywordStatusList({dropped.GetAt(i)}, status)) << i;
        ASSERT_EQ(status.size(), 1u) << i;
        EXPECT_EQ(status[0].id, sea) << i;
    }
}

/// A category tree of names under parents, as the drop's assignment sees it.
struct FakeCategoryTree : IAssignmentCategoryTree {
    std::map<std::int64_t, std::pair<std::int64_t, std::u16string>> nodes; // id -> parent, name
    std::map<std::int64_t, std::vector<std::u16string>> assigned;         // id -> entry names
    // New IDs count up from 100, clear of 0, which Find uses for "not there", and of the 50 that a
    // test plants by hand.
    std::int64_t next = 100;

    std::vector<std::u16string> GetChildNames(std::int64_t parent) override
    {
        std::vector<std::u16string> names;
        for (const auto& [id, node] : nodes)
            if (node.first == parent)
                names.push_back(node.second);
        return names;
    }
    // Does not look for a name already in use under the parent: choosing a free one, such as "Trip
    // (2)", is left to the code under test.
    std::int64_t CreateCategory(std::int64_t parent, const std::u16string& name, DWORD) override
    {
        nodes[next] = {parent, name};
        return next++;
    }
    bool AssignEntries(std::int64_t id, const EntryList& entries, const CThreadStore::CQuitThread*) override
    {
        // The map gets its key only when there is an entry to add, so a call with no entries
        // leaves assigned empty. Entries are appended without a check, so one assigned twice is
        // counted twice.
        for (const DirEntryRefCountPtr& entry : entries)
            assigned[id].push_back(entry->GetName());
        return true;
    }
    bool RemoveFromEntries(std::int64_t, const EntryList&) override { return false; }
    std::int64_t Find(std::int64_t parent, const std::u16string& name) const
    {
        for (const auto& [id, node] : nodes)
            if (node.first == parent && node.second == name)
                return id;
        return 0;
    }
};

/// The list's own host, making its categories in the fake tree.
class FakeTreeHost : public IAssignmentHost {
public:
    // Keeps references only, so it must not outlive the host and the tree. Only GetCategoryTree is
    // answered here; the rest is passed on, and so the real progress and question paths still run.
    FakeTreeHost(IAssignmentHost& inner, FakeCategoryTree& tree) : m_inner(inner), m_tree(tree) {}
    HWND GetOwnerWindow() override { return m_inner.GetOwnerWindow(); }
    CDataManager* GetDataManager() override { return m_inner.GetDataManager(); }
    COptions* GetOptions() override { return m_inner.GetOptions(); }
    IAssignmentCategoryTree* GetCategoryTree() override { return &m_tree; }
    void RunWithProgress(UINT caption, UINT text, AssignmentJob& job, const std::function<void()>& work) override
    {
        m_inner.RunWithProgress(caption, text, job, work);
    }
    int AskFolderHandling() override { return m_inner.AskFolderHandling(); }
    int AskRemovalConfirmation(UINT text, bool& dontShowAgain) override
    {
        return m_inner.AskRemovalConfirmation(text, dontShowAgain);
    }
    void SetBusy(bool busy) override { m_inner.SetBusy(busy); }
    void NotifyEntriesChanged(const CDirRefTable& entries) override { m_inner.NotifyEntriesChanged(entries); }
    void NotifyAssignmentsChanged() override { m_inner.NotifyAssignmentsChanged(); }
    void NotifyCategoriesRefresh() override { m_inner.NotifyCategoriesRefresh(); }

private:
    IAssignmentHost& m_inner;
    FakeCategoryTree& m_tree;
};

// Drops go through the program's own assignment code, but the categories they make and fill live
// in m_tree, where the tests can look at them. The progress dialog and the folder question are
// counted as they come up.
class ListAssignTest : public ListBaseMenuTest {
protected:
    void SetUp() override
    {
        ListBaseMenuTest::SetUp();
        CFileListControllerBase::SetAssignmentRunner(
            [this](IAssignmentHost& host, const AssignmentRow& row, const CDirRefTable& entries) {
                // Lives on the stack for this one call, which is as long as ToggleAssignment uses
                // it.
                FakeTreeHost inner(host, m_tree);
                ToggleAssignment(inner, row, entries, true);
            });
        CGenericProgressDlg::SetShowHook([this](CGenericProgressDlg&) { ++m_progressDialogs; });
        // Answers the folder question without a dialog and counts how often it was asked.
        CFileListControllerBase::SetAddFolderChooser([this](QWidget*) {
            ++m_folderQuestions;
            return m_folderMode;
        });
    }
    void TearDown() override
    {
        // These hooks captured this fixture too, so they go before the base tears down the list
        // that calls them.
        CFileListControllerBase::SetAssignmentRunner({});
        CFileListControllerBase::SetAddFolderChooser({});
        CGenericProgressDlg::SetShowHook({});
        ListBaseMenuTest::TearDown();
    }
    /// n new files in the photos folder, as entries.
    CDirRefTable Files(int n, const char* prefix)
    {
        CDirRefTable files;
        for (int i = 0; i < n; ++i) {
            const std::string name = std::string(prefix) + std::to_string(i) + ".jpg";
            orquil::test::WriteFile(m_dir.path() / "photos" / name, "x");
            // The file is written first, so the entry is looked up for a file that exists.
            files.Add(Entry(name.c_str()));
        }
        return files;
    }

    FakeCategoryTree m_tree;
    int m_progressDialogs = 0;
    int m_folderQuestions = 0;
    // The answer to the folder question: 0 takes the folder's files, 1 makes sub-categories
    // without files, 2 makes them and fills them, and -1 is Cancel.
    int m_folderMode = 0;
    orquil::window::CScriptedPromptService m_prompts;
    // Holds a pointer to m_prompts, so it has to be declared after it and is destroyed before it.
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
};

TEST_F(ListAssignTest, LargeDropsAndFoldersRunBehindTheProgressDialog)
{
    constexpr std::int64_t kCategory = 7;
    struct Case {
        const char* name;
        int files;
        bool withFolder;
        int dialogs;
        int questions;
        std::size_t assigned;
    };
    // The album folder holds two files of its own.
    orquil::test::WriteFile(m_dir.path() / "photos" / "album" / "in1.jpg", "x");
    orquil::test::WriteFile(m_dir.path() / "photos" / "album" / "in2.jpg", "x");
    // Fifty files are the most that run without the dialog. A folder brings up both the dialog and
    // the question whatever the number: one loose file and the album's two give the 3 assigned.
    const Case cases[] = {
        {"fifty files at once", 50, false, 0, 0, 50},
        {"fifty-one behind the dialog", 51, false, 1, 0, 51},
        {"a folder always asks and shows the dialog", 1, true, 1, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_tree.assigned.clear();
        m_progressDialogs = m_folderQuestions = 0;
        m_folderMode = 0;
        // The case's name is the prefix of its files, so no case reuses the files of another.
        CDirRefTable entries = Files(c.files, c.name);
        if (c.withFolder)
            entries.Add(Entry("album"));
        m_list->AssignCategoryToEntries(kCategory, entries);
        EXPECT_EQ(m_progressDialogs, c.dialogs);
        EXPECT_EQ(m_folderQuestions, c.questions);
        EXPECT_EQ(m_tree.assigned[kCategory].size(), c.assigned);
    }
}

TEST_F(ListAssignTest, ADropWithNoTargetStillClosesItsDialogAndAssignsNothing)
{
    // The worker returns at once: it must still end the modal dialog, or the list hangs.
    for (std::int64_t target : {0, -3}) {
        m_progressDialogs = 0;
        // Sixty is above the fifty that run without a dialog, so the dialog does come up although
        // neither 0 nor -3 is a target to assign to.
        m_list->AssignCategoryToEntries(target, Files(60, "none"));
        EXPECT_EQ(m_progressDialogs, 1);
        EXPECT_TRUE(m_tree.assigned.empty());
    }
}

TEST_F(ListAssignTest, FolderModesShortcutsAndTheKeywordQuestion)
{
    constexpr std::int64_t kTarget = 9;
    const fs::path trip = m_dir.path() / "photos" / "Trip";
    fs::create_directories(trip / "Day 1");
    orquil::test::WriteFile(trip / "t1.jpg", "x");
    orquil::test::WriteFile(trip / "Day 1" / "d1.jpg", "x");
    // A category named like the folder is already under the target, so the first drop has to move
    // on to "Trip (2)".
    m_tree.nodes[50] = {kTarget, u"Trip"};

    // Mode 1: a sub-category beside the one of that name already there, its sub-folders below it,
    // no file assigned.
    m_folderMode = 1;
    CDirRefTable folder;
    folder.Add(Entry("Trip"));
    m_list->AssignCategoryToEntries(kTarget, folder);
    const std::int64_t made = m_tree.Find(kTarget, u"Trip (2)");
    ASSERT_NE(made, 0);
    // "Day 1" keeps its plain name, because the new parent has no other child of that name.
    EXPECT_NE(m_tree.Find(made, u"Day 1"), 0);
    EXPECT_TRUE(m_tree.assigned.empty());

    // Mode 2: the same, and each new category goes to the files of its folder.
    m_folderMode = 2;
    // The same folder again: "Trip" and "Trip (2)" are taken by now, so the next name is "Trip
    // (3)".
    m_list->AssignCategoryToEntries(kTarget, folder);
    const std::int64_t third = m_tree.Find(kTarget, u"Trip (3)");
    ASSERT_NE(third, 0);
    // Only the file directly in the folder; d1.jpg belongs to the category of its own sub-folder.
    EXPECT_EQ(m_tree.assigned[third], std::vector<std::u16string>{u"t1.jpg"});
    const std::int64_t day = m_tree.Find(third, u"Day 1");
    ASSERT_NE(day, 0);
    EXPECT_EQ(m_tree.assigned[day], std::vector<std::u16string>{u"d1.jpg"});

    // Cancel in the question: nothing at all.
    m_folderMode = -1;
    const auto before = m_tree.nodes.size();
    // Clears what mode 2 assigned, so that an empty map tells of this drop alone.
    m_tree.assigned.clear();
    m_list->AssignCategoryToEntries(kTarget, folder);
    EXPECT_EQ(m_tree.nodes.size(), before);
    EXPECT_TRUE(m_tree.assigned.empty());

    // A shortcut to a deleted file is left out; one to an existing file gives that file.
    orquil::test::WriteFile(m_dir.path() / "gone.jpg", "x");
    fs::create_symlink(m_dir.path() / "gone.jpg", m_dir.path() / "photos" / "to gone.lnk");
    // Removed only after the link was made, which leaves a link whose target is gone.
    fs::remove(m_dir.path() / "gone.jpg");
    fs::create_symlink(m_dir.path() / "photos" / "b.jpg", m_dir.path() / "photos" / "to b.lnk");
    CDirRefTable links;
    links.Add(Entry("to gone.lnk"));
    links.Add(Entry("to b.lnk"));
    m_list->AssignCategoryToEntries(kTarget, links);
    // The name is the target's and not the link's. The folder answer is still Cancel here, so the
    // result also shows that links to files do not depend on that question.
    EXPECT_EQ(m_tree.assigned[kTarget], std::vector<std::u16string>{u"b.jpg"});

}

/// Drops written to a real catalogue, with no assignment installed but the program's own.
class ListAssignCatalogueTest : public ListBaseMenuTest {
protected:
    void SetUp() override
    {
        ListBaseMenuTest::SetUp();
        m_volume = std::make_unique<orquil::test::TestCatalogVolume>(m_catalogDir.path());
        m_data = &m_volume->Manager();
        m_frame.SetDataManager(m_data);
        m_gateway = m_data->GetCatalogGateway();
        ASSERT_NE(m_gateway, nullptr);
        // Gives back two IDs, the root and the category at its top; adding a category further down
        // needs both.
        ASSERT_TRUE(m_gateway->AddCategoryRoot(u"Places", 0, true, m_rootId, m_top));
        CFileListControllerBase::SetAddFolderChooser([this](QWidget*) { return m_folderMode; });
    }
    void TearDown() override
    {
        CFileListControllerBase::SetAddFolderChooser({});
        // The frame goes back to the base's manager and the entries are let go before the volume,
        // which owns the manager they came from, is destroyed.
        m_frame.SetDataManager(m_manager.get());
        m_entries.clear();
        m_volume.reset();
        ListBaseMenuTest::TearDown();
    }
    DirEntryRefCountPtr VolumeEntry(const fs::path& relative, bool folder = false)
    {
        const fs::path path = m_catalogDir.path() / "volume" / relative;
        if (folder) {
            fs::create_directories(path);
        } else {
            fs::create_directories(path.parent_path());
            orquil::test::WriteFile(path, "bytes");
        }
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPath(path.u16string(), {});
        // Only files are kept, under the bare file name, so a second file of the same name in
        // another folder would take the first one's place.
        if (!folder)
            m_entries[relative.filename().string()] = entry;
        return entry;
    }
    /// The names of the files a category is assigned to.
    std::set<std::string> FilesIn(std::int64_t category)
    {
        return orquil::test::FilesInCategory(*m_gateway, category, m_entries);
    }
    std::map<std::u16string, std::int64_t> Children(std::int64_t parent)
    {
        return orquil::test::ChildCategories(*m_gateway, m_rootId, parent);
    }

    orquil::test::ScopedTempDir m_catalogDir;
    std::unique_ptr<orquil::test::TestCatalogVolume> m_volume;
    CDataManager* m_data = nullptr;
    CCatalogAccess* m_gateway = nullptr;
    std::int64_t m_rootId = 0;
    std::int64_t m_top = 0;
    int m_folderMode = 2;
    std::map<std::string, DirEntryRefCountPtr> m_entries;
    orquil::window::CScriptedPromptService m_prompts;
    orquil::window::CScopedPromptService m_promptScope{&m_prompts};
};

TEST_F(ListAssignCatalogueTest, AFolderDroppedAsNewCategoriesMakesThemInTheCatalogue)
{
    VolumeEntry("Trip/t1.jpg");
    VolumeEntry("Trip/Day 1/d1.jpg");
    struct Case {
        int mode;
        std::set<std::string> inTrip, inDay;
    };
    const Case cases[] = {{1, {}, {}}, {2, {"t1.jpg"}, {"d1.jpg"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each mode gets a target of its own, so "Trip" is free both times and needs no number
        // behind it.
        std::int64_t target = 0;
        ASSERT_TRUE(m_gateway->AddCategory(m_rootId, m_top, u"Target " + orquil::text::Utf8ToUtf16(std::to_string(c.mode)), target));
        m_folderMode = c.mode;
        CDirRefTable dropped;
        // The folder already exists with its files; creating it again changes nothing and the call
        // just gives its entry.
        dropped.Add(VolumeEntry("Trip", true));
        m_list->AssignCategoryToEntries(target, dropped);
        const auto made = Children(target);
        ASSERT_TRUE(made.count(u"Trip")) << "the folder is a new category under the target";
        const auto below = Children(made.at(u"Trip"));
        ASSERT_TRUE(below.count(u"Day 1"));
        // In mode 1 both sets are empty, as the categories are made without files. In mode 2 each
        // holds just the file lying directly in its folder.
        EXPECT_EQ(FilesIn(made.at(u"Trip")), c.inTrip);
        EXPECT_EQ(FilesIn(below.at(u"Day 1")), c.inDay);
    }
}

TEST_F(ListAssignCatalogueTest, AKeywordDroppedWithAFolderAsksWhatToDoWithIt)
{
    CKeywordManager* keywords = m_data->GetKeywordManager();
    ASSERT_NE(keywords, nullptr);
    const DirEntryRefCountPtr inside = VolumeEntry("Trip/t1.jpg");
    const DirEntryRefCountPtr below = VolumeEntry("Trip/Day 1/d1.jpg");
    const DirEntryRefCountPtr loose = VolumeEntry("a.jpg");
    struct Answer {
        const char* name;
        int answer;
        bool inside, loose;
    };
    // Yes reaches the sub-folders' pictures too, as the question says.
    const Answer answers[] = {
        {"yes: the folder's pictures too", IDYES, true, true},
        {"no: the folder left out", IDNO, false, true},
        {"cancel: nothing", IDCANCEL, false, false},
    };
    // True when the entry's own status list names the keyword; an empty list gives false.
    const auto carries = [&](const DirEntryRefCountPtr& entry, std::int64_t keyword) {
        std::vector<MetadataIDEntry> status;
        keywords->GetKeywordStatusList({entry}, status);
        return std::any_of(status.begin(), status.end(), [&](const MetadataIDEntry& e) { return e.id == keyword; });
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        // A new keyword for each answer, so what an earlier answer assigned to the same pictures
        // does not count here.
        std::int64_t keyword = 0;
        ASSERT_TRUE(keywords->FindOrAddKeywordPath(orquil::text::Utf8ToUtf16(a.name), keyword, nullptr));
        // Queued before the drop, because the question is asked and answered inside the call.
        m_prompts.QueueAnswer(a.answer);
        CDirRefTable dropped;
        dropped.Add(VolumeEntry("Trip", true));
        dropped.Add(loose);
        m_list->AssignKeywordToEntries(keyword, dropped);
        EXPECT_EQ(carries(inside, keyword), a.inside);
        // The picture in the sub-folder shares the expectation of the one directly in the folder:
        // Yes takes both and No leaves out both.
        EXPECT_EQ(carries(below, keyword), a.inside);
        EXPECT_EQ(carries(loose, keyword), a.loose);
        ASSERT_FALSE(m_prompts.Questions().empty());
        EXPECT_NE(m_prompts.Questions().back().text.find(u"sub-folders"), std::u16string::npos)
            << "the question says how far Yes reaches";
    }
}

TEST_F(ListAssignCatalogueTest, TheFolderQuestionIsTheBundlesDialogWithTheLastChoiceChecked)
{
    // Takes away the chooser that SetUp installed, so that the real dialog comes up.
    CFileListControllerBase::SetAddFolderChooser({});
    struct Case {
        int click; // control to check before OK; 0 presses Cancel
        int mode;
    };
    const Case cases[] = {{0, -1}, {3814, 0}, {3816, 1}, {3817, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        bool seen = false;
        // Must be set before the call below, which waits in the modal dialog: the timer fires in
        // the dialog's own event loop and presses the button that ends it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // A failed ASSERT leaves only this lambda, so the flag tells the test body whether a
            // dialog was found at all.
            seen = true;
            EXPECT_EQ(dialog->objectName(), "Dialog228");
            auto* last = qobject_cast<QRadioButton*>(orquil::ui::FindDialogControl(dialog, 3817));
            ASSERT_NE(last, nullptr);
            // The last in the row of choices, not the one picked last: after the case that picks
            // 3814, the next dialog opens with 3817 checked again.
            EXPECT_TRUE(last->isChecked());
            if (c.click == 0) {
                // Controls 2 and 1 are the usual Windows IDs of Cancel and OK.
                qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, 2))->click();
                return;
            }
            qobject_cast<QRadioButton*>(orquil::ui::FindDialogControl(dialog, c.click))->setChecked(true);
            qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(dialog, 1))->click();
        });
        EXPECT_EQ(CFileListControllerBase::ChooseFolderHandling(nullptr), c.mode);
        EXPECT_TRUE(seen);
    }
}

} // namespace list_base_menu_test

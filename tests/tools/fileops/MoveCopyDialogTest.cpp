// The move, copy and extract dialog: the destination checks of OK with their questions, the
// history it keeps in the registry, and what it leaves in the caller's operation.

#include "tools/fileops/CMoveCopyExtractFilesToDlg.h"
#include "tools/fileops/MoveCopyDestination.h"

#include "browser/CBaseFolderTreeCtrl.h"
#include "core/StringOrPidlRecords.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "manage/IBrowserFrameHost.h"
#include "options/FileOperationOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using orquil::window::CScopedPromptService;
using orquil::window::CScriptedPromptService;

std::u16string U16(const std::string& s) { return orquil::text::Utf8ToUtf16(s); }

// Builds history records that hold a text and an empty item list, in the order given. The tests
// use it both to seed the registry value and to build the bytes they expect back.
std::vector<StringOrPIDL> TextRecords(const std::vector<std::u16string>& texts)
{
    std::vector<StringOrPIDL> items;
    for (const std::u16string& text : texts)
        items.push_back(StringOrPIDL{text, {}, 0});
    return items;
}

class MoveCopyDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path().toStdString();
        // Both folders are real because the destination checks and the history look at the disk.
        // The source a.jpg is only a path: no file is written for it.
        std::filesystem::create_directories(m_root + "/src");
        std::filesystem::create_directories(m_root + "/dest");
        m_source = U16(m_root + "/src/a.jpg");
    }

    // Controls are found by object name, so id 1 is looked up as "control1". The result is null
    // when no child has that name or when it is of another type than T.
    template <class T> T* Control(QWidget& dialog, int id)
    {
        return dialog.findChild<T*>(QStringLiteral("control%1").arg(id));
    }

    QTemporaryDir m_dir;
    std::string m_root;
    std::u16string m_source;
    // The service is declared before the scope that points at it. Members are destroyed in reverse
    // order, so the scope ends while the service still exists.
    CScriptedPromptService m_prompts;
    CScopedPromptService m_scope{&m_prompts};
};

// The base counts only for relative text: "../dest" against /photos/src climbs to /photos and
// gives /photos/dest, while "/abs/olute" ignores the base. Doubled and trailing slashes go, so
// "/a//b/" becomes "/a/b". The fixture makes none of these folders.
TEST_F(MoveCopyDialogTest, RelativeDestinationsResolveAgainstTheSourceFolder)
{
    struct Case {
        const char16_t* text;
        const char16_t* base;
        const char16_t* expected;
    } cases[] = {
        {u"sub", u"/photos/src", u"/photos/src/sub"},
        {u"../dest", u"/photos/src", u"/photos/dest"},
        {u"./x/", u"/photos/src", u"/photos/src/x"},
        {u"/abs/olute", u"/photos/src", u"/abs/olute"},
        {u"/a//b/", u"/photos", u"/a/b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveDestinationPath(c.text, c.base), c.expected) << orquil::text::Utf16ToUtf8(c.text);
}

TEST_F(MoveCopyDialogTest, OkChecksTheDestinationAndAsksAsNeeded)
{
    const std::u16string dest = U16(m_root + "/dest");
    // Each row gives the typed text, what the two rules answer, the prompt answers in order, and
    // the expected outcome. A refused row leaves folder empty. The second row is refused because
    // its text contains the source path: ".../src/a.jpgx" starts with ".../src/a.jpg".
    struct Case {
        const char* name;
        int mode;
        std::u16string text;
        bool writable;
        bool acceptsShortcuts;
        std::vector<int> answers;
        std::vector<UINT> asked; // the first string id of each question
        bool accepted;
        bool created;
        bool shortcuts;
        std::u16string folder;
    } cases[] = {
        {"empty", kMoveCopyModeCopy, u"", true, false, {}, {IDS_MOVECOPY_NO_DESTINATION}, false, false, false, u""},
        {"a source path inside the text", kMoveCopyModeMove, m_source + u"x", true, false, {},
         {IDS_MOVECOPY_INSIDE_SOURCE}, false, false, false, u""},
        {"a writable folder", kMoveCopyModeCopy, dest, true, false, {}, {}, true, false, false, dest},
        {"relative to the source folder", kMoveCopyModeCopy, u"../dest", true, false, {}, {}, true, false, false, dest},
        {"unwritable, a copy takes shortcuts", kMoveCopyModeCopy, dest, false, true, {}, {}, true, false, true, dest},
        {"unwritable, a move retries then cancels", kMoveCopyModeMove, dest, false, true, {IDRETRY, IDCANCEL},
         {IDS_MOVECOPY_FAILED, IDS_MOVECOPY_FAILED}, false, false, false, u""},
        {"missing, created on Yes", kMoveCopyModeCopy, dest + u"/new/deeper", true, false, {IDYES},
         {IDS_MOVECOPY_FAILED}, true, true, false, dest + u"/new/deeper"},
        {"missing, refused on No", kMoveCopyModeExtract, dest + u"/other", true, false, {IDNO}, {IDS_MOVECOPY_FAILED},
         false, false, false, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service for each row hides the fixture's own, so answers left in the queue or
        // questions from one row cannot reach the next.
        CScriptedPromptService prompts;
        CScopedPromptService scope(&prompts);
        for (int answer : c.answers)
            prompts.QueueAnswer(answer);
        MoveCopyDestinationRules rules;
        rules.mode = c.mode;
        rules.sourcePaths = {m_source};
        // This is the base for relative text: the row with "../dest" starts at <root>/src and must
        // end at <root>/dest.
        rules.sourceFolder = U16(m_root + "/src");
        // Write access is answered by the table and not by the disk, so the rows give the same
        // result whatever rights the user running them has.
        rules.canWriteInto = [&](const std::u16string&, std::u16string& error) {
            error = u"Permission denied";
            return c.writable;
        };
        // Shortcuts rescue only the copy. With the same unwritable folder and the same answer
        // here, the move row asks instead: IDRETRY runs the check again and brings the second
        // question, and IDCANCEL then ends it.
        rules.acceptsShortcuts = [&](const std::u16string&) { return c.acceptsShortcuts; };
        const MoveCopyDestinationOutcome outcome = ValidateMoveCopyDestination(c.text, rules);
        EXPECT_EQ(outcome.accepted, c.accepted);
        EXPECT_EQ(outcome.created, c.created);
        EXPECT_EQ(outcome.makeShortcuts, c.shortcuts);
        EXPECT_EQ(outcome.folder, c.folder);
        const auto questions = prompts.Questions();
        // The counts must match before the loop, because asked is indexed with the position of
        // each question.
        ASSERT_EQ(questions.size(), c.asked.size());
        for (std::size_t i = 0; i < questions.size(); ++i) {
            std::u16string start = orquil::lang::LoadString(c.asked[i]);
            // Only the text in front of the first "%s" is compared, since what follows holds a
            // path or an error that differs from run to run. A string without "%s" is compared
            // whole, as find then returns npos.
            start = start.substr(0, start.find(u"%s"));
            EXPECT_EQ(questions[i].text.substr(0, start.size()), start);
        }
        // The accepted row names two levels that do not exist, /new/deeper, so the validator must
        // have made both before it returned.
        if (c.created) {
            EXPECT_TRUE(std::filesystem::is_directory(orquil::text::Utf16ToUtf8(c.folder)));
        }
    }
}

TEST_F(MoveCopyDialogTest, OkFillsTheOperationAndStoresTheHistoryBytes)
{
    const std::u16string older = U16(m_root + "/src");
    // One folder exists and one does not, which lets a single seed show both the reading of the
    // history and the dropping of dead entries.
    ASSERT_TRUE(WriteStringOrPidlValue(kMoveCopyProgramKey, kMoveCopyHistoryValue,
                                       TextRecords({older, u"/gone/folder"})));
    CMoveCopyOptions options{std::u16string(kMoveCopyProgramKey)};
    // The action starts at 0 so that the 2 found later can only come from the choice made in the
    // dialog.
    options.MoveCopyCollideAction = 0;
    CFileOperation operation;
    operation.kind = FileOperationKind::Copy;
    {
        // The dialog lives in an inner block, so the operation, the options and the registry are
        // examined after it has been destroyed. Anything it writes while closing is included.
        CMoveCopyExtractFilesToDlg dialog(nullptr, kMoveCopyModeCopy, &operation, &options, nullptr, {m_source}, true);
        // The vanished folder is dropped from the history.
        EXPECT_EQ(dialog.GetHistoryCount(), 1);
        EXPECT_EQ(dialog.windowTitle().toStdU16String(), orquil::lang::LoadString(IDS_MOVECOPY_TITLE_COPY));
        auto* combo = Control<QComboBox>(dialog, CMoveCopyExtractFilesToDlg::kIdDestination);
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->itemText(0).toStdU16String(), older);
        EXPECT_TRUE(Control<QCheckBox>(dialog, CMoveCopyExtractFilesToDlg::kIdCompanions)->isEnabled());
        Control<QCheckBox>(dialog, CMoveCopyExtractFilesToDlg::kIdCompanions)->setChecked(false);
        Control<QComboBox>(dialog, CMoveCopyExtractFilesToDlg::kIdCollideAction)->setCurrentIndex(2);
        // The text is relative on purpose: the dialog must resolve it against the folder of
        // m_source, and the full path is what goes into the operation and the history.
        combo->setEditText(QStringLiteral("../dest"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetDestination(), U16(m_root + "/dest"));
    }
    EXPECT_EQ(operation.destination, U16(m_root + "/dest"));
    EXPECT_EQ(operation.companionsForEncodable, 0);
    EXPECT_EQ(operation.kind, FileOperationKind::Copy);
    EXPECT_EQ(options.MoveCopyCollideAction, 2u);

    // Kind 1 text records, newest first, two zero bytes after each text and at the end.
    std::vector<StringOrPIDL> items;
    ASSERT_TRUE(ReadStringOrPidlValue(kMoveCopyProgramKey, kMoveCopyHistoryValue, items));
    // The new destination is put in front of the older folder, and /gone/folder is no longer
    // stored. That leaves two records, not three.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, U16(m_root + "/dest"));
    EXPECT_EQ(items[1].text, older);
    // The expected bytes come from the program's own encoder, so the comparison below shows that
    // the dialog stores exactly these two records. The check of the first byte pins the record
    // kind independently of the decoder.
    const std::vector<std::byte> expected = EncodeStringOrPidlRecords(TextRecords({U16(m_root + "/dest"), older}));
    ASSERT_GE(expected.size(), 6u);
    EXPECT_EQ(expected[0], std::byte{1});
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kMoveCopyProgramKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only asks for the size; the second fills a vector of
    // that size. The raw bytes are read because decoding alone would not show the value's type or
    // any extra data.
    RegQueryValueExW(key, kMoveCopyHistoryValue, nullptr, &type, nullptr, &size);
    std::vector<std::byte> stored(size);
    RegQueryValueExW(key, kMoveCopyHistoryValue, nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(stored, expected);
}

/// The dialog over the program's folder tree: a data manager on a fresh catalogue behind a frame.
class MoveCopyTreeTest : public MoveCopyDialogTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it creates the application, loads the language bundle and
        // makes the folders that everything below depends on.
        MoveCopyDialogTest::SetUp();
        // The tree lists folders on the program's worker threads.
        static const DWORD threads = ThreadLib::Initialize(31, 0);
        // The static above is initialised once per process, so the worker threads are started for
        // the first test of this class and shared by the later ones.
        ASSERT_NE(threads, 0u);
        // The catalogue sits in a temporary folder of its own, so no test sees entries left by
        // another one or by the user's program.
        m_data = std::make_unique<CDataManager>((m_catalog.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        m_data->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_data->InitRootsAndOnline();
        m_frame.SetDataManager(m_data.get());
        // No history: the tree starts at the source folder.
        ASSERT_TRUE(WriteStringOrPidlValue(kMoveCopyProgramKey, kMoveCopyHistoryValue, {}));
    }
    // A null item or an item without an entry gives an empty string. Waiting conditions can
    // therefore compare the path of the selection while the tree still has none.
    static std::string PathOf(CBaseFolderTreeCtrl* tree, HTREEITEM item)
    {
        const DirEntryRefCountPtr entry = item ? tree->GetItemEntry(item) : DirEntryRefCountPtr();
        return entry.IsNull() ? std::string() : orquil::text::Utf16ToUtf8(entry->GetPath(false));
    }
    // A null parent means the top level, so the same search finds the Desktop among the roots and
    // the Computer below it. The first entry of that kind wins, and null says there is none yet.
    static HTREEITEM ChildOfKind(CBaseFolderTreeCtrl* tree, HTREEITEM parent, std::int32_t kind)
    {
        for (HTREEITEM item = parent ? tree->GetChildItem(parent) : tree->GetRootItem(); item;
             item = tree->GetNextSiblingItem(item)) {
            const DirEntryRefCountPtr entry = tree->GetItemEntry(item);
            if (!entry.IsNull() && entry->GetKind() == kind)
                return item;
        }
        return nullptr;
    }

    // The order of these members matters: the frame goes first, then the data manager it was
    // given, and last the folder that holds the catalogue.
    orquil::test::ScopedTempDir m_catalog;
    std::unique_ptr<CDataManager> m_data;
    orquil::test::FakeBrowserFrame m_frame;
};

TEST_F(MoveCopyTreeTest, TheTreeHoldsTheDesktopWithTheComputersVolumesAndTheNetworkAndOnlyFoldersTakeOk)
{
    // No operation and no options are given, so this also shows that the dialog can be built and
    // used without them.
    CMoveCopyExtractFilesToDlg dialog(nullptr, kMoveCopyModeCopy, nullptr, nullptr, m_data.get(), {m_source}, false,
                                      &m_frame);
    CBaseFolderTreeCtrl* tree = dialog.GetTreeCtrl();
    ASSERT_NE(tree, nullptr);
    auto* combo = Control<QComboBox>(dialog, CMoveCopyExtractFilesToDlg::kIdDestination);
    auto* ok = Control<QPushButton>(dialog, CMoveCopyExtractFilesToDlg::kIdOk);
    auto* newFolder = Control<QPushButton>(dialog, CMoveCopyExtractFilesToDlg::kIdNewFolder);
    // The source folder is selected and is the destination.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return PathOf(tree, tree->GetSelectedItem()) == m_root + "/src"; }));
    EXPECT_EQ(combo->currentText().toStdString(), m_root + "/src");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(newFolder->isEnabled());

    HTREEITEM desktop = ChildOfKind(tree, nullptr, kEntryDesktop);
    ASSERT_NE(desktop, nullptr) << "the Desktop is a root of the tree";
    tree->Expand(desktop, TVE_EXPAND);
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        return ChildOfKind(tree, desktop, kEntryComputer) && ChildOfKind(tree, desktop, kEntryNetwork);
    }));
    HTREEITEM computer = ChildOfKind(tree, desktop, kEntryComputer);
    tree->Expand(computer, TVE_EXPAND);
    const std::vector<std::u16string> mounted = m_data->Roots().GetMountedRoots();
    ASSERT_FALSE(mounted.empty());
    HTREEITEM volume = nullptr;
    // The search runs inside the condition because the volumes appear one by one after the
    // expansion. It keeps the first child whose path is among the mounted roots and stops looking.
    ASSERT_TRUE(orquil::test::PumpUntil([&] {
        for (HTREEITEM item = tree->GetChildItem(computer); item && !volume; item = tree->GetNextSiblingItem(item))
            if (std::find(mounted.begin(), mounted.end(), orquil::text::Utf8ToUtf16(PathOf(tree, item))) !=
                mounted.end())
                volume = item;
        return volume != nullptr;
    })) << "the Computer lists the mounted volumes";

    // The Computer and the Network are places without a folder path to copy into: the box shows
    // their display path and both buttons are off. The rows may use the entries without a null
    // check, as the waits above have already found these items.
    struct Case {
        const char* name;
        HTREEITEM item;
        bool folder; // OK and New Folder enabled
        std::string shown;
    } cases[] = {
        {"the Computer", computer, false, orquil::text::Utf16ToUtf8(tree->GetItemEntry(computer)->GetDisplayPath())},
        {"the Network", ChildOfKind(tree, desktop, kEntryNetwork), false,
         orquil::text::Utf16ToUtf8(tree->GetItemEntry(ChildOfKind(tree, desktop, kEntryNetwork))->GetDisplayPath())},
        {"a volume", volume, true, PathOf(tree, volume)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tree->Select(c.item, TVGN_CARET));
        EXPECT_EQ(ok->isEnabled(), c.folder);
        EXPECT_EQ(newFolder->isEnabled(), c.folder);
        EXPECT_EQ(combo->currentText().toStdString(), c.shown);
    }
}

TEST_F(MoveCopyTreeTest, ANewFolderRenamedInTheTreeIsTheDestinationByItsNewName)
{
    CFileOperation operation;
    operation.kind = FileOperationKind::Copy;
    // A registry key used by this test alone keeps its settings and history apart from those of
    // the other tests.
    CMoveCopyOptions options{u"Software\\ZEL Systems\\Orquil Vantor\\MoveCopyNewFolderTest"};
    CMoveCopyExtractFilesToDlg dialog(nullptr, kMoveCopyModeCopy, &operation, &options, m_data.get(), {m_source},
                                      false, &m_frame);
    CBaseFolderTreeCtrl* tree = dialog.GetTreeCtrl();
    ASSERT_NE(tree, nullptr);
    auto* combo = Control<QComboBox>(dialog, CMoveCopyExtractFilesToDlg::kIdDestination);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return PathOf(tree, tree->GetSelectedItem()) == m_root + "/src"; }));
    // The new folder is made below the selected one. Selecting the parent of src puts it directly
    // under the root, beside src and dest.
    HTREEITEM parent = tree->GetParentItem(tree->GetSelectedItem());
    ASSERT_EQ(PathOf(tree, parent), m_root);
    ASSERT_TRUE(tree->Select(parent, TVGN_CARET));
    ASSERT_TRUE(dialog.NewFolder());
    // The first path is kept because the box changes with the rename, and the last checks need to
    // know that nothing exists under the old name.
    const std::string made = combo->currentText().toStdString();
    EXPECT_EQ(std::filesystem::path(made).parent_path().string(), m_root);
    ASSERT_TRUE(std::filesystem::is_directory(made));
    // The tree opens the new folder's name for editing; the user types a name and presses Return.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return tree->GetEditControl() != nullptr; }));
    QLineEdit* editor = tree->GetEditControl();
    editor->setText(QStringLiteral("Holiday"));
    // Return commits the edit, which renames the folder on the disk and updates the box in the
    // same call, so the checks that follow need no waiting.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(std::filesystem::is_directory(m_root + "/Holiday"));
    EXPECT_EQ(combo->currentText().toStdString(), m_root + "/Holiday");
    // OK must take the new name from the box. With the old one the destination would no longer
    // exist, and the dialog would have to ask whether to create it.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(operation.destination, U16(m_root + "/Holiday"));
    EXPECT_FALSE(std::filesystem::exists(made)) << "no second new folder is made";
    EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(MoveCopyDialogTest, ModesTabsAndTheHistoryList)
{
    // Both folders must exist, or the dialog would drop them from the history and the counts below
    // would not be 2.
    std::filesystem::create_directories(m_root + "/one");
    std::filesystem::create_directories(m_root + "/two");
    ASSERT_TRUE(WriteStringOrPidlValue(kMoveCopyProgramKey, kMoveCopyHistoryValue,
                                       TextRecords({U16(m_root + "/one"), U16(m_root + "/two")})));
    struct Mode {
        int mode;
        bool companionsPossible;
        UINT title;
        bool companionsEnabled;
    } modes[] = {
        {kMoveCopyModeMove, true, IDS_MOVECOPY_TITLE_MOVE, false},
        {kMoveCopyModeCopy, true, IDS_MOVECOPY_TITLE_COPY, true},
        {kMoveCopyModeCopy, false, IDS_MOVECOPY_TITLE_COPY, false},
        {kMoveCopyModeExtract, true, IDS_MOVECOPY_TITLE_EXTRACT, false},
    };
    // The companions box needs both conditions: the mode is Copy and the caller says companions
    // are possible. Copy with false turns it off, and so do Move and Extract with true.
    for (const Mode& m : modes) {
        CMoveCopyOptions options{std::u16string(kMoveCopyProgramKey)};
        CMoveCopyExtractFilesToDlg dialog(nullptr, m.mode, nullptr, &options, nullptr, {m_source}, m.companionsPossible);
        EXPECT_EQ(dialog.windowTitle().toStdU16String(), orquil::lang::LoadString(m.title));
        EXPECT_EQ(Control<QCheckBox>(dialog, CMoveCopyExtractFilesToDlg::kIdCompanions)->isEnabled(), m.companionsEnabled);
    }

    CMoveCopyOptions options{std::u16string(kMoveCopyProgramKey)};
    options.MoveCopyTab = 1;
    {
        CMoveCopyExtractFilesToDlg dialog(nullptr, kMoveCopyModeCopy, nullptr, &options, nullptr, {m_source}, false);
        auto* tabs = Control<QTabWidget>(dialog, CMoveCopyExtractFilesToDlg::kIdTabs);
        auto* combo = Control<QComboBox>(dialog, CMoveCopyExtractFilesToDlg::kIdDestination);
        auto* list = Control<QListWidget>(dialog, CMoveCopyExtractFilesToDlg::kIdHistoryList);
        EXPECT_EQ(tabs->currentIndex(), 1);
        ASSERT_EQ(list->count(), 2);

        // An extra current item on top: removing the first history row removes combo item 1.
        dialog.SetDestinationText(U16(m_root + "/dest"));
        ASSERT_EQ(combo->count(), 3);
        // The list shows the history alone, while the box has the extra item at index 0. List row
        // 0 is thus box item 1, and removing "one" leaves dest and "two" in the box but a history
        // count of 1.
        list->item(0)->setSelected(true);
        dialog.RemoveSelectedHistory();
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0).toStdU16String(), U16(m_root + "/dest"));
        EXPECT_EQ(combo->itemText(1).toStdU16String(), U16(m_root + "/two"));
        EXPECT_EQ(dialog.GetHistoryCount(), 1);

        // A second new folder replaces the extra item instead of growing the box.
        dialog.SetDestinationText(U16(m_root + "/src"));
        EXPECT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0).toStdU16String(), U16(m_root + "/src"));

        // OK is possible only with a destination typed.
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("control1"));
        // Two spaces count as no destination, so the text has to be trimmed before it is judged.
        combo->setEditText(QStringLiteral("  "));
        EXPECT_FALSE(ok->isEnabled());
        combo->setEditText(QStringLiteral("x"));
        EXPECT_TRUE(ok->isEnabled());
        // The dialog was opened on page 1 through the options, so moving to page 0 makes the
        // stored value differ from the one it started with.
        dialog.ShowPage(0);
    }
    // The tab shown last is stored when the dialog goes.
    EXPECT_EQ(options.MoveCopyTab, 0u);
}

// A frame host that only listens: the other calls do nothing or return a fixed answer, and the
// broadcast of new entries is kept as the folder's path with the paths added below it.
class AddedRecorder final : public IBrowserFrameHost {
public:
    bool QueryCloseFrame(CShellFrame*) override { return true; }
    void OnBrowserFrameClose(CBrowser*) override {}
    void OpenStartupWizard(HWND, int, int) override {}
    void EnsureViewerFrame(CBrowser*) override {}
    bool OpenInViewer(CBrowser*, const std::vector<std::u16string>&, int, std::uint32_t, bool) override
    {
        return false;
    }
    bool ShowOnlineFrame(CBrowser*) override { return false; }
    void RefreshCategoryAccelerators(CBrowser*) override {}
    void BroadcastDirEntriesAdded(const DirEntryRefCountPtr& folder, const CDirRefTable& entries,
                                  std::uint32_t) override
    {
        std::vector<std::u16string> paths;
        // The table is copied into plain paths during the call, so the checks do not depend on the
        // entries still existing afterwards.
        for (int i = 0; i < entries.GetCount(); ++i)
            paths.push_back(entries.GetAt(i)->GetPath());
        added.emplace_back(folder->GetPath(), paths);
    }
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> added;
};

TEST_F(MoveCopyDialogTest, AFolderMadeForTheDestinationIsAnnouncedToTheFrames)
{
    orquil::test::ScopedTempDir catalog;
    CDataManager data((catalog.path() / "Catalog").u16string(), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();
    AddedRecorder host;
    // The host is one pointer for the whole process. The previous one is kept and put back before
    // the checks at the end, as a failing ASSERT would leave it pointing at a local that is gone.
    IBrowserFrameHost* before = IBrowserFrameHost::Get();
    IBrowserFrameHost::Set(&host);
    CMoveCopyOptions options{u"Software\\ZEL Systems\\Orquil Vantor\\MoveCopyAnnounceTest"};
    const std::u16string dest = U16(m_root + "/dest");
    {
        // An existing folder is nothing new.
        CMoveCopyExtractFilesToDlg dialog(nullptr, kMoveCopyModeCopy, nullptr, &options, &data, {m_source}, false);
        Control<QComboBox>(dialog, CMoveCopyExtractFilesToDlg::kIdDestination)
            ->setEditText(QString::fromStdU16String(dest));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(host.added.empty());
    }
    // The folder does not exist, so OK asks whether to create it, and this queued Yes lets the
    // dialog go on.
    m_prompts.QueueAnswer(IDYES);
    CMoveCopyExtractFilesToDlg dialog(nullptr, kMoveCopyModeCopy, nullptr, &options, &data, {m_source}, false);
    Control<QComboBox>(dialog, CMoveCopyExtractFilesToDlg::kIdDestination)
        ->setEditText(QString::fromStdU16String(dest + u"/Holiday"));
    dialog.accept();
    IBrowserFrameHost::Set(before);
    EXPECT_TRUE(dialog.WasFolderCreated());
    ASSERT_EQ(host.added.size(), 1u);
    // The announcement names the parent folder first and then the new entry: dest, followed by
    // dest/Holiday as the only path in its list.
    EXPECT_EQ(host.added[0].first, dest);
    EXPECT_EQ(host.added[0].second, std::vector<std::u16string>{dest + u"/Holiday"});
}

TEST_F(MoveCopyDialogTest, HelpOpensTheDialogsPage)
{
    orquil::test::ScopedTempDir help;
    // The stream is a temporary, so the file is closed and complete on the disk by the end of this
    // statement, before Help looks for it.
    std::ofstream(help.path() / "550.html") << "<html></html>";
    orquil::dialogs::SetHelpFolder(help.path());
    std::vector<std::u16string> opened;
    // The replacement opener records the target and reports success, so no browser is started. It
    // refers to a local vector and must be removed before the test ends.
    orquil::dialogs::SetShellOpenerForTest([&](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    CMoveCopyOptions options{u"Software\\ZEL Systems\\Orquil Vantor\\MoveCopyHelpTest"};
    CMoveCopyExtractFilesToDlg dialog(nullptr, kMoveCopyModeMove, nullptr, &options, nullptr, {m_source}, false);
    Control<QPushButton>(dialog, CMoveCopyExtractFilesToDlg::kIdHelp)->click();
    // Both settings are process-wide and are cleared before the first ASSERT, which could leave
    // the test early.
    orquil::dialogs::SetShellOpenerForTest({});
    orquil::dialogs::SetHelpFolder({});
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], U16((help.path() / "550.html").string()));
    EXPECT_TRUE(m_prompts.Questions().empty());
}

TEST_F(MoveCopyDialogTest, TheExtractionErrorsShowOneALine)
{
    // Two errors are enough to show the separator and the end: each line is closed by its own
    // break, including the last, so the expected text ends with a newline.
    CExtractToFolderErrorDialog dialog(nullptr, {u"a.jpg: damaged", u"b.jpg: no space"});
    auto* text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("control%1").arg(CExtractToFolderErrorDialog::kIdErrors));
    ASSERT_NE(text, nullptr);
    // One error a line (the edit keeps the line breaks as its own).
    EXPECT_EQ(text->toPlainText(), QStringLiteral("a.jpg: damaged\nb.jpg: no space\n"));
    EXPECT_TRUE(text->isReadOnly());
}

} // namespace

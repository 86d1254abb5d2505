// The path box: typed paths browse or warn, the history keeps one item per folder identity, the
// keys act on the box, and "HistPaths" is written byte for byte and read back with every record
// checked against the bytes present.

#include "BarsFrameSupport.h"
#include "FakeEntryServices.h"
#include "browser/CPathBox.h"
#include "browser/PathComboHistory.h"
#include "core/StringOrPidlRecords.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>

#include <filesystem>
#include <memory>

namespace orquil::test {
namespace {

// Tests the path box through its real combo box, with a recording frame in place of the browser
// and scripted answers in place of message boxes. Visiting a scope puts a folder at the top of the
// history; destroying the box writes that history to the registry, and creating the next one reads
// it. Tests of the stored form therefore end a box's life in an inner block before they look at
// the bytes. Small helpers build the expected records by hand, so the format is not checked
// against the code that writes it.
constexpr char16_t kPathBoxTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";

// Queries twice: first with no buffer to learn the size, then for the bytes. A missing key gives
// an empty result, which differs from the two zero bytes of an empty history.
std::vector<std::byte> ReadHistPaths()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kPathBoxTestKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    RegQueryValueExW(key, u"HistPaths", nullptr, &type, nullptr, &size);
    std::vector<std::byte> bytes(size);
    RegQueryValueExW(key, u"HistPaths", nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
    RegCloseKey(key);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    return bytes;
}

// Stores raw bytes as the history, creating the key if needed. The ASSERT leaves just this helper,
// so the calling test goes on after a failure.
void WriteHistPaths(const std::vector<std::byte>& bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, kPathBoxTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegSetValueExW(key, u"HistPaths", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
    RegCloseKey(key);
}

void PutHistoryBytes(std::vector<std::byte>& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(static_cast<std::byte>(b));
}

/// A kind-1 record of an ASCII path, by hand.
void PutTextRecord(std::vector<std::byte>& out, const std::u16string& text)
{
    // The count is in UTF-16 units, low byte first, and leaves out the closing zero unit. "/a"
    // becomes 01, 02 00 00 00, 2F 00 61 00, 00 00.
    const auto n = static_cast<std::uint32_t>(text.size());
    PutHistoryBytes(out, {1, int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF), int(n >> 24)});
    for (char16_t c : text)
        PutHistoryBytes(out, {c & 0xFF, c >> 8});
    PutHistoryBytes(out, {0, 0});
}

void PutListRecord(std::vector<std::byte>& out, LPCITEMIDLIST list)
{
    // Unlike in a text record, the count here is in bytes. The two zero bytes after the list are
    // not part of it.
    const auto bytes = PidlBytes(list);
    const auto n = static_cast<std::uint32_t>(bytes.size());
    PutHistoryBytes(out, {2, int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF), int(n >> 24)});
    out.insert(out.end(), bytes.begin(), bytes.end());
    PutHistoryBytes(out, {0, 0});
}

class PathBoxTest : public BarsUiTest {
protected:
    PathBoxTest()
    {
        // These three folders exist on disk for every test. A test that needs a missing folder
        // uses another name.
        for (const char* name : {"alpha", "beta", "gamma"})
            std::filesystem::create_directories(root.path() / name);
        host.resize(400, 60);
        host.show();
        host.activateWindow();
        // Keyboard focus and shortcuts need an active window, so the key tests depend on this
        // wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    std::u16string Folder(const char* name) { return U16(root.path() / name); }
    // Each call makes a fresh box on the same host window, with the data manager set before
    // Create. The box has its stored history when this returns, so a test has to write any
    // prepared bytes first.
    std::unique_ptr<CPathBox> MakeBox()
    {
        auto box = std::make_unique<CPathBox>(&frame);
        box->SetDataManager(&data);
        EXPECT_TRUE(box->Create(&host, 105));
        box->setGeometry(3, 3, 380, 24);
        return box;
    }
    /// A folder scope as the view-filter bar gives it.
    void Visit(CPathBox& box, const std::u16string& path, LPCITEMIDLIST list = nullptr)
    {
        // With no list the item is known by its path text; with one, the list is its identity and
        // the text is just what is shown.
        box.SetScope(path, CBasePathBox::kScopeFolders, -1, list);
    }
    static QStringList Items(CPathBox& box)
    {
        QStringList items;
        for (int i = 0; i < box.GetComboBox()->count(); ++i)
            items << box.GetComboBox()->itemText(i);
        return items;
    }
    void TypeAndEnter(CPathBox& box, const QString& text)
    {
        box.GetComboBox()->setFocus();
        // setText replaces the whole text without counting as user typing; only the Return that
        // follows is a key event.
        box.GetComboBox()->lineEdit()->setText(text);
        QTest::keyClick(box.GetComboBox()->lineEdit(), Qt::Key_Return);
    }

    ScopedTempDir root;
    FakeDataManager data;
    BarsRecordingFrame frame;
    QWidget host;
    orquil::window::CScriptedPromptService prompts;
    // Declared after the prompt service, so it is destroyed first and the service is uninstalled
    // while it still exists.
    orquil::window::CScopedPromptService installed{&prompts};
};

TEST_F(PathBoxTest, TypedPathsBrowseOrWarn)
{
    auto box = MakeBox();
    // Sets the scope whose text must come back after each warning. The browses below are recorded
    // by the frame and nothing calls SetScope again, so it stays alpha for all rows.
    Visit(*box, Folder("alpha"));
    const QString beta = QString::fromStdU16String(Folder("beta"));
    struct Case {
        QString typed;
        std::u16string browsed; // empty: the warning
    };
    // Blanks and tabs around a path are dropped before it is looked up. The other rows each warn:
    // a missing folder, a path of 5001 characters, a non-ASCII path that does not exist, and an
    // empty text.
    const Case cases[] = {
        {beta + QStringLiteral(" "), Folder("beta")},
        {QStringLiteral("  ") + beta + QStringLiteral("\t"), Folder("beta")},
        {beta + QStringLiteral("/missing"), {}},
        {QString(5000, u'x').prepend(u'/'), {}},
        {QStringLiteral("/\u00e9t\u00e9/\u6587\u4ef6"), {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        // Shortened to 40 characters so that the very long path does not fill the failure message.
        SCOPED_TRACE(c.typed.left(40).toStdString());
        frame.browsed.clear();
        // The list of questions grows over the rows and is never cleared, so each row compares
        // with the count before it.
        const std::size_t asked = prompts.Questions().size();
        TypeAndEnter(*box, c.typed);
        if (!c.browsed.empty()) {
            EXPECT_EQ(frame.browsed, std::vector<std::u16string>{c.browsed});
            EXPECT_EQ(prompts.Questions().size(), asked);
            // After a browse the focus is passed on by a timer, so the tick is waited for. The
            // counter then goes back to 0, or the next row would pass on this row's tick.
            EXPECT_TRUE(QTest::qWaitFor([&] { return frame.window.focusTimerTicks > 0; }, 3000));
            frame.window.focusTimerTicks = 0;
            continue;
        }
        EXPECT_TRUE(frame.browsed.empty());
        ASSERT_EQ(prompts.Questions().size(), asked + 1);
        const auto question = prompts.Questions().back();
        // The mask leaves the icon bits, so the check does not depend on which buttons the box
        // has.
        EXPECT_EQ(question.type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(question.caption, u"Orquil Vantor 7");
        const std::u16string typed = c.typed.trimmed().toStdU16String();
        // The warning quotes the path without its surrounding blanks. For the empty row this looks
        // for a pair of quotes with nothing between them.
        EXPECT_NE(question.text.find(u"\"" + typed + u"\""), std::u16string::npos);
        // The scope comes back in the box.
        EXPECT_EQ(box->GetComboBox()->currentText(), QString::fromStdU16String(Folder("alpha")));
    }
}

TEST_F(PathBoxTest, FolderCompletionStartsWithTheFirstTypedKey)
{
    // The folder model reads the disk on its own thread: a box nobody types in never starts it.
    const auto foldersModel = [](CPathBox& box) {
        // Gives null both when there is no completer and when its model is of another type.
        QCompleter* completer = box.GetComboBox()->completer();
        return completer ? qobject_cast<QFileSystemModel*>(completer->model()) : nullptr;
    };
    auto box = MakeBox();
    Visit(*box, Folder("alpha"));
    EXPECT_EQ(foldersModel(*box), nullptr);
    box->GetComboBox()->setFocus();
    box->GetComboBox()->lineEdit()->clear();
    // Sends real key events, unlike setText, and it is such typing that creates the model.
    QTest::keyClicks(box->GetComboBox()->lineEdit(), QString::fromStdU16String(Folder("b")));
    QFileSystemModel* folders = foldersModel(*box);
    ASSERT_NE(folders, nullptr);
    // Typing more keeps the same model.
    QTest::keyClick(box->GetComboBox()->lineEdit(), Qt::Key_E);
    // Comparing pointers shows that the model was kept and not built again for the next key.
    EXPECT_EQ(foldersModel(*box), folders);
}

TEST_F(PathBoxTest, HistoryKeepsOneItemPerFolderIdentity)
{
    auto box = MakeBox();
    Visit(*box, Folder("alpha"));
    Visit(*box, Folder("beta"));
    // Visiting alpha again moves it to the front instead of adding a third item.
    Visit(*box, Folder("alpha"));
    EXPECT_EQ(Items(*box),
              (QStringList{QString::fromStdU16String(Folder("alpha")), QString::fromStdU16String(Folder("beta"))}));
    EXPECT_EQ(box->GetComboBox()->currentIndex(), 0);

    // Same text, two shell identities: both stay; the same identity again replaces its item.
    const UniquePidl first = PathToPidl(Folder("gamma"), nullptr);
    const UniquePidl second = PathToPidl(Folder("beta"), nullptr);
    Visit(*box, u"Shared", first.get());
    Visit(*box, u"shared", second.get());
    // The list before this call is shared, Shared, alpha, beta. The first identity matches the
    // second item, which goes, and SHARED enters at the front: SHARED, shared, alpha, beta, so
    // four items. The item made from beta's list does not replace the one made from beta's path.
    Visit(*box, u"SHARED", first.get());
    EXPECT_EQ(Items(*box).mid(0, 2), (QStringList{QStringLiteral("SHARED"), QStringLiteral("shared")}));
    EXPECT_EQ(box->GetComboBox()->count(), 4);

    // Not a one-folder scope: the text shows, the history is untouched and no icon is drawn.
    frame.oneFolder = false;
    box->SetScope(u"Search: cats", CBasePathBox::kScopeTextSearch, 3, nullptr);
    EXPECT_EQ(box->GetComboBox()->currentText(), QStringLiteral("Search: cats"));
    EXPECT_EQ(box->GetComboBox()->count(), 4);
    EXPECT_EQ(box->GetFlatCombo().GetSubclass()->GetImageIndex(), -1);

    // Back/forward state: a search keeps its text; a folder scope keeps nothing.
    PathBoxState state;
    EXPECT_TRUE(box->GetSearchState(state));
    EXPECT_EQ(state.text, u"Search: cats");
    EXPECT_EQ(state.mode, 8);
    frame.oneFolder = true;
    Visit(*box, Folder("beta"));
    PathBoxState folderState;
    box->GetSearchState(folderState);
    EXPECT_TRUE(folderState.IsEmpty());
    // Restoring an empty state must leave the folder text alone and not blank the box.
    box->RestoreSearchState(folderState);
    EXPECT_EQ(box->GetComboBox()->currentText(), QString::fromStdU16String(Folder("beta")));
    // The saved search text can be restored even though the scope is now a folder.
    box->RestoreSearchState(state);
    EXPECT_EQ(box->GetComboBox()->currentText(), QStringLiteral("Search: cats"));
}

TEST_F(PathBoxTest, KeysActOnTheBox)
{
    auto box = MakeBox();
    Visit(*box, Folder("alpha"));
    int frameShortcuts = 0;
    // These shortcuts on the host use the same keys as the edit field. If the box let a key
    // through, the matching one would fire and raise the count.
    for (const char* keys : {"Ctrl+A", "F5", "Del"}) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), &host);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++frameShortcuts; });
    }

    QLineEdit* edit = box->GetComboBox()->lineEdit();
    box->GetComboBox()->setFocus();
    edit->setText(QStringLiteral("/some/typed"));
    // F5 must leave the typed text as it is; the selection check after Ctrl+A would show any
    // change.
    QTest::keyClick(edit, Qt::Key_F5);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("/some/typed"));
    // Moving the cursor also drops the selection, so Delete removes just the leading slash and not
    // the whole text.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("some/typed"));
    // The frame's shortcuts never see keys typed into the path.
    EXPECT_EQ(frameShortcuts, 0);

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(box->GetComboBox()->currentText(), QString::fromStdU16String(Folder("alpha")));
    EXPECT_TRUE(box->GetComboBox()->hasFocus() || edit->hasFocus());

    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_TRUE(box->IsDroppedDown());
    // Sent to the open list and not to the edit field, as the list has the keyboard while it is
    // down. It may close a little later, hence the wait.
    QTest::keyClick(box->GetComboBox()->view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->IsDroppedDown(); }, 3000));
    EXPECT_EQ(box->GetComboBox()->currentText(), QString::fromStdU16String(Folder("alpha")));

    QTest::keyClick(edit, Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Shift+Tab is recorded as false and Tab as true, in the order they were pressed.
    EXPECT_EQ(frame.cycles, (std::vector<bool>{false, true}));
}

TEST_F(PathBoxTest, CancelWinsAndAnAcceptIsNotUndone)
{
    auto box = MakeBox();
    // Visited in this order, alpha is the current item at index 0 and beta is at index 1, the one
    // picked below.
    Visit(*box, Folder("beta"));
    Visit(*box, Folder("alpha"));
    // Picked, then the list closed with Esc in the same opening: no browse.
    box->OnDropDown();
    box->GetComboBox()->setCurrentIndex(1);
    // Within one opening, the first of the two notifications decides and the second is ignored.
    // OnDropDown starts a new opening and lets the next one decide again.
    box->OnSelEndCancel();
    box->OnSelEndOk();
    EXPECT_TRUE(frame.browsed.empty());
    EXPECT_EQ(box->GetComboBox()->currentText(), QString::fromStdU16String(Folder("alpha")));
    // Accepted with Enter; the cancel that follows changes nothing.
    box->OnDropDown();
    box->GetComboBox()->setCurrentIndex(1);
    box->OnSelEndOk();
    box->OnSelEndCancel();
    EXPECT_EQ(frame.browsed, std::vector<std::u16string>{Folder("beta")});
    EXPECT_EQ(box->GetComboBox()->currentText(), QString::fromStdU16String(Folder("beta")));
}

TEST_F(PathBoxTest, HistPathsIsWrittenByteForByte)
{
    const UniquePidl list = PathToPidl(Folder("gamma"), nullptr);
    {
        // The history is written when the box is destroyed at the end of this block, so it has to
        // end before the bytes are read.
        auto box = MakeBox();
        Visit(*box, Folder("beta"));
        Visit(*box, u"Gamma place", list.get());
        Visit(*box, Folder("alpha"));
    }
    std::vector<std::byte> expected;
    PutTextRecord(expected, Folder("alpha"));
    // An item visited with a list is stored as that list alone; its shown text, "Gamma place", is
    // not written.
    PutListRecord(expected, list.get());
    PutTextRecord(expected, Folder("beta"));
    // Two zero bytes close the whole history, after the newest-to-oldest records.
    PutHistoryBytes(expected, {0, 0});
    EXPECT_EQ(ReadHistPaths(), expected);

    // Read back: the items that still stand, in order, with their images asked for later.
    auto box = MakeBox();
    // The middle item's text is made again from its list, so it now reads as the folder's path
    // instead of "Gamma place".
    EXPECT_EQ(Items(*box),
              (QStringList{QString::fromStdU16String(Folder("alpha")), QString::fromStdU16String(Folder("gamma")),
                           QString::fromStdU16String(Folder("beta"))}));
    // Loading leaves the image index at -1, and OnGetDispInfo fills it in for the one item asked
    // about.
    EXPECT_EQ(box->GetComboBox()->itemData(1, kPathItemImageRole).toInt(), -1);
    box->OnGetDispInfo(1);
    EXPECT_GE(box->GetComboBox()->itemData(1, kPathItemImageRole).toInt(), 0);
}

TEST_F(PathBoxTest, AtMostTwentyAreStoredAndPrivateOrClearedHistoriesStayOut)
{
    for (int i = 0; i < 25; ++i)
        std::filesystem::create_directories(root.path() / ("f" + std::to_string(i)));
    {
        auto box = MakeBox();
        for (int i = 0; i < 25; ++i)
            Visit(*box, U16(root.path() / ("f" + std::to_string(i))));
        // The limit applies to what is stored, not to what an open box shows.
        EXPECT_EQ(box->GetComboBox()->count(), 25);
    }
    std::vector<StringOrPIDL> stored;
    ASSERT_TRUE(DecodeStringOrPidlRecords(ReadHistPaths(), stored));
    ASSERT_EQ(stored.size(), 20u);
    EXPECT_EQ(stored.front().text, U16(root.path() / "f24"));
    // The newest twenty are kept: f24 down to f5, as 24 - 19 = 5.
    EXPECT_EQ(stored.back().text, U16(root.path() / "f5"));

    // Items under the private folder are shown while the browser is open, never stored.
    std::filesystem::create_directories(root.path() / "Private" / "inner");
    {
        auto box = MakeBox();
        // The title is given in lower case while the folder on disk is "Private", so the match has
        // to ignore case. The folder itself and what lies under it are both left out.
        box->SetPrivateFolderTitle([&] { return U16(root.path() / "private"); });
        Visit(*box, U16(root.path() / "Private" / "inner"));
        Visit(*box, U16(root.path() / "Private"));
        // Twenty items loaded from the registry plus the two private visits.
        EXPECT_EQ(box->GetComboBox()->count(), 22);
    }
    // Decoding into the vector used before must replace its contents; added to them, the size
    // would be 40.
    ASSERT_TRUE(DecodeStringOrPidlRecords(ReadHistPaths(), stored));
    for (const StringOrPIDL& item : stored)
        EXPECT_EQ(item.text.find(u"Private"), std::u16string::npos);
    EXPECT_EQ(stored.size(), 20u);

    {
        // The options are held under a guard for this block only, so it is released before the
        // next box reads them.
        auto ref = frame.GetOptions()->GetBrowserOptions();
        auto guard = ref.GetGuard();
        guard.Lock()->ClearHistoryOnExit = 1;
    }
    // Makes a box and destroys it at once, which is enough to load the twenty items and write the
    // cleared history.
    MakeBox().reset();
    EXPECT_EQ(ReadHistPaths(), (std::vector<std::byte>{std::byte{0}, std::byte{0}}));
}

TEST_F(PathBoxTest, DamagedOrForeignHistoriesLoadOnlyWhatIsWhole)
{
    const std::u16string alpha = Folder("alpha");
    // This folder is never created, so its record is well formed but names nothing on disk.
    const std::u16string gone = Folder("gone");
    std::vector<std::byte> whole;
    PutTextRecord(whole, alpha);
    PutTextRecord(whole, gone);

    struct Case {
        const char* name;
        std::vector<std::byte> bytes;
        QStringList items;
    };
    std::vector<Case> cases;
    {
        auto bytes = whole;
        PutHistoryBytes(bytes, {0, 0});
        cases.push_back({"missing folders are dropped", bytes, {QString::fromStdU16String(alpha)}});
    }
    {
        auto bytes = whole;
        // Kind 7 is not known, so reading stops there, but the records before it are kept.
        PutHistoryBytes(bytes, {7, 1, 2, 3});
        cases.push_back({"an unknown kind ends the list", bytes, {QString::fromStdU16String(alpha)}});
    }
    {
        std::vector<std::byte> bytes;
        // The count claims 0x7FFFFFFF characters while a single one follows. It must be checked
        // against the bytes left before anything is read or doubled into a byte size.
        PutHistoryBytes(bytes, {1, 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0});
        cases.push_back({"a count past the bytes", bytes, {}});
    }
    {
        std::vector<std::byte> bytes;
        // A list whose item count runs past its own length.
        PutHistoryBytes(bytes, {2, 6, 0, 0, 0, 0x40, 0, 0x41, 0x42, 0, 0, 0, 0, 0, 0});
        cases.push_back({"a broken item-ID list", bytes, {}});
    }
    {
        auto bytes = whole;
        // Cuts the closing zero unit and half of the last character. Here the whole first record
        // is not loaded either, unlike with an unknown kind.
        bytes.resize(bytes.size() - 3);
        cases.push_back({"truncated", bytes, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces whatever the previous row's box wrote when it was destroyed at the end of its
        // turn.
        WriteHistPaths(c.bytes);
        auto box = MakeBox();
        EXPECT_EQ(Items(*box), c.items);
    }
}

} // namespace
} // namespace orquil::test

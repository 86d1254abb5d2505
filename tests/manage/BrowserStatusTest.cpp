// The Manage frame's status bar texts and panes, its window title, and the catalogue's asset-record
// updates it passes on.
#include "BrowserFrameTestSupport.h"

#include "shell/options/OptionsPageServices.h"
#include "shell/services/CDBNotificationHandlers.h"
#include "browser/CFileListController.h"
#include "browser/UpdateTypes.h"
#include "manage/CTotalSizeWorker.h"
#include "core/LocaleFormat.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "options/GlobalOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestSupport.h"
#include "ui/bars/COrquilStatusBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <optional>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orquil::test::ProcessEvents;
using orquil::test::PumpUntil;
using Facts = CBrowser::StatusEntryFacts;
using Summary = CBrowser::StatusSummary;

std::u16string Repeat(char16_t c, std::size_t count)
{
    return std::u16string(count, c);
}

FILETIME SomeTime()
{
    // 2024-03-05 10:20:30 UTC.
    const std::uint64_t stamp = 133540248300000000ull;
    // A FILETIME holds the 64-bit stamp as two halves, the low 32 bits first.
    return FILETIME{static_cast<DWORD>(stamp & 0xFFFFFFFFu), static_cast<DWORD>(stamp >> 32)};
}

std::u16string DateText()
{
    // Local time, so the expected text follows the time zone and format settings of the machine
    // and is not a fixed string.
    return FormatFileTimeLocal(SomeTime(), true, true);
}

// Sets no selection count, so the second text describes the focused entry and not a selection.
Summary Focused(Facts facts, int items = 1)
{
    Summary summary;
    summary.itemCount = items;
    summary.focused = std::move(facts);
    return summary;
}

// Fills in the name and the date; the other facts keep their defaults until a case sets them.
Facts Named(std::u16string name)
{
    Facts facts;
    facts.name = std::move(name);
    facts.date = SomeTime();
    return facts;
}

struct StatusCase {
    const char* what;
    Summary summary;
    // Index into the built texts: 0 is the count, 1 the name or selection, 2 the date, 3 the image
    // properties, 4 the file type.
    std::size_t field;
    std::u16string expected;
};

} // namespace

// The texts come from the language bundle, which is loaded once for the suite and not for each
// test.
class BrowserStatusTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    static void TearDownTestSuite() { orquil::lang::UnloadBundle(); }
};

TEST_F(BrowserStatusTextsTest, TextsOfCountsSelectionsNamesAndDates)
{
    const std::u16string kib = FormatFileSizeShort(orquil::lang::GetResourceHandle(), 2048);
    // The text shown in place of a date that is not set. The check below keeps that case from
    // comparing against nothing.
    const std::u16string noDate = orquil::lang::LoadString(860);
    ASSERT_FALSE(noDate.empty());
    // One character outside the basic plane, stored as a surrogate pair of two UTF-16 units, which
    // a cut by units could split.
    const std::u16string emoji = u"\U0001F600";

    std::vector<StatusCase> cases;
    {
        Summary one;
        one.itemCount = 1;
        cases.push_back({"one item", one, 0, u"1 item"});
        Summary none;
        cases.push_back({"no item", none, 0, u"0 items"});
        Summary sized;
        sized.itemCount = 3;
        sized.totalSizeText = u"12.5 MB";
        cases.push_back({"count with the total size", sized, 0, u"3 items (12.5 MB)"});
        Summary longSize = sized;
        longSize.totalSizeText = Repeat(u'x', 200);
        // The lead "3 items (" takes 9 of the 99 characters, so 90 of the 200 x remain and the
        // closing parenthesis is lost.
        cases.push_back({"count and size cut to 99", longSize, 0, (u"3 items (" + Repeat(u'x', 200)).substr(0, 99)});
    }
    {
        // Folders are taken off the count, 3 - 1 = 2 files. The focused name is set as well but
        // has to give way to the selection.
        Summary selection;
        selection.itemCount = 5;
        selection.selectedCount = 3;
        selection.selectedFolders = 1;
        selection.selectionSize = 2048;
        selection.focused = Named(u"a.jpg");
        cases.push_back({"three selected, one a folder", selection, 1, u"2 files selected (" + kib + u")"});
        cases.push_back({"a selection shows no entry date", selection, 2, u""});
    }
    cases.push_back({"short name", Focused(Named(u"a.jpg")), 1, u"a.jpg"});
    cases.push_back({"59 characters stay", Focused(Named(Repeat(u'n', 59))), 1, Repeat(u'n', 59)});
    // At exactly 60 the last character is dropped without dots; from 61 on, 56 characters and
    // three dots make up the same 59.
    cases.push_back({"60 characters lose the last", Focused(Named(Repeat(u'n', 60))), 1, Repeat(u'n', 59)});
    cases.push_back(
        {"61 characters are cut to 56 and dots", Focused(Named(Repeat(u'n', 61))), 1, Repeat(u'n', 56) + u"..."});
    // 58 letters and the pair are 60 units. A cut at 59 would leave half of the pair, so the whole
    // pair goes.
    cases.push_back(
        {"the 59-unit cut never splits a pair", Focused(Named(Repeat(u'n', 58) + emoji)), 1, Repeat(u'n', 58)});
    // 55 letters, the pair and "tail" are 61 units, so the cut with dots applies. Its 56th unit is
    // the first half of the pair, and the text ends one unit earlier.
    cases.push_back({"the 56-unit cut never splits a pair", Focused(Named(Repeat(u'n', 55) + emoji + u"tail")), 1,
                     Repeat(u'n', 55) + u"..."});
    {
        Facts pending = Named(u"a.jpg");
        // The star counts towards the 59 characters. A name of 58 fits with it, while one of 59 is
        // cut to 55, and three dots and the star bring it back to 59.
        pending.pendingChanges = true;
        cases.push_back({"pending changes", Focused(pending), 1, u"a.jpg*"});
        pending.name = Repeat(u'p', 58);
        cases.push_back({"58 and the star fit", Focused(pending), 1, Repeat(u'p', 58) + u"*"});
        pending.name = Repeat(u'p', 59);
        cases.push_back({"59 pending keep their star", Focused(pending), 1, Repeat(u'p', 55) + u"...*"});
        pending.name = Repeat(u'p', 80);
        cases.push_back({"a long pending name", Focused(pending), 1, Repeat(u'p', 55) + u"...*"});
    }
    {
        Facts shortcut = Named(u"link.jpg");
        shortcut.shortcutTarget = u"/pictures/real.jpg";
        cases.push_back({"a shortcut names its target", Focused(shortcut), 1, u"link.jpg -> /pictures/real.jpg"});
    }
    const char16_t* labels[] = {u"Modified: ", u"Created: ", u"Accessed: ", u"Date: ", u"Date taken: "};
    // Kinds 0 to 4 each have a label. Kind 5 lies past the table and is expected to read as the
    // last one, "Date taken: ".
    for (int kind = 0; kind <= 5; ++kind) {
        Facts dated = Named(u"a.jpg");
        dated.dateKind = kind;
        cases.push_back({"date kind", Focused(dated), 2, labels[std::min(kind, 4)] + DateText()});
    }
    {
        Facts unset = Named(u"a.jpg");
        unset.date.reset();
        cases.push_back({"an unset date", Focused(unset), 2, u"Modified: " + noDate});
        // Focused takes its facts by value, so changing this object further down does not alter
        // the cases already added.
        Facts file = Named(u"a.jpg");
        file.showSize = true;
        file.size = 2048;
        cases.push_back({"a file's size leads its date", Focused(file), 2, kib + u", Modified: " + DateText()});
        file.viewable = true;
        file.imageText = u"640x480x24b";
        file.typeText = u"JPEG image";
        cases.push_back({"a picture's properties", Focused(file), 3, u"640x480x24b"});
        cases.push_back({"its type", Focused(file), 4, u"JPEG image"});
        // The image text is still set here; clearing viewable alone has to hide it, while the type
        // goes on being shown.
        file.viewable = false;
        cases.push_back({"no image text for other files", Focused(file), 3, u""});
        file.typeText = Repeat(u't', 300);
        cases.push_back({"the type cut to 259", Focused(file), 4, Repeat(u't', 259)});
    }

    // The checks are non-fatal and carry the case's name, so one run reports every row that
    // differs.
    for (const StatusCase& row : cases) {
        const CBrowser::StatusTexts texts = CBrowser::BuildStatusTexts(row.summary);
        EXPECT_EQ(texts[row.field], row.expected) << row.what;
    }
}

// Opens a real frame on a temporary folder with three files and a subfolder, which is why the
// count pane reads "4 items". Tests change the selection through Select and read the bar when it
// returns.
class BrowserStatusFrameTest : public orquil::test::BrowserFrameFixture {
protected:
    void SetUp() override
    {
        BrowserFrameFixture::SetUp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        fs::create_directories(Photos() / "album");
        // A thousand bytes of 'p' under a picture's name: enough for names and sizes, but not a
        // picture a decoder could open.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            orquil::test::WriteFile(Photos() / name, std::string(1000, 'p'));
        // Virtual, so a derived fixture can supply another data manager before the frame is
        // opened.
        m_manager = MakeManager();
        m_global = std::make_unique<CGlobalOptions>(u"Software\\ZEL Systems\\Orquil Vantor\\70\\StatusTest");
        m_globalRef.Reset(m_global.get());
        // The options pages get the global options through this function. It captures the fixture,
        // so TearDown replaces it before the reference is released.
        orquil::options::SetOptionsGlobalOptionsSource([this] { return m_globalRef; });
        m_browser = OpenFrame();
        ASSERT_NE(m_browser, nullptr);
        // The frame's fake shell manager keeps a plain pointer to the fixture's data manager, so
        // the manager has to outlive the frame.
        static_cast<orquil::test::FakeShellDataManager*>(m_browser->GetFrameDataManager())->dataSide = m_manager.get();
        ShowPhotos();
    }
    void TearDown() override
    {
        // The frame goes first because it uses everything released below: then the options source,
        // the reference before the options it refers to, and the folder before its manager.
        BrowserFrameFixture::TearDown();
        orquil::options::SetOptionsGlobalOptionsSource({});
        m_globalRef.Release();
        m_global.reset();
        m_folder.Release();
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }

    virtual std::unique_ptr<CDataManager> MakeManager()
    {
        return orquil::test::MakeFrameDataManager(m_dir.path() / "Catalog");
    }
    fs::path Photos() const { return m_dir.path() / "photos"; }
    CFileListController& List() { return *m_browser->GetFileListController(); }
    COrquilStatusBar& Bar() { return *m_browser->GetStatusBar(); }

    void ShowPhotos()
    {
        m_folder =
            orquil::test::ShowFolderItems(*m_browser, *m_manager, Photos(), {"a.jpg", "album", "b.jpg", "c.jpg"});
        ASSERT_FALSE(m_folder.IsNull());
    }

    // Makes the named files the whole selection and returns once the bar has followed. The
    // identifiers are gathered in list order, so focus goes to the first match in the list, not to
    // the first name passed.
    void Select(const std::vector<std::string>& names)
    {
        CDirRefTable all;
        List().GetEntries(all, true, false);
        std::vector<std::int32_t> ids;
        for (int i = 0; i < all.GetCount(); ++i)
            for (const std::string& name : names)
                if (fs::path(all.GetAt(i)->GetPath()).filename().string() == name)
                    ids.push_back(all.GetAt(i)->GetUniqueID());
        // Catches a name that is not in the list. It leaves this helper only; the calling test
        // continues.
        ASSERT_EQ(ids.size(), names.size());
        List().ClearSelection();
        List().SelectItemsByIDWithFocus(ids, ids.empty() ? 0 : ids.front());
        // As the list control reports a change the user made; the bar follows through the frame's
        // deferred update.
        List().OnSelectionChanged();
        // Runs the frame's deferred update, so callers can read the panes straight away. Facts
        // read on another thread may still arrive later.
        ProcessEvents();
    }

    std::vector<QString> PaneTexts()
    {
        std::vector<QString> texts;
        for (int i = 0; i < Bar().GetCount(); ++i)
            texts.push_back(Bar().GetPaneText(i));
        return texts;
    }

    // Declared before m_data, whose initialiser uses its path. The environment variable keeps the
    // program's data inside the temporary folder for the length of the test.
    orquil::test::ScopedTempDir m_dir;
    orquil::test::ScopedEnv m_data{"XDG_DATA_HOME", (m_dir.path() / "data").string()};
    std::unique_ptr<CDataManager> m_manager;
    std::unique_ptr<CGlobalOptions> m_global;
    LockedSharedRef<CGlobalOptions> m_globalRef;
    DirEntryRefCountPtr m_folder;
    CBrowser* m_browser = nullptr;
};

TEST_F(BrowserStatusFrameTest, APictureSelectedFillsTheBarWithPanesAsWideAsTheirTexts)
{
    Select({"b.jpg"});
    const std::vector<QString> texts = PaneTexts();
    // Fatal, since the first three texts are indexed below.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], QStringLiteral("4 items"));
    EXPECT_EQ(texts[1], QStringLiteral("b.jpg"));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("Modified: "))) << texts[2].toStdString();
    // Text panes are their text's width and 10 more (and the icon's room); the last one stretches.
    const QFontMetrics metrics(Bar().font());
    EXPECT_EQ(Bar().GetItemRect(0).width(), metrics.horizontalAdvance(texts[0]) + 10);
    EXPECT_GE(Bar().GetItemRect(1).width(), metrics.horizontalAdvance(texts[1]) + 10);
    const int last = Bar().GetCount() - 1;
    EXPECT_TRUE(Bar().GetPaneText(last).isEmpty());
    EXPECT_GT(Bar().GetItemRect(last).width(), 0);

    // Saves a picture of the frame if the variable names a folder. It comes after the width checks
    // because it resizes the window.
    if (const char* folder = std::getenv("ORQUIL_FRAME_SCREENSHOTS")) {
        m_browser->resize(1100, 700);
        ProcessEvents();
        m_browser->grab().save(QString::fromUtf8(folder) + QStringLiteral("/status-bar-frame.png"));
    }

    // Three selected, one of them a folder: two files in the summary.
    Select({"a.jpg", "album", "c.jpg"});
    EXPECT_TRUE(Bar().GetPaneText(1).startsWith(QStringLiteral("2 files selected (")))
        << Bar().GetPaneText(1).toStdString();

    // Nothing selected: the count alone.
    List().ClearSelection();
    // Clearing the selection here does not go through OnSelectionChanged as Select does, so the
    // bar is updated directly, with an empty table for the selection.
    m_browser->UpdateStatusBar(CDirRefTable());
    EXPECT_EQ(Bar().GetPaneText(0), QStringLiteral("4 items"));
}

// A rename of the focused item, in place or through the rename dialog's operation, shows its
// new name in the bar at once, the selection unchanged.
TEST_F(BrowserStatusFrameTest, ARenameShowsTheNewNameOfTheFocusedItem)
{
    constexpr DWORD kRenameCommand = 2032;
    struct Case {
        const char* what;
        bool inPlace;
        const char* before;
        const char* typed;
        const char* after;
    };
    // The rows build on one another: each starts from the file the row before left, so their order
    // matters. In place the name is typed without its extension, which is kept; the operation
    // takes the full name.
    const Case cases[] = {
        {"in place, a new name", true, "b.jpg", "renamed", "renamed.jpg"},
        {"in place, only the case changed", true, "renamed.jpg", "Renamed", "Renamed.jpg"},
        {"the dialog's operation", false, "Renamed.jpg", "named.jpg", "named.jpg"},
    };
    // Qt reports a focus widget only for the active window, and the in-place editor is found
    // through it below.
    QApplication::setActiveWindow(m_browser);
    QWidget* list = List().GetListWidget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select({c.before});
        ASSERT_EQ(Bar().GetPaneText(1).toStdString(), c.before);
        if (c.inPlace) {
            list->setFocus(Qt::OtherFocusReason);
            SendMessageW(m_browser->GetSafeHwnd(), WM_COMMAND, kRenameCommand, 0);
            ProcessEvents();
            QWidget* editor = QApplication::focusWidget();
            // The command must have opened an editor inside the list. Without this check the keys
            // would go to whatever holds the focus.
            ASSERT_TRUE(editor && editor != list && list->isAncestorOf(editor));
            QTest::keyClicks(editor, QString::fromUtf8(c.typed));
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            CGroupTable& groups = List().GetGroups();
            bool renamed = false;
            // RenameItem wants a group and an index, so the entry is looked up by file name. Both
            // loops stop after the rename, because positions read before it may no longer hold.
            for (int g = 0; g < groups.GetGroupCount() && !renamed; ++g)
                for (int i = 0; i < groups.GetGroupEntryCount(g, true) && !renamed; ++i)
                    if (fs::path(groups.GetEntry(g, i)->GetPath()).filename().string() == c.before) {
                        EXPECT_EQ(List().RenameItem(g, i, orquil::text::Utf8ToUtf16(c.typed)), 0);
                        renamed = true;
                    }
            ASSERT_TRUE(renamed);
        }
        ProcessEvents();
        ASSERT_TRUE(fs::exists(Photos() / c.after));
        // The result is ignored on purpose: if the wait runs out, the comparison below fails and
        // shows the text that was there instead.
        PumpUntil([&] { return Bar().GetPaneText(1).toStdString() == c.after; });
        EXPECT_EQ(Bar().GetPaneText(1).toStdString(), c.after);
    }
}

// The focused entry's pending-changes mark shows at once as its record holds it; its catalogue
// facts are read off the user-interface thread, and the bar that takes them keeps the mark. A
// mark cleared since shows on the entry's next focus.
TEST_F(BrowserStatusFrameTest, ThePendingMarkShowsAtOnceAndStaysOnceTheCatalogueIsRead)
{
    CDirRefTable all;
    List().GetEntries(all, true, false);
    AssetPtr asset;
    for (int i = 0; i < all.GetCount(); ++i)
        if (fs::path(all.GetAt(i)->GetPath()).filename() == "c.jpg")
            asset = all.GetAt(i)->GetAsset();
    ASSERT_TRUE(asset);
    // Set on the record before the entry is focused, so the first update of the bar already finds
    // it.
    asset->SetEmbedPending(true);

    // Taken before the selection, so that both updates that follow are counted.
    const int before = m_browser->GetStatusUpdates();
    Select({"c.jpg"});
    EXPECT_EQ(Bar().GetPaneText(1), QStringLiteral("c.jpg*"));
    // The selection's update, then the reader's.
    EXPECT_TRUE(PumpUntil([&] { return m_browser->GetStatusUpdates() >= before + 2; }));
    EXPECT_EQ(Bar().GetPaneText(1), QStringLiteral("c.jpg*"));

    asset->SetEmbedPending(false);
    // The mark is read when an entry gains the focus, so another one has to be focused in between
    // before c.jpg can show its cleared state.
    Select({"a.jpg"});
    EXPECT_EQ(Bar().GetPaneText(1), QStringLiteral("a.jpg"));
    Select({"c.jpg"});
    EXPECT_EQ(Bar().GetPaneText(1), QStringLiteral("c.jpg"));
}

TEST_F(BrowserStatusFrameTest, TheScopesTotalSizeShowsBesideTheCount)
{
    m_browser->UpdateTotalSize(kSourceScope);
    // The size is worked out in the background. The wait can run out, so the next line checks for
    // a text before it is used.
    PumpUntil([&] { return !m_browser->GetTotalSizeText(0).empty(); });
    ASSERT_FALSE(m_browser->GetTotalSizeText(0).empty());
    // Built from the frame's own size text, so the test checks where the size is shown and not how
    // it is formatted.
    const QString expected =
        QStringLiteral("4 items (%1)").arg(QString::fromStdU16String(m_browser->GetTotalSizeText(0)));
    EXPECT_EQ(Bar().GetPaneText(0), expected);

    // A hidden bar is left alone.
    Bar().hide();
    const int before = m_browser->GetStatusUpdates();
    m_browser->UpdateStatusBar(CDirRefTable());
    // The counter stands still, which shows that the call returned without updating a bar nobody
    // sees.
    EXPECT_EQ(m_browser->GetStatusUpdates(), before);
}

TEST_F(BrowserStatusFrameTest, TheTitleNamesTheFolderTheProgramAndTheCatalogue)
{
    m_browser->UpdateTitle();
    EXPECT_EQ(m_browser->windowTitle(), QStringLiteral("photos - Orquil Vantor 7"));

    COptions* options = m_browser->GetFrameOptions();
    ASSERT_NE(options, nullptr);
    // The lock is a temporary and ends with the statement, so UpdateTitle can take the options
    // again.
    options->GetBrowserOptions().GetGuard().Lock()->ShowFullPathInTitle = 1;
    m_browser->UpdateTitle();
    EXPECT_EQ(m_browser->windowTitle(),
              QString::fromStdString(Photos().string()) + QStringLiteral(" - Orquil Vantor 7"));

    options->GetBrowserOptions().GetGuard().Lock()->ShowFullPathInTitle = 0;
    options->GetBrowserOptions().GetGuard().Lock()->ShowDBFileInTitle = 1;
    // Only the last extension is dropped: Holidays.2024.dbin appears as Holidays.2024. The path is
    // just text here; no such file is created.
    m_global->DBFile = u"/home/someone/Catalogues/Holidays.2024.dbin";
    m_browser->UpdateTitle();
    EXPECT_EQ(m_browser->windowTitle(), QStringLiteral("photos - Orquil Vantor 7 - Holidays.2024"));

    // No scope: the program's name alone.
    options->GetBrowserOptions().GetGuard().Lock()->ShowDBFileInTitle = 0;
    // UpdateTitle is not called this time; browsing an empty set of entries has to refresh the
    // title itself.
    m_browser->BrowseEntries(CDirRefTable());
    EXPECT_EQ(m_browser->windowTitle(), QStringLiteral("Orquil Vantor 7"));
}

namespace {

/// Records the code-36 values it is told, and on which thread.
class AssetObserver : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        auto* update = static_cast<UpdateType*>(hint);
        // The hint arrives untyped, so its code is compared before the cast to the asset update.
        // Hints with other codes are passed over.
        if (update && update->GetCode() == DatabaseAssetUpdatedUT::kCode) {
            values.push_back(static_cast<DatabaseAssetUpdatedUT*>(update)->GetValue());
            // Compares with the thread the application object lives on, which is the
            // user-interface thread.
            onUiThread.push_back(QThread::currentThread() == qApp->thread());
        }
        return true;
    }
    std::vector<std::int64_t> values;
    std::vector<bool> onUiThread;
};

} // namespace

TEST_F(BrowserStatusFrameTest, AssetUpdatesReachTheObserversInOrderOnTheUserInterfaceThread)
{
    AssetObserver observer;
    // The hub is given the address of a local object, so it has to be removed before the test
    // returns.
    m_browser->GetNotificationHub().AddObserver(&observer);
    // Posted from another thread, as the catalogue's relay does.
    std::thread poster([window = m_browser->GetSafeHwnd()] {
        for (WPARAM value = 1; value <= 5; ++value)
            PostMessageW(window, WM_CATALOG_CHANGED, value * 10, 0);
    });
    poster.join();
    PumpUntil([&] { return observer.values.size() >= 5; });
    EXPECT_EQ(observer.values, (std::vector<std::int64_t>{10, 20, 30, 40, 50}));
    // Comparing with a vector of five also shows that no update came twice.
    EXPECT_EQ(observer.onUiThread, std::vector<bool>(5, true));
    // Closing has no notifier to wait for.
    m_browser->PrepareClose();
    m_browser->GetNotificationHub().RemoveObserver(&observer);
}

#ifdef ZELSTD_PLUGIN_PATH
using StatusDecoders = std::optional<orquil::test::DecoderPlugIns>;
#else
using StatusDecoders = std::optional<int>;
#endif

/// The frame over real pictures of 640 x 480 that the catalogue has not seen.
class BrowserStatusPictureTest : public BrowserStatusFrameTest {
protected:
    void SetUp() override
    {
#ifdef ZELSTD_PLUGIN_PATH
        // The decoders are in place before the frame opens and, in TearDown, are dropped after it
        // has closed, so a read still under way finds them.
        m_decoders.emplace();
#else
        // Returns before the frame is made, but Google Test calls TearDown after a skip as well.
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#endif
        BrowserStatusFrameTest::SetUp();
        // Overwrites two of the base fixture's files with real pictures. The third, a.jpg, keeps
        // its filler bytes and serves as the file no decoder can open.
        for (const char* name : {"b.jpg", "c.jpg"}) {
            QImage picture(640, 480, QImage::Format_RGB32);
            picture.fill(QColor(40, 120, 200));
            ASSERT_TRUE(picture.save(QString::fromStdString((Photos() / name).string()), "JPG")) << name;
        }
    }
    void TearDown() override
    {
        BrowserStatusFrameTest::TearDown();
        m_decoders.reset();
    }
    StatusDecoders m_decoders;
};

// A picture the catalogue knows nothing of yet: its size and depth come from its file, which its
// decoder opens off the user-interface thread, and the bar shows them once they are read.
TEST_F(BrowserStatusPictureTest, APicturesTextTheCatalogueLacksArrivesFromItsFile)
{
    // Looks through all panes, so it does not depend on where the bar puts the image text. The
    // depth is 24 bits because a colour JPEG has three channels of 8.
    const auto shown = [&] {
        const std::vector<QString> texts = PaneTexts();
        return std::find(texts.begin(), texts.end(), QStringLiteral("640x480x24b")) != texts.end();
    };
    Select({"b.jpg"});
    EXPECT_TRUE(PumpUntil(shown)) << "the picture's text arrives";
    EXPECT_EQ(Bar().GetPaneText(1), QStringLiteral("b.jpg"));

    // Another picture focused shows its own; the first one's is known from then on.
    Select({"c.jpg"});
    // Both pictures have the same size and depth, so the name is checked too; otherwise the text
    // left over from b.jpg could satisfy the wait.
    EXPECT_TRUE(PumpUntil([&] { return Bar().GetPaneText(1) == QStringLiteral("c.jpg") && shown(); }));
    Select({"b.jpg"});
    // Checked without waiting: the text read the first time has to be there as soon as the
    // selection returns.
    EXPECT_TRUE(shown());
    // A file no decoder opens has no such text, and nothing waits for one.
    Select({"a.jpg"});
    ProcessEvents();
    EXPECT_EQ(Bar().GetPaneText(1), QStringLiteral("a.jpg"));
    // The text of the picture shown before must be gone as well, not merely left unreplaced.
    EXPECT_FALSE(shown());
}

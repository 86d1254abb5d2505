// The data-transfer layer and what stands on it: the exchanged blocks byte for byte, the drop
// effects over an injected mount table, the right-drag menu, auto-scroll steps, programs started
// with dropped files, cut, copy and paste over real files, and the selection summary's edges.

#include "DndTestSupport.h"
#include "tests/platform/window/WindowTestSupport.h"

#include "browser/CAdvancedFileListCtrl.h"
#include "browser/CCopyPaste.h"
#include "browser/CCutPasteDataSource.h"
#include "browser/CMyDropTarget.h"
#include "browser/CSelectionProperties.h"
#include "browser/FileDropBroadcast.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/dataxfer/ClipboardFormats.h"
#include "platform/dataxfer/OleClipboard.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestCatalogManager.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <map>

#include <sys/stat.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

// Takes ints so that values such as 0x14 and character literals can stand in one list; each is cut
// to a single byte.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

TEST(DataTransferBlocks, DropFilesAndEffectBlocksAreByteExact)
{
    // The 36 bytes are the header of 20, "/a" with its terminator in 6, "/bc" in 8 and the closing
    // zero in 2. The header starts with its own length, 0x14, and has the wide flag at byte 16.
    const QByteArray block = dataxfer::BuildDropFilesBlock({u"/a", u"/bc"});
    const QByteArray expected = Bytes({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, '/', 0, 'a', 0, 0, 0,
                                       '/', 0, 'b', 0, 'c', 0, 0, 0, 0, 0});
    EXPECT_EQ(block, expected);
    EXPECT_EQ(dataxfer::BuildEffectBlock(2), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(dataxfer::BuildEffectBlock(1), Bytes({1, 0, 0, 0}));
    std::vector<std::u16string> paths;
    // Reading the block back ties the writer to the parser, so neither can change its layout
    // alone.
    ASSERT_TRUE(dataxfer::ParseDropFilesBlock(block, paths));
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"/a", u"/bc"}));
}

// Each refused block differs from a good one in a single respect, so a row that passes points at
// the check that is missing.
TEST(DataTransferBlocks, LyingOrCutBlocksAreRefused)
{
    const QByteArray good = dataxfer::BuildDropFilesBlock({u"/a"});
    // Overwrites the list offset, lowest byte first: 5000 is 0x1388 and gives 88 13 00 00. For -1
    // the bytes are FF FF 00 FF, which read as a signed number are still below zero.
    auto withOffset = [&](int offset) {
        QByteArray b = good;
        b[0] = static_cast<char>(offset & 0xFF);
        b[1] = static_cast<char>((offset >> 8) & 0xFF);
        b[3] = static_cast<char>(offset < 0 ? 0xFF : 0);
        return b;
    };
    QByteArray narrow = good;
    // Byte 16 is the wide flag; cleared, it announces one byte a character, which the parser does
    // not take.
    narrow[16] = 0;
    // The good block has 28 bytes, so 20 leave no list, offset 4 points into the header and 5000
    // lies past the end. Offset 21 would split the two-byte characters. Without the last four
    // bytes both the name's terminator and the list's closing zero are gone.
    struct Case {
        const char* name;
        QByteArray block;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only", good.left(20)},
        {"offset inside the header", withOffset(4)},
        {"offset past the end", withOffset(5000)},
        {"negative offset", withOffset(-1)},
        {"odd offset", withOffset(21)},
        {"not wide", narrow},
        {"no closing zero", good.left(good.size() - 4)},
    };
    for (const Case& c : cases) {
        // Starts filled, because a refusal must also empty the list; a caller that ignored the
        // result would otherwise work on old paths.
        std::vector<std::u16string> paths{u"left over"};
        EXPECT_FALSE(dataxfer::ParseDropFilesBlock(c.block, paths)) << c.name;
        EXPECT_TRUE(paths.empty()) << c.name;
    }
    // Unlike the path list, the effect is left as it was on refusal, hence the 7 that must
    // survive.
    DWORD effect = 7;
    // Sizes of 0, 3 and 5 bytes: the effect block has to be exactly four long.
    for (const QByteArray& wrong : {QByteArray(), Bytes({2, 0, 0}), Bytes({2, 0, 0, 0, 0})})
        EXPECT_FALSE(dataxfer::ParseEffectBlock(wrong, effect));
    EXPECT_EQ(effect, 7u);
}

TEST(DataTransferBlocks, RegisteredNamesBecomeOurMimeTypes)
{
    // The name is lower-cased, blanks become hyphens, and a leading "Orquil" is dropped with the
    // blank after it, as the prefix of the type already holds it. An empty name gives an empty
    // type and not the bare prefix.
    const std::pair<std::u16string, QString> cases[] = {
        {u"OrquilSYSTEMTIME", "application/x-orquil-systemtime"},
        {u"Preferred DropEffect", "application/x-orquil-preferred-dropeffect"},
        {u"Orquil FilesToCategory Format", "application/x-orquil-filestocategory-format"},
        {u"OrquilRatingDrop", "application/x-orquil-ratingdrop"},
        {u"Logical Performed DropEffect", "application/x-orquil-logical-performed-dropeffect"},
        {u"", ""},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(RegisterClipboardFormat(name), type) << QString::fromStdU16String(name).toStdString();
}

/// Two volumes: everything below /vol/b is the second one.
class MountTable {
public:
    MountTable()
    {
        // The provider is shared by the whole process. rfind from position 0 is a test for a
        // prefix; the answers are 2 below /vol/b, 1 below /vol/a and 0 for a path on neither.
        SetDropVolumeProvider([](const std::u16string& path) -> std::uint64_t {
            return path.rfind(u"/vol/b", 0) == 0 ? 2 : path.rfind(u"/vol/a", 0) == 0 ? 1 : 0;
        });
    }
    // Puts an empty provider in place of the table, also when a test leaves early, so that later
    // tests do not see these two volumes.
    ~MountTable() { SetDropVolumeProvider({}); }
};

TEST(DropEffects, VolumesKeysAndTargetsChooseTheEffect)
{
    MountTable mounts;
    constexpr DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    DropTargetFacts folder;
    folder.present = folder.folder = true;
    folder.path = u"/vol/a/target";
    // A folder target lists itself among the folders to check against the dragged paths.
    folder.checkedFolders = {folder.path};
    DropTargetFacts program;
    program.present = program.program = true;
    program.path = u"/vol/a/tool";
    DropTargetFacts picture;
    picture.present = true;
    picture.path = u"/vol/a/p.jpg";
    DropMediaFacts sameVolume{{u"/vol/a/src/x.jpg"}};
    DropMediaFacts otherVolume{{u"/vol/b/x.jpg"}};
    DropMediaFacts mixed{{u"/vol/a/src/x.jpg", u"/vol/b/y.jpg"}};
    // Carries values and no paths, so volumes play no part and the target decides alone.
    DropMediaFacts rating;
    rating.values = true;
    // Keys matter only within what the target allows. Shift turns the copy to another volume into
    // a move for a folder, but not for a program, which allows no move. A rating moves even with
    // Ctrl held.
    struct Case {
        const char* name;
        const DropTargetFacts& target;
        const DropMediaFacts& media;
        DWORD keys;
        DROPEFFECT effect;
    } cases[] = {
        {"same volume moves", folder, sameVolume, 0, DROPEFFECT_MOVE},
        {"Ctrl copies", folder, sameVolume, MK_DRAG_CONTROL, DROPEFFECT_COPY},
        {"other volume copies", folder, otherVolume, 0, DROPEFFECT_COPY},
        {"one path elsewhere copies", folder, mixed, 0, DROPEFFECT_COPY},
        {"Shift moves", folder, otherVolume, MK_DRAG_SHIFT, DROPEFFECT_MOVE},
        {"Ctrl+Shift links", folder, sameVolume, MK_DRAG_CONTROL | MK_DRAG_SHIFT, DROPEFFECT_LINK},
        {"Alt links", folder, otherVolume, MK_ALT, DROPEFFECT_LINK},
        {"a program copies", program, sameVolume, 0, DROPEFFECT_COPY},
        {"Shift cannot move into a program", program, sameVolume, MK_DRAG_SHIFT, DROPEFFECT_COPY},
        {"a picture takes no files", picture, sameVolume, 0, DROPEFFECT_NONE},
        {"a rating moves onto a picture", picture, rating, 0, DROPEFFECT_MOVE},
        {"a rating moves onto a folder", folder, rating, MK_DRAG_CONTROL, DROPEFFECT_MOVE},
    };
    for (const Case& c : cases) {
        const DROPEFFECT allowed = GetAllowedDropEffects(c.target, c.media, all);
        // Two steps, as in a real drag: first what target and media allow, then the choice among
        // it by keys and volume. With nothing allowed there is no choice to make.
        const DROPEFFECT effect =
            allowed == DROPEFFECT_NONE ? DROPEFFECT_NONE : ChooseDropEffect(c.target, c.media, allowed, c.keys);
        EXPECT_EQ(effect, c.effect) << c.name;
    }
    // A copy, so that the folder the rows refer to stays as it was. It differs only in refusing
    // values, which takes the rating's move away.
    DropTargetFacts outside = folder;
    outside.refusesValues = true;
    EXPECT_EQ(GetAllowedDropEffects(outside, rating, all), DROPEFFECT_NONE);
}

TEST(DropEffects, AFolderOntoItsOwnSubfolderLinksOnlyAndOntoItsParentNothing)
{
    ScopedTempDir dir;
    const fs::path photos = dir.path() / "Photos";
    fs::create_directories(photos / "2013");
    fs::create_directories(dir.path() / "Other");
    // Leads into Photos/2013 from a folder outside Photos. Its path does not begin with that of
    // Photos, so a comparison of names alone would allow a copy of the folder into itself.
    fs::create_directory_symlink(photos / "2013", dir.path() / "Other" / "via-link");
    constexpr DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    auto onto = [](const fs::path& target) {
        DropTargetFacts facts;
        facts.present = facts.folder = true;
        facts.path = target.u16string();
        facts.checkedFolders = {facts.path};
        return facts;
    };
    const DropMediaFacts media{{photos.u16string()}};
    // Copying or moving a folder below itself would have no end, but a link there is harmless to
    // make.
    EXPECT_EQ(GetAllowedDropEffects(onto(photos / "2013"), media, all), DROPEFFECT_LINK);
    EXPECT_EQ(GetAllowedDropEffects(onto(dir.path() / "Other" / "via-link"), media, all), DROPEFFECT_LINK);
    // Photos already lies in this folder, so there is nothing to do there, not even a link.
    EXPECT_EQ(GetAllowedDropEffects(onto(dir.path()), media, all), DROPEFFECT_NONE);
    EXPECT_EQ(GetAllowedDropEffects(onto(photos), media, all), DROPEFFECT_NONE);
    // A name that only begins like the folder is no sub-folder.
    fs::create_directories(dir.path() / "Photos2");
    EXPECT_EQ(GetAllowedDropEffects(onto(dir.path() / "Photos2"), media, all), all);
}

TEST(DropMenu, ItemsAndDefaultFollowTheAllowedEffects)
{
    constexpr DROPEFFECT all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // The items follow the allowed effects and end with Cancel. The default item follows the
    // default effect; when nothing is allowed, Cancel is both the only item and the default.
    struct Case {
        const char* name;
        DROPEFFECT allowed;
        DROPEFFECT defaultEffect;
        bool program;
        std::vector<UINT> items;
        UINT defaultItem;
    } cases[] = {
        {"folder, move default", all, DROPEFFECT_MOVE, false,
         {DRAGDROP_MOVE, DRAGDROP_COPY, DRAGDROP_LINK, DRAGDROP_CANCEL}, DRAGDROP_MOVE},
        {"folder, copy default", all, DROPEFFECT_COPY, false,
         {DRAGDROP_MOVE, DRAGDROP_COPY, DRAGDROP_LINK, DRAGDROP_CANCEL}, DRAGDROP_COPY},
        {"own sub-folder", DROPEFFECT_LINK, DROPEFFECT_LINK, false, {DRAGDROP_LINK, DRAGDROP_CANCEL}, DRAGDROP_LINK},
        {"program", DROPEFFECT_COPY, DROPEFFECT_COPY, true, {DRAGDROP_SENDTO, DRAGDROP_CANCEL}, DRAGDROP_SENDTO},
        {"nothing allowed", DROPEFFECT_NONE, DROPEFFECT_NONE, false, {DRAGDROP_CANCEL}, DRAGDROP_CANCEL},
    };
    for (const Case& c : cases) {
        const DropMenuPlan plan = PlanDropMenu(c.allowed, c.defaultEffect, c.program);
        EXPECT_EQ(plan.items, c.items) << c.name;
        EXPECT_EQ(plan.defaultItem, c.defaultItem) << c.name;
    }
    // The way back from a chosen item to an effect. Send-to counts as a copy, and both Cancel and
    // a command of 0 end in no effect.
    const std::pair<UINT, DROPEFFECT> effects[] = {{DRAGDROP_SENDTO, DROPEFFECT_COPY}, {DRAGDROP_COPY, DROPEFFECT_COPY},
                                                   {DRAGDROP_MOVE, DROPEFFECT_MOVE},   {DRAGDROP_LINK, DROPEFFECT_LINK},
                                                   {DRAGDROP_CANCEL, DROPEFFECT_NONE}, {0, DROPEFFECT_NONE}};
    for (const auto& [command, effect] : effects)
        EXPECT_EQ(DropMenuCommandEffect(command), effect) << command;
}

TEST(DropMenu, ARightDragDropsWithTheChosenItem)
{
    MountTable mounts;
    CMyDropTargetHandler handler;
    handler.SetDropMedia(DropMediaFacts{{u"/vol/a/src/x.jpg"}});
    std::vector<DropMenuPlan> shown;
    // The chooser takes the place of the menu on screen. It is shared by all handlers and refers
    // to the local list "shown", so it has to be removed before the test ends.
    CMyDropTargetHandler::SetDropMenuChooser([&](const DropMenuPlan& plan) {
        shown.push_back(plan);
        return DRAGDROP_COPY;
    });
    // -1 tells the caller that no menu was involved and the ordinary drop should go on. The single
    // entry in "shown" below proves that the chooser was not called here.
    EXPECT_EQ(handler.OnDropEx(nullptr, {}, DROPEFFECT_COPY, POINT{}), -1) << "a left drag has no menu";
    handler.SetRightDrag(true);
    // The chooser answers Copy, which the plan did not offer. The result is still 0, so an answer
    // outside the allowed effects is not carried out.
    EXPECT_EQ(handler.OnDropEx(nullptr, {}, DROPEFFECT_COPY, POINT{}), 0) << "no target allows nothing";
    CMyDropTargetHandler::SetDropMenuChooser({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].items, std::vector<UINT>{DRAGDROP_CANCEL});
}

/// Records what the target hands over.
class RecordingHandler final : public CMyDropTargetHandler {
public:
    // Allows more than OnDragOver returns, so the test can tell from the event's final action
    // which of the two answers was used.
    DROPEFFECT OnDragEnter(QWidget*, DWORD keyState, POINT) override
    {
        enterKeys.push_back(keyState);
        return DROPEFFECT_COPY | DROPEFFECT_MOVE;
    }
    DROPEFFECT OnDragOver(QWidget*, DWORD keyState, POINT) override
    {
        overKeys.push_back(keyState);
        return DROPEFFECT_COPY;
    }
    BOOL OnDrop(QWidget*, DROPEFFECT effect, POINT, CDirRefTable&, CDirRefTable&, CDirRefTable&,
                CDirRefTable&) override
    {
        drops.push_back(effect);
        return TRUE;
    }
    // One entry is added per call, so the sizes also count the calls.
    std::vector<DWORD> enterKeys, overKeys;
    std::vector<DROPEFFECT> drops;
};

// Sends the Qt events of one right-button drag in order, enter, move and drop, with different
// modifiers each time. This shows what the target remembers through the drag and what it reads
// anew from each event.
TEST_F(BrowserUiTest, ARegisteredTargetHandsOverTheKeysAndRemembersTheButton)
{
    QWidget window;
    window.resize(100, 100);
    RecordingHandler handler;
    CMyDropTarget target;
    target.SetHandler(&handler);
    ASSERT_TRUE(target.Register(&window, true));
    // A target serves one registration at a time; the second is refused and the first stays in
    // force.
    EXPECT_FALSE(target.Register(&window, true));
    EXPECT_TRUE(window.acceptDrops());
    QMimeData data;
    data.setText("x");
    std::vector<DropMenuPlan> menus;
    CMyDropTargetHandler::SetDropMenuChooser([&](const DropMenuPlan& plan) {
        menus.push_back(plan);
        return DRAGDROP_MOVE;
    });
    // The button and both modifiers must arrive translated to key flags, as the comparison with
    // enterKeys shows.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::RightButton,
                          Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // No button and another modifier: the handler must still see the right button, remembered from
    // the enter, but Shift in place of Ctrl and Alt.
    QDragMoveEvent move(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::ShiftModifier);
    QApplication::sendEvent(&window, &move);
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    // The drop comes after the button went up: the drag is still a right-button one.
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // Removed before the first ASSERT, which could leave the function while the chooser still
    // refers to "menus".
    CMyDropTargetHandler::SetDropMenuChooser({});
    ASSERT_EQ(handler.enterKeys.size(), 1u);
    EXPECT_EQ(handler.enterKeys[0], MK_DRAG_RBUTTON | MK_DRAG_CONTROL | MK_ALT);
    ASSERT_EQ(handler.overKeys.size(), 1u);
    EXPECT_EQ(handler.overKeys[0], MK_DRAG_RBUTTON | MK_DRAG_SHIFT);
    EXPECT_EQ(menus.size(), 1u);
    // The last hover answered copy, but the menu's choice, move, is what reaches OnDrop.
    EXPECT_EQ(handler.drops, std::vector<DROPEFFECT>{DROPEFFECT_MOVE});
    EXPECT_TRUE(drop.isAccepted());
    target.Revoke();
    EXPECT_FALSE(window.acceptDrops());
}

TEST_F(BrowserUiTest, TheBrowsersListTakesDropsFromOtherPrograms)
{
    // A window that does not accept drops never sees another program's drag.
    CAdvancedFileListCtrl list(nullptr);
    EXPECT_TRUE(list.acceptDrops());
}

TEST(DragScroll, StepsGrowFasterNearTheEdgeAndNeverBelowTheFloor)
{
    // The rows fit a band 33 pixels deep. At y = 268 the cursor is 268 - (300 - 33) = 1 past its
    // inner line, at y = 2 it is 2 - 33 = -31. The interval is 150 less three per pixel: 147 for
    // 1, 57 for 31, 54 for 32.
    const RECT client{0, 0, 200, 300};
    struct Case {
        POINT cursor;
        int dx, dy;
        // Away from the edges both step and interval are 0. At y = 400 the step is 133, for which
        // the interval would fall below zero, so the minimum holds.
        UINT interval;
    } cases[] = {
        {{100, 150}, 0, 0, 0},  {{100, 268}, 0, 1, 147}, {{100, 299}, 0, 32, 54},
        {{100, 2}, 0, -31, 57}, {{198, 150}, 31, 0, 57}, {{100, 400}, 0, 133, UINT(kDragScrollMinimumInterval)},
    };
    for (const Case& c : cases) {
        const DragScrollStep step = ComputeDragScrollStep(c.cursor, client);
        EXPECT_EQ(step.dx, c.dx) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(step.dy, c.dy) << c.cursor.x << "," << c.cursor.y;
        EXPECT_EQ(step.interval, c.interval) << c.cursor.x << "," << c.cursor.y;
    }
    EXPECT_FALSE(IsInDragScrollBand(POINT{100, 150}, client));
    EXPECT_TRUE(IsInDragScrollBand(POINT{100, 290}, client));
    EXPECT_TRUE(IsInDragScrollBand(POINT{5, 150}, client));
}

// Gives each test real folders in a temporary directory, a data manager over them, a window that
// acts as the one that cut or copied, and a frame that notes the broadcasts. Prompts go to a
// scripted service, so tests can count and read them.
class DataTransferFilesTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_DND_LANGUAGE_BUNDLE));
        m_manager = std::make_unique<CDataManager>((m_dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
        // Set before the roots are initialised, so it is in place for whatever catalogue that step
        // asks for.
        m_manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        m_manager->InitRootsAndOnline();
        fs::create_directories(Photos() / "2013");
        fs::create_directories(Target());
        fs::create_directories(Second());
        // Registers a pointer to a member of the fixture; TearDown has to take it back before the
        // member dies.
        orquil::window::SetPromptService(&m_prompts);
        m_frame.SetFrameWindow(m_window.GetSafeHwnd());
    }
    void TearDown() override
    {
        // The clipboard goes first, while window and manager still exist, as it may hold data made
        // from the manager's entries. Pumping then delivers what the emptying set off. The manager
        // goes before the language bundle.
        EmptyClipboard();
        PumpDnd();
        orquil::window::SetPromptService(nullptr);
        m_manager.reset();
        orquil::lang::UnloadBundle();
    }
    fs::path Photos() const { return m_dir.path() / "Photos"; }
    fs::path Target() const { return m_dir.path() / "Target"; }
    fs::path Second() const { return m_dir.path() / "Second"; }
    DirEntryRefCountPtr Entry(const fs::path& path) { return m_manager->GetDirEntryFromPath(path.u16string(), {}); }
    // Puts the files on the clipboard with this window as owner, as a cut or a copy. The ASSERT
    // leaves only this helper; the calling test runs on and is marked as failed.
    void Put(bool cut, const std::vector<fs::path>& files)
    {
        CDirRefTable entries;
        for (const fs::path& f : files)
            entries.Add(Entry(f));
        ASSERT_TRUE(PutEntriesOnClipboard(m_window.GetSafeHwnd(), entries, cut, false));
    }
    // Pastes whatever the clipboard holds at the moment, the tests' own data or another program's.
    // Pass flags only where the kind of result matters.
    bool Paste(const fs::path& into, int* flags = nullptr)
    {
        return CCopyPaste::Paste(m_manager.get(), &m_frame, m_window.GetSafeHwnd(), Entry(into), flags, false);
    }
    // Pumps first, because the completion message may still be waiting in the queue. The window's
    // list is not emptied, so a second call returns earlier reports again.
    std::vector<std::pair<WPARAM, LPARAM>> CutReports()
    {
        PumpDnd();
        std::vector<std::pair<WPARAM, LPARAM>> reports;
        for (const auto& m : m_window.messages)
            if (m.message == WM_CUT_PASTE_COMPLETED)
                reports.emplace_back(m.wParam, m.lParam);
        return reports;
    }

    /// The window that cut: keeps the messages it is told.
    class RecordingWindow final : public CWnd {
    public:
        RecordingWindow() { Create(u"", RECT{0, 0, 10, 10}, nullptr, 1); }
        struct Message {
            UINT message;
            WPARAM wParam;
            LPARAM lParam;
        };
        // Records the message and then passes it on, so the window goes on behaving like an
        // ordinary one.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            messages.push_back({message, wParam, lParam});
            return CWnd::WindowProc(message, wParam, lParam);
        }
        std::vector<Message> messages;
    };
    /// Records the broadcasts by path.
    class Frame final : public FakeBrowserFrame {
    public:
        // Keeps paths and not entries, which lets a test compare them with the places on disk
        // after the paste.
        void OnDirEntriesAdded(DirEntryRefCountPtr, const CDirRefTable& entries, std::uint32_t) override
        {
            for (int i = 0; i < entries.GetCount(); ++i)
                added.push_back(entries.GetAt(i)->GetPath());
        }
        // Counts entries, not calls, so one broadcast of three entries adds three.
        void OnDirEntriesDeleted(const CDirRefTable& entries) override { deleted += entries.GetCount(); }
        std::vector<std::u16string> added;
        int deleted = 0;
    };

    // Declared first and so destroyed last: the folder outlives the manager, window and frame that
    // work on it.
    ScopedTempDir m_dir;
    std::unique_ptr<CDataManager> m_manager;
    RecordingWindow m_window;
    Frame m_frame;
    orquil::window::CScriptedPromptService m_prompts;
};

TEST_F(DataTransferFilesTest, CutThenPasteMovesEmptiesTheClipboardAndTellsTheCutter)
{
    WriteFile(Photos() / "a.jpg", "a");
    Put(true, {Photos() / "a.jpg"});
    const QMimeData* offered = OleGetClipboard();
    ASSERT_NE(offered, nullptr);
    // The effect block says move (2) and stands beside the file list; a receiver needs both to
    // know that this is a cut.
    EXPECT_EQ(offered->data(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect)), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(offered->data(RegisterClipboardFormat(dataxfer::kFormatHDrop)),
              dataxfer::BuildDropFilesBlock({(Photos() / "a.jpg").u16string()}));

    int flags = 0;
    EXPECT_TRUE(Paste(Target(), &flags));
    EXPECT_EQ(flags, kPastedFile);
    EXPECT_TRUE(fs::exists(Target() / "a.jpg"));
    EXPECT_FALSE(fs::exists(Photos() / "a.jpg"));
    EXPECT_EQ(m_frame.added, std::vector<std::u16string>{(Target() / "a.jpg").u16string()});
    EXPECT_EQ(m_frame.deleted, 1);
    // After the move the paths on the clipboard no longer exist, so our source must be off it.
    EXPECT_EQ(OleGetClipboardSource(), nullptr);
    std::vector<std::u16string> left;
    DWORD effect = 0;
    const QMimeData* now = OleGetClipboard();
    // The clipboard may be empty or hold something else; either is fine as long as no paths can be
    // read from it.
    EXPECT_TRUE(!now || !ReadPastePaths(*now, left, effect)) << "a cut pastes once";
    // Exactly one completion report, with 1 and 0. A second would make the cutter finish the same
    // cut twice.
    EXPECT_EQ(CutReports(), (std::vector<std::pair<WPARAM, LPARAM>>{{1, 0}}));
}

TEST_F(DataTransferFilesTest, ACopyPastedTwiceCopiesTwiceAndStays)
{
    WriteFile(Photos() / "b.jpg", "b");
    Put(false, {Photos() / "b.jpg"});
    EXPECT_EQ(OleGetClipboard()->data(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect)),
              Bytes({1, 0, 0, 0}));
    EXPECT_TRUE(Paste(Target()));
    EXPECT_TRUE(Paste(Second()));
    EXPECT_EQ(ReadFile(Target() / "b.jpg"), "b");
    EXPECT_EQ(ReadFile(Second() / "b.jpg"), "b");
    EXPECT_TRUE(fs::exists(Photos() / "b.jpg"));
    // A copy leaves its files in place, so the source stays on the clipboard for further pastes
    // and no cut is reported.
    EXPECT_NE(OleGetClipboardSource(), nullptr);
    EXPECT_TRUE(CutReports().empty());
}

TEST_F(DataTransferFilesTest, AFolderPastedIntoItselfOrBelowIsRefusedWith625)
{
    WriteFile(Photos() / "c.jpg", "c");
    // Shares the first letters of Photos without lying in it; the last paste shows that it is not
    // taken for a sub-folder.
    fs::create_directories(m_dir.path() / "Photos2");
    Put(false, {Photos()});
    EXPECT_FALSE(Paste(Photos() / "2013"));
    EXPECT_FALSE(Paste(Photos()));
    // One prompt for each refusal: into the sub-folder and into the folder itself.
    ASSERT_EQ(m_prompts.Questions().size(), 2u);
    EXPECT_EQ(m_prompts.Questions()[0].text, orquil::lang::LoadString(kPasteIntoItselfString));
    EXPECT_FALSE(fs::exists(Photos() / "2013" / "Photos"));
    // Uses the same clipboard content as before, so the two refusals must not have used it up.
    EXPECT_TRUE(Paste(m_dir.path() / "Photos2"));
    EXPECT_TRUE(fs::exists(m_dir.path() / "Photos2" / "Photos" / "c.jpg"));
}

TEST_F(DataTransferFilesTest, APasteOfAVolumeRootReportsItsResultAndTellsTheFrames)
{
    // Photos is a file system of its own, mounted inside the temporary folder.
    const std::u16string root = Photos().u16string();
    // Everything whose path begins with that of Photos is on volume 2 and the rest on volume 1.
    // Photos therefore differs from its parent, which makes it look like a mount point.
    SetDropVolumeProvider([root](const std::u16string& path) -> std::uint64_t {
        return path.rfind(root, 0) == 0 ? 2 : 1;
    });
    WriteFile(Photos() / "r.jpg", "r");
    Put(false, {Photos()});
    const bool pasted = Paste(Second());
    // Taken out before the checks; the result was kept in "pasted" for that reason.
    SetDropVolumeProvider({});
    EXPECT_TRUE(pasted);
    EXPECT_EQ(ReadFile(Second() / "Photos" / "r.jpg"), "r");
    // One broadcast entry, for the folder itself and not for the file in it.
    EXPECT_EQ(m_frame.added, std::vector<std::u16string>{(Second() / "Photos").u16string()});
}

TEST_F(DataTransferFilesTest, AFileManagersCutPastesAsAMove)
{
    WriteFile(Photos() / "d e.jpg", "d");
    // The clipboard takes ownership of the object with setMimeData, so the test does not delete
    // it.
    auto* data = new QMimeData;
    // The blank in the name is sent as %20 and must be decoded before the file can be found.
    const QByteArray url = QUrl::fromLocalFile(QString::fromStdString((Photos() / "d e.jpg").string())).toEncoded();
    // The word on the first line is what makes this a move. The URI list set next to it names the
    // file but no operation.
    data->setData("x-special/gnome-copied-files", "cut\n" + url);
    data->setData("text/uri-list", url + "\r\n");
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(Paste(Target()));
    EXPECT_TRUE(fs::exists(Target() / "d e.jpg"));
    EXPECT_FALSE(fs::exists(Photos() / "d e.jpg"));
    // A null clipboard and one without formats both count as empty.
    EXPECT_EQ(OleGetClipboard() ? OleGetClipboard()->formats().size() : 0, 0) << "the receiver empties it";
}

TEST_F(DataTransferFilesTest, ForeignClipboardDataIsSkippedNeverTrusted)
{
    WriteFile(Photos() / "ok.jpg", "ok");
    const QByteArray good = QUrl::fromLocalFile(QString::fromStdString((Photos() / "ok.jpg").string())).toEncoded();
    const std::string longName(5000, 'x');
    // Only a file URL with an absolute path, no other host and no parent step is taken. The list
    // that mixes an ftp entry with the good file makes Paste return false, while the same file
    // alone returns true.
    struct Case {
        const char* name;
        QByteArray uriList;
        bool pasted;
    } cases[] = {
        {"other scheme", "http://example.com/a.jpg\r\n", false},
        {"other host", "file://elsewhere/etc/passwd\r\n", false},
        {"relative", "file:a.jpg\r\n", false},
        {"parent steps", "file:///tmp/../etc/passwd\r\n", false},
        {"over-long", QByteArray("file:///") + QByteArray::fromStdString(longName) + "\r\n", false},
        {"one good among bad", "ftp://x/y\r\n" + good + "\r\n", false},
        {"good alone", good + "\r\n", true},
    };
    for (const Case& c : cases) {
        auto* data = new QMimeData;
        data->setData("text/uri-list", c.uriList);
        // Replaces the data of the row before, so no row can paste what an earlier one offered.
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_EQ(Paste(Second()), c.pasted) << c.name;
    }
    // A DROPFILES block that lies about its offset is refused; the URI list beside it serves.
    auto* lying = new QMimeData;
    QByteArray block = dataxfer::BuildDropFilesBlock({u"/etc/passwd"});
    // The block has 20 + 24 + 2 = 46 bytes, so a list offset of 100 points past its end.
    block[0] = 100;
    lying->setData(RegisterClipboardFormat(dataxfer::kFormatHDrop), block);
    // An effect of three bytes cannot be read either, so it must not turn the paste into a move.
    lying->setData(RegisterClipboardFormat(dataxfer::kFormatPreferredDropEffect), Bytes({2, 0, 0}));
    QGuiApplication::clipboard()->setMimeData(lying);
    EXPECT_FALSE(Paste(Target()));
    EXPECT_TRUE(fs::exists(Photos() / "ok.jpg"));
}

// The target is a shell script that writes down its argument count and first argument, so the test
// can see how it was started.
TEST_F(DataTransferFilesTest, AProgramTargetStartsOncePerPathWithBlanksInOneArgument)
{
    const fs::path log = m_dir.path() / "log";
    fs::create_directories(log);
    const fs::path script = m_dir.path() / "tool.sh";
    // $$ is the process number of the shell, which gives each start a file of its own. "$#" and
    // "$1" are joined by a bar: one argument gives "1|" and then the path.
    WriteFile(script, "#!/bin/sh\nn=$(ls \"" + log.string() + "\" | wc -l)\nprintf '%s|%s' \"$#\" \"$1\" > \"" +
                          log.string() + "/run$$\"\n");
    ::chmod(script.c_str(), 0755);
    WriteFile(Photos() / "a b.jpg", "x");
    WriteFile(Photos() / "c.jpg", "y");
    ASSERT_TRUE(IsProgramFile(script.u16string()));
    EXPECT_FALSE(IsProgramFile((Photos() / "c.jpg").u16string()));
    CMyDropTargetHandler handler;
    FileDropLists lists;
    // The two paths must lead to two starts of the script, not one start with two arguments.
    EXPECT_FALSE(handler.DropFilesOnTarget(*m_manager, nullptr, Entry(script), DROPEFFECT_COPY,
                                           {(Photos() / "a b.jpg").u16string(), (Photos() / "c.jpg").u16string()},
                                           lists))
        << "the source keeps its files";
    std::vector<std::string> runs;
    const bool both = PumpUntil(
        [&] {
            // Emptied on each poll, or files seen earlier would be counted again.
            runs.clear();
            for (const auto& f : fs::directory_iterator(log)) {
                const std::string text = ReadFile(f.path());
                // A file may be seen before the script has finished writing it. Without a bar, or
                // with nothing after it, it does not count yet. The search for the bar comes
                // first, so back() is not called on an empty text.
                if (text.find('|') != std::string::npos && text.back() != '|')
                    runs.push_back(text);
            }
            return runs.size() >= 2;
        },
        30000);
    ASSERT_TRUE(both);
    // Neither the order in which the programs finish nor that of the directory listing is fixed.
    std::sort(runs.begin(), runs.end());
    // The leading 1 shows that "a b.jpg" arrived as one argument and was not split at its blank.
    EXPECT_EQ(runs, (std::vector<std::string>{"1|" + (Photos() / "a b.jpg").string(), "1|" + (Photos() / "c.jpg").string()}));
}

TEST_F(DataTransferFilesTest, ADroppedCopyKeepsTheCatalogueInformationOnlyWhileTheOptionSaysSo)
{
    const fs::path dir = m_dir.path() / "catalogued";
    // Brings a manager with a real catalogue of its own; the fixture's m_manager takes no part in
    // this test.
    TestCatalogVolume catalog(dir);
    CDataManager& manager = catalog.Manager();
    const fs::path photos = dir / "volume" / "Photos";
    fs::create_directories(photos);
    WriteFile(photos / "rated.jpg", "r");
    CCatalogAccess* gateway = manager.GetCatalogGateway();
    ASSERT_NE(gateway, nullptr);
    std::int64_t folderId = 0, assetId = 0;
    // The asset is stored under its folder's catalogue id, so the folder needs one before AddAsset
    // can run.
    ASSERT_TRUE(manager.GetDirEntryFromPath(photos.u16string(), {})->EnsureFolderCatalogID(folderId, true));
    ASSERT_TRUE(gateway->AddAsset(u"rated.jpg", folderId, assetId, 2));
    const DirEntryRefCountPtr rated = manager.GetDirEntryFromPath((photos / "rated.jpg").u16string(), {});
    ASSERT_TRUE(rated->GetAsset()->SetRating(4, kUpdateStore, true));

    COptions options(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    struct Case {
        const char* folder;
        DWORD preserve;
        std::int32_t rating;
    };
    const Case cases[] = {{"Kept", 1, 4}, {"Plain", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        {
            // The inner braces release the guard before the drop, which reads the same options.
            auto ref = options.GetFileOperationOptions();
            auto guard = ref.GetGuard();
            guard.Lock()->CopyPreserveDBInfo = c.preserve;
        }
        // Each case gets its own folder, so the second copy does not meet the first under the same
        // name.
        const fs::path target = dir / "volume" / c.folder;
        fs::create_directories(target);
        CMyDropTargetHandler handler;
        handler.SetDropOptions(&options);
        FileDropLists lists;
        ASSERT_TRUE(handler.DropFilesOnTarget(manager, nullptr, manager.GetDirEntryFromPath(target.u16string(), {}),
                                              DROPEFFECT_COPY, {(photos / "rated.jpg").u16string()}, lists));
        const DirEntryRefCountPtr copy = manager.GetDirEntryFromPath((target / "rated.jpg").u16string(), {});
        ASSERT_FALSE(copy.IsNull());
        const AssetPtr asset = copy->GetAsset();
        // A copy without catalogue information may have no asset at all; that counts as a rating
        // of 0, which is what the "Plain" case expects.
        EXPECT_EQ(asset ? asset->GetRating(0) : 0, c.rating);
    }
    EXPECT_EQ(rated->GetAsset()->GetRating(0), 4) << "the original keeps its rating";
}

TEST_F(DataTransferFilesTest, DropsMoveAndCopyRealFilesAndFailuresShow973)
{
    WriteFile(Photos() / "m.jpg", "m");
    WriteFile(Photos() / "k.jpg", "k");
    CMyDropTargetHandler handler;
    FileDropLists lists;
    EXPECT_TRUE(handler.DropFilesOnTarget(*m_manager, nullptr, Entry(Target()), DROPEFFECT_MOVE,
                                          {(Photos() / "m.jpg").u16string()}, lists));
    EXPECT_TRUE(fs::exists(Target() / "m.jpg"));
    EXPECT_FALSE(fs::exists(Photos() / "m.jpg"));
    EXPECT_TRUE(handler.DropFilesOnTarget(*m_manager, nullptr, Entry(Target()), DROPEFFECT_COPY,
                                          {(Photos() / "k.jpg").u16string()}, lists));
    EXPECT_TRUE(fs::exists(Target() / "k.jpg"));
    EXPECT_TRUE(fs::exists(Photos() / "k.jpg"));
    EXPECT_TRUE(handler.DropFilesOnTarget(*m_manager, nullptr, Entry(Second()), DROPEFFECT_LINK,
                                          {(Photos() / "k.jpg").u16string()}, lists));
    bool linked = false;
    // Looks for the link by what it leads to, since its name is not laid down here. symlink_status
    // does not follow the link, so a plain copy would not pass; equivalent does follow it, to the
    // file it points at.
    for (const auto& made : fs::directory_iterator(Second()))
        linked = linked || (fs::is_symlink(made.symlink_status()) && fs::equivalent(made.path(), Photos() / "k.jpg"));
    EXPECT_TRUE(linked) << "a link drop makes a link to the file";
    // Shows that none of the three successful drops asked anything, so the one question counted
    // below belongs to the failure.
    EXPECT_TRUE(m_prompts.Questions().empty());
    // The dropped file goes between the drag and the drop: nothing can be copied.
    WriteFile(Photos() / "z.jpg", "z");
    // Only the path is kept; the file behind it is removed before the drop.
    const std::u16string vanished = (Photos() / "z.jpg").u16string();
    fs::remove(Photos() / "z.jpg");
    const DirEntryRefCountPtr target = Entry(Target());
    EXPECT_FALSE(handler.DropFilesOnTarget(*m_manager, nullptr, target, DROPEFFECT_COPY, {vanished}, lists));
    EXPECT_FALSE(fs::exists(Target() / "z.jpg"));
    const DirEntryRefCountPtr gone = target;
    ASSERT_EQ(m_prompts.Questions().size(), 1u);
    std::u16string expected = orquil::lang::LoadString(kDropFailedString);
    // The message has a place for a name, filled with the display path of the target and not of
    // the file that vanished.
    expected.replace(expected.find(u"%s"), 2, gone->GetDisplayPath());
    EXPECT_EQ(m_prompts.Questions()[0].text, expected);
}

// The progress callback is a plain function without captures, so the test passes its answer in and
// gets the count back through these two.
int g_dropTakenAnswer = 2;
int g_dropTakenAsked = 0;

std::int32_t AnswerDropTaken(FileOperationProgress* progress)
{
    // Only state 1 is the question about a taken name. Other calls are answered with 2 and not
    // counted, so g_dropTakenAsked holds just the real questions.
    if (progress->state != 1)
        return 2;
    ++g_dropTakenAsked;
    return g_dropTakenAnswer;
}

TEST_F(DataTransferFilesTest, ADropOntoATakenNameAsksThroughTheProgramsProgressAsAPasteDoes)
{
    // Shared by pastes and drops and not tied to this fixture, so it is taken out again at the
    // end. The callback set here must reach the drop's operation as well.
    CCopyPaste::SetOperationProgress([](CFileOperation& set) { set.progressCallback = &AnswerDropTaken; });
    struct Case {
        const char* name;
        DROPEFFECT effect;
        int answer; // 2 replace, 3 keep the file there
        bool replaced;
    };
    const Case cases[] = {{"copy-replace.jpg", DROPEFFECT_COPY, 2, true},
                          {"copy-keep.jpg", DROPEFFECT_COPY, 3, false},
                          {"move-replace.jpg", DROPEFFECT_MOVE, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Source and target carry different text under one name, so the content left in the target
        // tells which file won.
        WriteFile(Photos() / c.name, "dropped");
        WriteFile(Target() / c.name, "there");
        g_dropTakenAnswer = c.answer;
        g_dropTakenAsked = 0;
        CMyDropTargetHandler handler;
        FileDropLists lists;
        handler.DropFilesOnTarget(*m_manager, nullptr, Entry(Target()), c.effect, {(Photos() / c.name).u16string()},
                                  lists);
        EXPECT_EQ(g_dropTakenAsked, 1) << "the file of that name was kept without a question";
        EXPECT_EQ(ReadFile(Target() / c.name), c.replaced ? "dropped" : "there");
        // The source goes only when a move really replaced the other file; a copy keeps it, and so
        // would a move that was declined.
        EXPECT_EQ(fs::exists(Photos() / c.name), c.effect == DROPEFFECT_COPY || !c.replaced);
    }
    CCopyPaste::SetOperationProgress({});
}

/// A table of answers per entry, counting the encoder searches.
class TableFacts final : public ISelectionEntryFacts {
public:
    // The defaults describe a plain picture file on drive type 3 with no catalogue type, so a test
    // sets only what it is about.
    struct Row {
        bool image = true, flag8 = false, media = false, file = true, folder = false, volumeRoot = false;
        int driveType = 3;
        std::int32_t type = 0;
        std::u16string path;
        bool readOnly = false;
    };
    // Keyed by the address of the entry, so the summary has to be given the same entry objects
    // that Add stored.
    std::map<const CDirEntry*, Row> rows;
    // Count the questions that the summary should save: encoder searches, and requests that would
    // touch the disc.
    int typeSearches = 0, extensionSearches = 0, readOnlyAsked = 0, existsAsked = 0;
    // at() throws for an entry that has no row, so a forgotten row ends the test and does not pass
    // as default values.
    const Row& Of(const DirEntryRefCountPtr& e) { return rows.at(e.GetEntryOrNull()); }

    void GetFileRights(const DirEntryRefCountPtr&, int& d, int& r, int& m, int& c, int& fs) override
    {
        d = r = m = c = fs = 1;
    }
    bool CanRename(const DirEntryRefCountPtr&) override { return true; }
    bool IsImage(const DirEntryRefCountPtr& e) override { return Of(e).image; }
    bool HasMediaFlag8(const DirEntryRefCountPtr& e) override { return Of(e).flag8; }
    bool IsMediaFile(const DirEntryRefCountPtr& e) override { return Of(e).media; }
    bool IsRaw(const DirEntryRefCountPtr&) override { return false; }
    bool IsReadOnly(const DirEntryRefCountPtr& e) override
    {
        ++readOnlyAsked;
        return Of(e).readOnly;
    }
    bool IsLibrariesRoot(const DirEntryRefCountPtr&) override { return false; }
    bool IsLibrary(const DirEntryRefCountPtr&) override { return false; }
    int GetFolderKind(const DirEntryRefCountPtr&) override { return 0; }
    DirEntryRefCountPtr GetParent(const DirEntryRefCountPtr&) override { return {}; }
    bool IsFile(const DirEntryRefCountPtr& e) override { return Of(e).file; }
    bool IsFolder(const DirEntryRefCountPtr& e) override { return Of(e).folder; }
    bool IsArchive(const DirEntryRefCountPtr&) override { return false; }
    bool IsVolumeRoot(const DirEntryRefCountPtr& e) override { return Of(e).volumeRoot; }
    bool IsExcluded(const DirEntryRefCountPtr&) override { return false; }
    bool IsOnFixedDrive(const DirEntryRefCountPtr&) override { return true; }
    int GetDriveType(const DirEntryRefCountPtr& e) override { return Of(e).driveType; }
    bool IsInFileSystem(const DirEntryRefCountPtr&) override { return true; }
    bool Exists(const DirEntryRefCountPtr&) override
    {
        ++existsAsked;
        return true;
    }
    // Type 0 means that no type is known; the summary then has to go by the extension.
    bool GetImageType(const DirEntryRefCountPtr& e, std::int32_t& type) override
    {
        type = Of(e).type;
        return type != 0;
    }
    std::u16string GetPath(const DirEntryRefCountPtr& e) override { return Of(e).path; }
    bool IsInArchive(const DirEntryRefCountPtr&) override { return false; }
    bool IsInVaultrineFolder(const DirEntryRefCountPtr&) override { return false; }
    bool IsOfflineMediaRoot(const DirEntryRefCountPtr&) override { return false; }
    // The assignment both fills the out parameter and gives the return value, so the question
    // succeeds and the answer is yes.
    bool HasExif(const DirEntryRefCountPtr&, bool& yes) override { return yes = true; }
    bool HasIptc(const DirEntryRefCountPtr&, bool& yes) override { return yes = true; }
    bool HasTextPacket(const DirEntryRefCountPtr&, bool& yes) override { return yes = true; }
    std::uint32_t GetFileAttributes(const DirEntryRefCountPtr&) override { return 0; }
    bool QueryMetadataKinds(const std::u16string&, bool, int& x, int& i, int& p, int& raw) override
    {
        x = i = p = 1;
        raw = 0;
        return true;
    }
    // Type 7 is the only one an encoder writes here, as png is the only extension below; the
    // comparison shows that extensions arrive without their dot.
    bool EncoderWritesType(std::int32_t type) override
    {
        ++typeSearches;
        return type == 7;
    }
    bool EncoderWritesExtension(const std::u16string& extension) override
    {
        ++extensionSearches;
        return extension == u"png";
    }
};

class SelectionSummaryTest : public DataTransferFilesTest {
protected:
    void SetUp() override
    {
        DataTransferFilesTest::SetUp();
        // The map of encoder answers is shared by the process. Left filled, it would answer from
        // earlier tests and the search counts would depend on their order.
        CIsEncodableMap::Get().Clear();
    }
    // The file is written first, then its entry is looked up and given the row. The row is taken
    // by value, so one template can serve several files; only the path in the copy is set here.
    DirEntryRefCountPtr Add(const std::string& name, TableFacts::Row row)
    {
        WriteFile(Photos() / name, name);
        DirEntryRefCountPtr entry = Entry(Photos() / name);
        row.path = (Photos() / name).u16string();
        m_facts.rows[entry.GetEntryOrNull()] = row;
        return entry;
    }
    static CDirRefTable Table(std::initializer_list<DirEntryRefCountPtr> entries)
    {
        CDirRefTable table;
        for (const auto& e : entries)
            table.Add(e);
        return table;
    }
    TableFacts m_facts;
};

TEST_F(SelectionSummaryTest, AnEmptySelectionClearsTheRightsAndKeepsTheOtherAlls)
{
    CSelectionProperties summary;
    // The 1 is the context that computeContext must repeat below.
    summary.Compute(CDirRefTable(), 1, &m_facts);
    EXPECT_EQ(summary.count, 0);
    // With no entries these must not be true by default, or commands for deleting or moving would
    // seem possible with nothing selected.
    for (BOOL cleared : {summary.allCanDelete, summary.allCanMove, summary.allCanCopy, summary.allCanRename,
                         summary.allStillImages, summary.allMedia, summary.allExistOnDisk, summary.allArchives})
        EXPECT_EQ(cleared, 0);
    // These start at 1 and are cleared by an entry that lacks the property; an empty selection has
    // none to clear them.
    for (BOOL kept : {summary.allExcluded, summary.allExif, summary.allIptc, summary.allNativeExif,
                      summary.allNativeIptc, summary.allMetadataWritable, summary.allHaveTextPacket})
        EXPECT_EQ(kept, 1);
    EXPECT_EQ(summary.computeContext, 1u);
    EXPECT_EQ(CImageBasketSelectionProperties().GetContext(), 0);
}

TEST_F(SelectionSummaryTest, EdgesOfTheSummary)
{
    TableFacts::Row still;
    still.type = 7;
    TableFacts::Row flag8;
    flag8.flag8 = true;
    TableFacts::Row noExtension;
    TableFacts::Row cdRoot;
    cdRoot.volumeRoot = true;
    cdRoot.driveType = 5;
    cdRoot.file = false;
    cdRoot.folder = true;
    cdRoot.image = false;
    const DirEntryRefCountPtr a = Add("a.jpg", still);
    const DirEntryRefCountPtr b = Add("b.mov", flag8);
    CSelectionProperties summary;
    summary.Compute(Table({a, b}), 1, &m_facts);
    EXPECT_EQ(summary.anyStillImage, 1);
    EXPECT_EQ(summary.allStillImages, 0);
    EXPECT_EQ(summary.anyEncodable, 1);
    EXPECT_EQ(summary.anyNotEncodable, 1);
    // The first file is settled by its type 7 and the second by its flag, so neither gets as far
    // as the extension.
    EXPECT_EQ(m_facts.extensionSearches, 0) << "the flag-8 file needs no encoder search";

    const DirEntryRefCountPtr bare = Add("bare", noExtension);
    CSelectionProperties plain;
    plain.Compute(Table({bare}), 1, &m_facts);
    // With neither a type nor an extension there is nothing to search by, and the file counts as
    // not encodable.
    EXPECT_EQ(plain.anyNotEncodable, 1);
    EXPECT_EQ(plain.anyEncodable, 0);

    const DirEntryRefCountPtr root = Add("cdroot", cdRoot);
    // The earlier summaries asked these questions too, so the counts start again here.
    m_facts.readOnlyAsked = m_facts.existsAsked = 0;
    CSelectionProperties disc;
    disc.Compute(Table({root}), 1, &m_facts);
    EXPECT_EQ(m_facts.readOnlyAsked, 0) << "a CD root is not asked whether it is read-only";
    EXPECT_EQ(m_facts.existsAsked, 0) << "nor whether it exists";
    EXPECT_EQ(disc.anyVolumeRoot, 1);
}

TEST_F(SelectionSummaryTest, ACatalogueTypeNoEncoderCarriesIsJudgedByItsExtension)
{
    TableFacts::Row catalogued;
    catalogued.type = 41;
    const DirEntryRefCountPtr one = Add("one.png", catalogued);
    const DirEntryRefCountPtr two = Add("two.png", catalogued);
    CSelectionProperties summary;
    summary.Compute(Table({one, two}), 1, &m_facts);
    EXPECT_EQ(summary.anyEncodable, 1);
    EXPECT_EQ(summary.anyNotEncodable, 0);
    // The type is searched once and fails, then png is searched once and succeeds. The second file
    // has the same type and takes the stored result, so neither count goes to 2.
    EXPECT_EQ(m_facts.typeSearches, 1);
    EXPECT_EQ(m_facts.extensionSearches, 1) << "the answer is kept under the type";

    TableFacts::Row unknown;
    // A new type, because 41 now has a stored positive answer that would hide the search for tif.
    unknown.type = 42;
    const DirEntryRefCountPtr tiff = Add("three.tif", unknown);
    CSelectionProperties other;
    other.Compute(Table({tiff}), 1, &m_facts);
    EXPECT_EQ(other.anyEncodable, 0);
    EXPECT_EQ(other.anyNotEncodable, 1);
}

TEST_F(SelectionSummaryTest, AnEncoderIsSearchedOncePerTypeAndPerExtension)
{
    TableFacts::Row typed;
    typed.type = 7;
    TableFacts::Row png;
    const DirEntryRefCountPtr one = Add("one.jpg", typed);
    const DirEntryRefCountPtr two = Add("two.jpg", typed);
    const DirEntryRefCountPtr p1 = Add("p1.png", png);
    const DirEntryRefCountPtr p2 = Add("p2.png", png);
    CSelectionProperties summary;
    // The second pass repeats both selections. Answers must therefore last beyond one Compute:
    // eight entries are judged with one search by type and one by extension.
    for (int pass = 0; pass < 2; ++pass) {
        summary.Compute(Table({one, two}), 1, &m_facts);
        summary.Compute(Table({p1, p2}), 1, &m_facts);
    }
    EXPECT_EQ(m_facts.typeSearches, 1);
    EXPECT_EQ(m_facts.extensionSearches, 1);
    EXPECT_EQ(summary.anyEncodable, 1);
    BOOL answer = 0;
    EXPECT_FALSE(CIsEncodableMap::Get().LookupExtension(std::u16string(300, u'x'), answer));
    // Adding an extension of 300 characters is quietly ignored, so the lookup after it misses just
    // as the one before did.
    CIsEncodableMap::Get().AddExtension(std::u16string(300, u'x'), 1);
    EXPECT_FALSE(CIsEncodableMap::Get().LookupExtension(std::u16string(300, u'x'), answer))
        << "an over-long extension is not kept";
}

} // namespace
} // namespace orquil::test

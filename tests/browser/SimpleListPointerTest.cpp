// The plain file list's hover and Ctrl-hover, info tips, context menu, busy indicator, drops and
// paint notice over a test controller; the window layer's key translation and the rename check
// both lists share.

#include "AdvancedListTestSupport.h"
#include "browser/CFileListCtrl.h"
#include "browser/FileListBusyIndicator.h"
#include "browser/FileNameCheck.h"
#include "tests/support/TestClock.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace orquil::test {
namespace {

/// The test controller with the hover, tip, menu and drop answers recorded.
class SlpController : public FakeFileListController {
public:
    using FakeFileListController::FakeFileListController;
    BOOL hotTracking = FALSE;
    BOOL tips = FALSE;
    std::vector<std::pair<int, int>> previews;
    int tipHides = 0;
    std::vector<std::pair<int, std::u16string>> tipsShown;
    std::vector<POINT> menus;
    DROPEFFECT dragAnswer = DROPEFFECT_COPY;
    BOOL dropTaken = TRUE;
    std::vector<POINT> enters, overs, drops;
    std::vector<DROPEFFECT> dropEffects;
    int leaves = 0;

    BOOL IsHotTrackingEnabled() override { return hotTracking; }
    BOOL AreInfoTipsEnabled() override { return tips; }
    void SetHoverPreviewItem(int previous, int item) override { previews.emplace_back(previous, item); }
    void HideInfoTip() override { ++tipHides; }
    void GetInfoTipText(int item, char16_t* buffer, int size) override
    {
        std::u16string name;
        GetItemDisplayName(item, name);
        const std::u16string text = (u"tip for " + name).substr(0, static_cast<size_t>(size - 1));
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = u'\0';
    }
    void ShowInfoTip(int item, const std::u16string& text, POINT, HWND) override { tipsShown.emplace_back(item, text); }
    void ShowContextMenu(POINT point) override { menus.push_back(point); }
    DROPEFFECT OnDragEnter(QWidget*, DWORD, POINT point) override
    {
        enters.push_back(point);
        return dragAnswer;
    }
    DROPEFFECT OnDragOver(QWidget*, DWORD, POINT point) override
    {
        overs.push_back(point);
        return dragAnswer;
    }
    BOOL OnDrop(QWidget*, DROPEFFECT effect, POINT point, CDirRefTable&, CDirRefTable&, CDirRefTable&,
                CDirRefTable&) override
    {
        drops.push_back(point);
        dropEffects.push_back(effect);
        return dropTaken;
    }
    void OnDragLeave(QWidget*) override { ++leaves; }
};

/// A parent window that records what the list sends it.
class SlpParentWnd : public CWnd {
public:
    std::vector<UINT> messages;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        messages.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SimpleListPointerTest : public BrowserUiTest {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        controller = std::make_unique<SlpController>(frame);
        controller->thumbnailSize = SIZE{60, 45};
    }
    void TearDown() override
    {
        delete list;
        list = nullptr;
        delete parent;
        parent = nullptr;
        controller.reset();
        orquil::lang::UnloadBundle();
    }
    void Make(int count, int viewMode, QWidget* parentWidget = nullptr)
    {
        std::vector<FakeListItem> items;
        for (int i = 0; i < count; ++i)
            items.push_back(Item(u"item " + std::u16string(1, static_cast<char16_t>(u'a' + i)), i + 1));
        controller->SetGroups({{u"", items}}, false);
        controller->viewMode = viewMode;
        list = new CFileListCtrl();
        ASSERT_TRUE(list->Create(parentWidget, 1, controller.get(), FALSE, RECT{0, 0, 600, 400}));
        list->show();
        Pump();
    }
    static void Pump()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    QPoint Centre(int item) const
    {
        const RECT r = list->GetItemRect(item);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void Move(QPoint at, Qt::KeyboardModifiers mods)
    {
        QWidget* viewport = list->GetViewport();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         mods);
        QApplication::sendEvent(viewport, &move);
    }
    void Leave()
    {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(list->GetViewport(), &leave);
    }

    FakeBrowserFrame frame;
    std::unique_ptr<SlpController> controller;
    CFileListCtrl* list = nullptr;
    SlpParentWnd* parent = nullptr;
};

TEST_F(SimpleListPointerTest, HoverFollowsCtrlAndTheInfoTipOptions)
{
    struct Case {
        const char* name;
        int viewMode;
        BOOL hotTracking;
        BOOL tips;
        Qt::KeyboardModifiers mods;
        std::vector<std::pair<int, int>> previewsAfterMoves; // over items 0 then 1
        int hotAfterMoves;
        bool hidesTip;
    };
    const Case cases[] = {
        {"ctrl-hover previews each new item", 0, TRUE, FALSE, Qt::ControlModifier, {{-1, 0}, {0, 1}}, 1, false},
        {"no ctrl, no tips: nothing", 0, TRUE, FALSE, Qt::NoModifier, {}, -1, false},
        {"hot tracking off: ctrl does nothing", 0, FALSE, FALSE, Qt::ControlModifier, {}, -1, false},
        {"tips in details track without a preview", 1, FALSE, TRUE, Qt::NoModifier, {}, 1, true},
        {"tips in thumbnails are not active", 0, FALSE, TRUE, Qt::NoModifier, {}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(6, c.viewMode);
        controller->hotTracking = c.hotTracking;
        controller->tips = c.tips;
        controller->previews.clear();
        controller->tipHides = 0;
        Move(Centre(0), c.mods);
        Move(Centre(0), c.mods); // the same point again changes nothing
        Move(Centre(1), c.mods);
        EXPECT_EQ(controller->previews, c.previewsAfterMoves);
        EXPECT_EQ(list->GetHotItem(), c.hotAfterMoves);
        EXPECT_EQ(controller->tipHides > 0, c.hidesTip);
        EXPECT_TRUE(list->IsMouseTracking());
        delete list;
        list = nullptr;
    }
}

TEST_F(SimpleListPointerTest, CtrlUpAndLeavingClearTheHoverPreview)
{
    Make(6, 0);
    controller->hotTracking = TRUE;
    Move(Centre(2), Qt::ControlModifier);
    ASSERT_EQ(list->GetHotItem(), 2);
    controller->previews.clear();
    QTest::keyRelease(list->GetActiveView(), Qt::Key_Control);
    EXPECT_EQ(controller->previews, (std::vector<std::pair<int, int>>{{2, -1}}));
    EXPECT_EQ(list->GetHotItem(), -1);

    // Leaving the list clears a hot item and stops tracking.
    Move(Centre(3), Qt::ControlModifier);
    controller->previews.clear();
    Leave();
    EXPECT_EQ(controller->previews, (std::vector<std::pair<int, int>>{{3, -1}}));
    EXPECT_EQ(list->GetHotItem(), -1);
    EXPECT_FALSE(list->IsMouseTracking());
    // Leaving again without a hot item tells nobody.
    Leave();
    EXPECT_EQ(controller->previews.size(), 1u);
}

TEST_F(SimpleListPointerTest, InfoTipTextGoesToTheOwnTipOrTheViewsTip)
{
    struct Case {
        const char* name;
        int viewMode;
        BOOL tips;
        std::u16string viewTip;
        size_t ownTips;
    };
    const Case cases[] = {
        {"details: the program's tip, the view's stays empty", 1, TRUE, u"", 1u},
        {"thumbnails: the text shows in the view's tip", 0, TRUE, u"tip for item c", 0u},
        {"tips off: no text at all", 1, FALSE, u"", 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(4, c.viewMode);
        controller->tips = c.tips;
        CListViewControl* base = list;
        const QPoint at = Centre(2);
        EXPECT_EQ(base->GetListInfoTip(2, POINT{at.x(), at.y()}), c.viewTip);
        ASSERT_EQ(controller->tipsShown.size(), c.ownTips);
        if (c.ownTips) {
            EXPECT_EQ(controller->tipsShown[0], (std::pair<int, std::u16string>{2, u"tip for item c"}));
        }
        controller->tipsShown.clear();
        delete list;
        list = nullptr;
    }

    // The tool-tip request of the view reaches the same path.
    Make(4, 1);
    controller->tips = TRUE;
    const QPoint at = Centre(1);
    QHelpEvent help(QEvent::ToolTip, at, list->GetViewport()->mapToGlobal(at));
    QApplication::sendEvent(list->GetViewport(), &help);
    ASSERT_EQ(controller->tipsShown.size(), 1u);
    EXPECT_EQ(controller->tipsShown[0].second, u"tip for item b");
}

TEST_F(SimpleListPointerTest, TheMenuReachesTheControllerAtTheClickOrTheFocusedItem)
{
    Make(8, 0);
    struct Case {
        const char* name;
        QContextMenuEvent::Reason reason;
        int focus;
        int clickedItem; // -1: a point on empty space
        bool atFocusCentre;
    };
    const Case cases[] = {
        {"right click on an item", QContextMenuEvent::Mouse, -1, 3, false},
        {"right click on empty space", QContextMenuEvent::Mouse, -1, -1, false},
        {"menu key: the focused item's centre", QContextMenuEvent::Keyboard, 5, -1, true},
        {"menu key without a focus: the top-left corner", QContextMenuEvent::Keyboard, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->menus.clear();
        list->DeselectAll();
        list->SetItemState(list->GetFocusedItem(), 0, LVIS_FOCUSED);
        if (c.focus >= 0)
            list->SetItemState(c.focus, LVIS_FOCUSED, LVIS_FOCUSED);
        const QPoint sent = c.clickedItem >= 0 ? Centre(c.clickedItem) : QPoint(590, 390);
        QContextMenuEvent menu(c.reason, sent, list->GetViewport()->mapToGlobal(sent));
        QApplication::sendEvent(list->GetViewport(), &menu);
        ASSERT_EQ(controller->menus.size(), 1u);
        const QPoint expected = c.atFocusCentre                           ? Centre(c.focus)
                                : c.reason == QContextMenuEvent::Keyboard ? QPoint(0, 0)
                                                                          : sent;
        EXPECT_EQ(QPoint(controller->menus[0].x, controller->menus[0].y), expected);
    }
}

TEST_F(SimpleListPointerTest, BusyIndicatorShowsCentredBelowTheHeaderStepsAndHides)
{
    struct Case {
        int viewMode;
        bool header;
    };
    TestClock clock;
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.viewMode);
        Make(3, c.viewMode);
        list->ShowBusyIndicator(TRUE);
        CEZSnakeCtrl* busy = list->GetBusyIndicator();
        ASSERT_NE(busy, nullptr);
        const int top = (c.header ? list->GetHeader()->height() : 0) + 30;
        EXPECT_EQ(busy->geometry(), QRect((list->width() - 100) / 2, top, 100, 10));
        EXPECT_TRUE(busy->isVisible());
        EXPECT_EQ(busy->GetDlgCtrlID(), CFileListCtrl::kBusyIndicatorId);
        EXPECT_EQ(busy->GetPos(), 0);
        // It lies over the items, not under them.
        const QImage shot = list->grab().toImage();
        EXPECT_NE(shot.pixelColor(busy->geometry().center()), QColor(Qt::white));
        EXPECT_EQ(TestClock::Period(list->GetSafeHwnd(), CFileListCtrl::kBusyTimerId),
                  UINT(orquil::browser::kBusyIndicatorStepMs));
        ASSERT_TRUE(clock.Fire(list->GetSafeHwnd(), CFileListCtrl::kBusyTimerId));
        EXPECT_GT(busy->GetPos(), 0);

        // A resize keeps it centred.
        list->resize(400, 300);
        Pump();
        EXPECT_EQ(busy->geometry().left(), (400 - 100) / 2);

        list->ShowBusyIndicator(FALSE);
        EXPECT_FALSE(busy->isVisible());
        EXPECT_EQ(TestClock::Period(list->GetSafeHwnd(), CFileListCtrl::kBusyTimerId), 0u) << "it steps no more";
        delete list;
        list = nullptr;
    }
}

TEST_F(SimpleListPointerTest, DropsReachTheControllersDropHandling)
{
    struct Case {
        const char* name;
        int viewMode;
        DROPEFFECT answer;
        BOOL taken;
        bool accepted;
    };
    const Case cases[] = {
        {"a copy taken", 0, DROPEFFECT_COPY, TRUE, true},
        {"refused by the drop", 1, DROPEFFECT_COPY, FALSE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(4, c.viewMode);
        EXPECT_TRUE(list->acceptDrops());
        EXPECT_EQ(list->GetDropTarget().GetHandler(), controller.get());
        controller->dragAnswer = c.answer;
        controller->dropTaken = c.taken;
        controller->enters.clear();
        controller->drops.clear();
        QMimeData data;
        data.setText(QStringLiteral("x"));
        // The point is handed over in the viewport's coordinates, as HitTest takes them.
        const QPoint inViewport = Centre(1);
        const QPoint inList = list->GetViewport()->mapTo(list, inViewport);
        QDragEnterEvent enter(inList, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(inList, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(inList), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &drop);
        EXPECT_EQ(drop.isAccepted(), c.accepted);
        ASSERT_EQ(controller->enters.size(), 1u);
        ASSERT_EQ(controller->drops.size(), 1u);
        EXPECT_EQ(QPoint(controller->drops[0].x, controller->drops[0].y), inViewport);
        EXPECT_EQ(controller->dropEffects[0], DROPEFFECT_COPY);
        EXPECT_EQ(list->HitTest(controller->drops[0]), 1);
        delete list;
        list = nullptr;
    }

    // A drag the controller refuses is not accepted on the move; leaving tells the controller.
    Make(2, 0);
    controller->dragAnswer = DROPEFFECT_NONE;
    QMimeData data;
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &move);
    EXPECT_FALSE(move.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(list, &leave);
    EXPECT_EQ(controller->leaves, 1);
}

TEST_F(SimpleListPointerTest, DraggingAnItemStartsTheControllersDragInEveryStyle)
{
    // Thumbnails and icons (icon style), details (report style), list (list style).
    for (const int viewMode : {0, 3, 1, 2}) {
        SCOPED_TRACE(viewMode);
        Make(4, viewMode);
        controller->drags = 0;
        QWidget* viewport = list->GetViewport();
        const QPoint from = Centre(1);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        // The view takes a drag on the first move and starts it once the pointer is far enough.
        for (const int dx : {2, QApplication::startDragDistance() + 10}) {
            const QPoint to = from + QPoint(dx, 0);
            QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(viewport->mapToGlobal(to)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 10, 0);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_EQ(controller->drags, 1);
        delete list;
        list = nullptr;
    }
}

TEST_F(SimpleListPointerTest, TheParentHearsOfEveryPaintEvenWhileRedrawIsOff)
{
    parent = new SlpParentWnd();
    ASSERT_TRUE(parent->Create(u"SlpParent", RECT{0, 0, 640, 480}, nullptr, 7));
    parent->show();
    Make(3, 0, parent);
    for (const BOOL redraw : {TRUE, FALSE}) {
        SCOPED_TRACE(redraw);
        list->SetRedraw(redraw);
        parent->messages.clear();
        list->GetViewport()->repaint();
        EXPECT_NE(std::count(parent->messages.begin(), parent->messages.end(), WM_FILELIST_BEFORE_PAINT), 0);
    }
    list->SetRedraw(TRUE);
}

TEST(SimpleListSharedPieces, QtKeysTranslateToVirtualKeys)
{
    struct Case {
        Qt::Key key;
        int vk;
    };
    const Case cases[] = {
        {Qt::Key_Left, VK_LEFT},
        {Qt::Key_Up, VK_UP},
        {Qt::Key_Right, VK_RIGHT},
        {Qt::Key_Down, VK_DOWN},
        {Qt::Key_PageUp, VK_PRIOR},
        {Qt::Key_PageDown, VK_NEXT},
        {Qt::Key_Home, VK_HOME},
        {Qt::Key_End, VK_END},
        {Qt::Key_Space, VK_SPACE},
        {Qt::Key_Shift, VK_SHIFT},
        {Qt::Key_Control, VK_CONTROL},
        {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D},
        {Qt::Key_Escape, 0x1B},
        {Qt::Key_F2, 0x71},
        {Qt::Key_Delete, 0x2E},
        {Qt::Key_A, 'A'},
        {Qt::Key_Z, 'Z'},
        {Qt::Key_0, '0'},
        {Qt::Key_9, '9'},
        {Qt::Key_F5, 0},
        {Qt::Key_Tab, 0},
        {Qt::Key_Alt, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orquil::widgets::VirtualKeyFromQtKey(c.key), c.vk) << c.key;
}

TEST_F(SimpleListPointerTest, WindowsTakeNavigationKeysAndLeaveEnterAndEscapeToQt)
{
    parent = new SlpParentWnd();
    ASSERT_TRUE(parent->Create(u"SlpKeys", RECT{0, 0, 100, 100}, nullptr, 8));
    struct Case {
        Qt::Key key;
        bool keyDown;
    };
    for (const Case c : {Case{Qt::Key_Left, true}, Case{Qt::Key_A, true}, Case{Qt::Key_Return, false},
                         Case{Qt::Key_Escape, false}, Case{Qt::Key_Delete, false}, Case{Qt::Key_F5, false}}) {
        parent->messages.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(parent, &press);
        EXPECT_EQ(std::count(parent->messages.begin(), parent->messages.end(), WM_KEYDOWN) == 1, c.keyDown) << c.key;
    }
}

TEST(SimpleListSharedPieces, RenamedNamesAreCheckedOnceForBothLists)
{
    struct Case {
        std::u16string name;
        bool acceptable;
    };
    const Case cases[] = {
        {u"b.jpg", true},
        {u".hidden", true},
        {u"two words", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"   ", false},
        {u" . ", false},
        {u"x/y", false},
        {std::u16string(u"a\0b", 3), false},
        {std::u16string(255, u'x'), true},
        {std::u16string(256, u'x'), false},
        {std::u16string(127, u'\u00e9'), true},  // 254 bytes
        {std::u16string(128, u'\u00e9'), false}, // 256 bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(orquil::browser::IsAcceptableFileName(c.name), c.acceptable)
            << QString::fromStdU16String(c.name).toStdString();
}

} // namespace
} // namespace orquil::test

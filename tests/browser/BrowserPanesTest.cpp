// The panes around the file list: the wrapper's layout (size control, caption strip, filmstrip
// preview, sliding panes, the stand-in scroll bar) and the group contents pane (stored width,
// slide steps, what it writes on close, a chosen group reaching the list).

#include "AdvancedListTestSupport.h"
#include "WrapperTestSupport.h"
#include "browser/CAFLTOCPane.h"
#include "browser/CFileListController.h"
#include "browser/CFileListToolBar.h"
#include "browser/CPreviewPane.h"
#include "browser/CThumbSizeCtrl.h"
#include "browser/CViewPane2.h"
#include "browser/CWrapperWnd.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CCmdTarget.h"
#include "ui/CTOCWnd.h"
#include "ui/GroupingListMessages.h"
#include "ui/bars/COrquilToolBar.h"
#include "ui/bars/MenuResource.h"

#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace orquil::test {
namespace {

// Both fixtures point their contents panes at this key, so the values they clear, preset and read
// back stay apart from any other settings.
constexpr char16_t kPanesTestKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70\\PanesTest";

// A size control with a fixed range and a fixed current size. StoreSize drops its argument, so
// moving or laying out the control leaves the options untouched.
class PanesSizeCtrl final : public CBaseThumbSizeCtrl {
public:
    PanesSizeCtrl() : CBaseThumbSizeCtrl(std::nullopt, 0) {}
    int GetMaxSize() override { return 300; }
    int GetMinSize() override { return 75; }
    void ReadDisplaySize(SIZE& size) override { size = SIZE{150, 112}; }
    void StoreSize(int) override {}
};

class PanesSlidingPane final : public CBasePane {
public:
    using CBasePane::CBasePane;
    ~PanesSlidingPane() override { DestroyHandle(); }
};

// Makes the pane's timing testable: OnTimer becomes public so that a test can play each tick
// itself, and the pointer and the drag are plain flags instead of real mouse input.
class PanesTocPane final : public CAFLTOCPane {
public:
    using CAFLTOCPane::CAFLTOCPane;
    using CAFLTOCPane::OnTimer;
    bool CursorInPane() const override { return pointerInside; }
    void StartDrag() { m_dragging = 1; }
    void EndDrag() { m_dragging = 0; }
    bool pointerInside = false;
};

class PanesMessageSink final : public CWnd {
public:
    // The window goes while scrolledTo still exists, so a message that arrives during the teardown
    // can still be recorded.
    ~PanesMessageSink() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == GLM_SCROLLTOITEM)
            scrolledTo.push_back(static_cast<int>(wParam));
        // A recorded message is passed on as well, so the window otherwise behaves like a plain
        // CWnd.
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> scrolledTo;
};

void ClearTocValues()
{
    // RegCreateKeyExW opens the key or makes it, so the first run on a fresh profile works too.
    // Deleting a value that is not there just returns an error, which is ignored here.
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kPanesTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegDeleteValueW(key, u"TOCPaneWidth");
    RegDeleteValueW(key, u"TOCPaneAutoHide");
    RegCloseKey(key);
}

void PutTocValue(const char16_t* name, DWORD value) { PutPaneSetting(kPanesTestKey, name, value); }

std::optional<DWORD> GetTocValue(const char16_t* name) { return GetPaneSetting(kPanesTestKey, name); }

// One frame holding a wrapper with every window the controller hands it.
class WrapperLayoutTest : public WrapperUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        // This has to come before the contents pane is made: a width or mode stored by an earlier
        // test would otherwise become the new pane's starting state.
        ClearTocValues();
        // The animation state is static, shared by the contents panes of the whole process, so a
        // test that stopped in the middle of a slide would leave it set for this one.
        CAFLTOCPane::ResetAnimationForTest();
        frameWnd.Create({}, RECT{0, 0, 900, 700}, nullptr, 1);
        browser.SetFrameWindow(frameWnd.GetSafeHwnd());
        controller = std::make_unique<FakeFileListController>(browser);
        wrapper = new CWrapperWnd(&browser, browser.GetOptions()->GetFileListOptions());
        // The wrapper keeps a border of one pixel on each side, so 602 by 502 leaves an inner area
        // of 600 by 500.
        ASSERT_TRUE(wrapper->Create(&frameWnd, RECT{0, 0, 602, 502}));
        list = new CAdvancedFileListCtrl(controller.get());
        ASSERT_TRUE(list->Create(RECT{0, 0, 10, 10}, wrapper));
        upper = new CFileListToolBar(wrapper);
        upper->AddButton(2016);
        lower = new COrquilToolBar(wrapper);
        lower->AddButton(2016);
        sizeCtrl = new PanesSizeCtrl;
        sizeCtrl->Create(wrapper, QRect(0, 0, 10, 10));
        caption = new CFilterCaptionBar(wrapper);
        caption->Create(wrapper);
        preview = new QWidget(wrapper);
        scrollBar = new QScrollBar(Qt::Horizontal, wrapper);
        sliding = new PanesSlidingPane(&browser, wrapper);
        sliding->Create({}, RECT{0, 0, 7, 10}, &frameWnd, 112);
        // The contents pane is given the list's window handle, so the list must have been created
        // by now.
        toc = new PanesTocPane(&browser, wrapper, list->GetSafeHwnd());
        toc->SetRegistryPath(kPanesTestKey);
        toc->SetDpi(96, 96);
        // The pane is a child of the frame window although it is built with the wrapper. Its own
        // geometry is therefore in the frame's coordinates, and tests go through InWrapper to
        // compare it with the wrapper's children.
        toc->setParent(&frameWnd);
        toc->Create({}, RECT{0, 0, 7, 10}, &frameWnd, CAFLTOCPane::kControlId);
        CWrapperWnd::Panes panes;
        panes.upperToolBar = upper;
        panes.previewPane = preview;
        panes.selectiveBrowsingPane = sliding;
        panes.thumbSizeCtrl = sizeCtrl;
        panes.list = list;
        panes.tocPane = toc;
        panes.filterCaptionBar = caption;
        panes.bottomToolBar = lower;
        panes.hScrollBar = scrollBar;
        wrapper->SetPanes(panes);
        frameWnd.show();
    }
    void TearDown() override
    {
        // Both sliding panes hang on the frame window, so deleting the wrapper would not take them
        // along. They go first because they were given the wrapper's pointer, and the controller
        // goes after the wrapper because the list was built on it.
        delete toc;
        delete sliding;
        delete wrapper;
        controller.reset();
        orquil::lang::UnloadBundle();
    }
    /// Folders in view with their contents pane of the given width, and no bar or filmstrip beside the list.
    void ShowTheContentsPaneAlone(int width)
    {
        SetOptions([](CFileListOptions& o) {
            o.ShowFilelistToolbar = 0;
            o.ShowFilelistBottomToolbar = 0;
            o.FilmstripMode = 0;
        });
        // The contents pane needs both settings: it must be in use, and the scope must be a kind
        // that shows it. The folders kind also keeps the selective-browsing pane out of the
        // layout.
        browser.scope.SetTOCInUse(1);
        browser.scope.SetKind(kScopeFolders);
        toc->SetWidth(width);
    }
    // Sizes the wrapper by its inner area, adding the two border pixels. Layout(400, 300) makes it
    // 402 by 302, so the inner area starts at (1, 1) and its exclusive right and bottom edges are
    // 401 and 301, the numbers the expectations below start from.
    void Layout(int innerWidth, int innerHeight)
    {
        wrapper->resize(innerWidth + 2, innerHeight + 2);
        QApplication::processEvents();
        // The explicit pass is needed when the size has not changed since the last call: resize
        // then sends no event, yet the options or the panes may differ.
        wrapper->LayoutChildren(FALSE);
    }
    // Goes through global coordinates because the sliding panes and the wrapper's own children
    // have different parents.
    QRect InWrapper(QWidget* pane) const
    {
        return QRect(wrapper->mapFromGlobal(pane->mapToGlobal(QPoint(0, 0))), pane->size());
    }

    PanesSizeCtrl* sizeCtrl = nullptr;
    CFilterCaptionBar* caption = nullptr;
    QWidget* preview = nullptr;
    QScrollBar* scrollBar = nullptr;
    PanesSlidingPane* sliding = nullptr;
    PanesTocPane* toc = nullptr;
};

TEST_F(WrapperLayoutTest, SizeControlTakesTheRightEndOnlyForThumbnailViewsWideEnough)
{
    struct Case {
        int style;
        int innerWidth;
        bool shown;
    };
    // The widths 250 and 249 sit on either side of the limit: at 250 the control still fits and
    // leaves the bar 100 pixels, one pixel less and it is dropped. Styles 1 to 3 get no control at
    // 400 pixels either, so there it is the style that decides.
    const Case cases[] = {{0, 400, true}, {4, 250, true},  {5, 600, true},  {0, 249, false},
                          {1, 400, false}, {2, 400, false}, {3, 400, false}};
    browser.scope.SetTOCInUse(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " width " << c.innerWidth);
        SetOptions([&](CFileListOptions& o) {
            o.FLStyle = static_cast<DWORD>(c.style);
            o.ShowFilelistBottomToolbar = 1;
            o.FilmstripMode = 0;
        });
        Layout(c.innerWidth, 300);
        const QRect bar = lower->geometry();
        EXPECT_EQ(sizeCtrl->isVisible(), c.shown);
        EXPECT_EQ(bar.left(), 1);
        EXPECT_EQ(bar.bottom(), 300); // the inner rectangle ends at 301 (exclusive)
        if (c.shown) {
            // For an inner width of 400 the control starts at 1 + 400 - 150 = 251, and the bar
            // keeps the 250 pixels from 1 to 250. The two meet without a gap or an overlap.
            EXPECT_EQ(sizeCtrl->geometry(), QRect(1 + c.innerWidth - 150, bar.top(), 150, bar.height()));
            EXPECT_EQ(bar.width(), c.innerWidth - 150);
        } else {
            EXPECT_EQ(bar.width(), c.innerWidth);
        }
        // QRect::bottom() is the last row inside the rectangle, so one is added to reach the row
        // where the bar begins.
        EXPECT_EQ(list->geometry().bottom() + 1, bar.top());
    }
    // The size control lives in the lower bar's strip and goes with it. The list then reaches row
    // 300, the last one of the inner area.
    SetOptions([](CFileListOptions& o) { o.ShowFilelistBottomToolbar = 0; });
    Layout(400, 300);
    EXPECT_FALSE(lower->isVisible());
    EXPECT_FALSE(sizeCtrl->isVisible());
    EXPECT_EQ(list->geometry().bottom(), 300);
}

TEST_F(WrapperLayoutTest, CaptionStripSitsUnderTheUpperBarUnlessNoFilterIsChosen)
{
    browser.scope.SetTOCInUse(0);
    struct Case {
        int viewByRating;
        bool shown;
    };
    // Only -1 means that no filter is chosen. The case with 0 guards against treating the value as
    // a truth test, since 0 is a filter too and must show the strip.
    for (const Case c : {Case{-1, false}, Case{3, true}, Case{0, true}}) {
        SCOPED_TRACE(c.viewByRating);
        SetOptions([&](CFileListOptions& o) {
            o.ShowFilelistToolbar = 1;
            o.ViewByRating = c.viewByRating;
        });
        Layout(500, 400);
        const int underBar = upper->geometry().bottom() + 1;
        EXPECT_EQ(upper->geometry().top(), 1);
        EXPECT_EQ(caption->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(caption->geometry(), QRect(1, underBar, 500, 20));
            EXPECT_FALSE(caption->GetText().empty());
            // The strip is 20 pixels high and pushes the list down by that much; when it is hidden
            // the list moves up to the bar's lower edge.
            EXPECT_EQ(list->geometry().top(), underBar + 20);
        } else {
            EXPECT_EQ(list->geometry().top(), underBar);
        }
    }
    // Without the upper bar the list starts at the top, and the strip goes with the bar.
    wrapper->ShowUpperToolBar(FALSE);
    EXPECT_FALSE(upper->isVisible());
    EXPECT_EQ(list->geometry().top(), 1);
    // ViewByRating is still 0 from the last case, which is a chosen filter, so it is the missing
    // bar alone that hides the strip.
    EXPECT_FALSE(caption->isVisible());
    // The same switch by message, with 1 in wParam to show the bar again.
    SendMessageW(wrapper->GetSafeHwnd(), WM_WRAPPER_SHOW_UPPER_BAR, 1, 0);
    EXPECT_TRUE(upper->isVisible());
}

TEST_F(WrapperLayoutTest, FilmstripPreviewLeavesOneRowOfThumbnailsAndNeverDropsBelowForty)
{
    browser.scope.SetTOCInUse(0);
    SetOptions([](CFileListOptions& o) {
        o.ShowFilelistToolbar = 0;
        o.ShowFilelistBottomToolbar = 0;
        o.FilmstripMode = 1;
    });
    SIZE box{};
    list->GetThumbnailBoxSize(box);
    // The heights run from roomy to smaller than the preview's own minimum, so that both sides of
    // the max below are met.
    for (const int height : {600, 300, 120, 30}) {
        SCOPED_TRACE(height);
        Layout(500, height);
        // The list keeps the height of a thumbnail box plus 12, and 40 more, and the preview gets
        // the rest. With a box 112 high, for example, 600 would give 600 - 124 - 40 = 436, while
        // 120 would give -44 and so the minimum of 40.
        const int expected = std::max(40, height - (int(box.cy) + 12) - 40);
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(preview->geometry(), QRect(1, 1, 500, expected));
        EXPECT_EQ(list->geometry().top(), 1 + expected);
        // At height 30 the preview's 40 pixels already exceed the inner area. The list's height is
        // then held at 0 instead of becoming -10.
        EXPECT_EQ(list->geometry().height(), std::max(0, height - expected));
    }
    SetOptions([](CFileListOptions& o) { o.FilmstripMode = 0; });
    Layout(500, 300);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_EQ(list->geometry(), QRect(1, 1, 500, 300));
}

TEST_F(WrapperLayoutTest, SlidingPanesTakeTheirGripOrAWidthThatFitsAndKeepIt)
{
    ShowTheContentsPaneAlone(120);
    Layout(500, 300);
    EXPECT_FALSE(sliding->isVisible());
    // The contents pane's offset counts from the wrapper's outer edge, so it starts at 0, over the
    // border. The list counts from the inner edge and starts at 1 plus the pane's width.
    EXPECT_EQ(InWrapper(toc), QRect(0, 1, 120, 300));
    EXPECT_EQ(list->geometry().left(), 1 + 120);

    // Auto-hide: the grip only.
    toc->SetAutoHide(1);
    Layout(500, 300);
    EXPECT_EQ(InWrapper(toc).width(), 7);
    EXPECT_EQ(list->geometry().left(), 1 + 7);
    toc->SetAutoHide(0);

    // Docked and wider than the wrapper: right - 7 beside nothing; kept afterwards.
    toc->SetWidth(900);
    Layout(300, 300);
    // The inner right edge is 301, and 7 pixels stay free, so the 900 asked for becomes 294. That
    // value replaces the pane's width, which is why the wider layout that follows does not bring
    // 900 back.
    EXPECT_EQ(toc->GetWidth(), 301 - 7);
    Layout(500, 300);
    EXPECT_EQ(toc->GetWidth(), 301 - 7);

    // The selective-browsing pane first, then the contents pane beside it.
    browser.scope.SetKind(kScopeSelectiveBrowsing);
    sliding->SetWidth(1000);
    toc->SetWidth(100);
    Layout(400, 300);
    EXPECT_TRUE(sliding->isVisible());
    // Here two panes share the inner right edge of 401. The first one may take everything except
    // 14 pixels, twice the grip's 7, so 1000 is cut to 387.
    EXPECT_EQ(sliding->GetWidth(), 401 - 14);
    EXPECT_EQ(wrapper->GetSelectiveBrowsingWidth(), 401 - 14);
    // The contents pane's offset is the width the first pane has taken, again counted from the
    // wrapper's outer edge.
    EXPECT_EQ(toc->GetLeftOffset(), 401 - 14);
    EXPECT_EQ(toc->GetWidth(), 7); // max(7, 401 - 387 - 7)
    sliding->SetAutoHide(1);
    sliding->SetWidth(150);
    toc->SetWidth(100);
    Layout(400, 300);
    // With auto-hide on, the first pane takes up just its grip, however wide it is set. That
    // leaves enough room for the contents pane, so its 100 is not cut this time.
    EXPECT_EQ(InWrapper(sliding), QRect(1, 1, 7, 300));
    EXPECT_EQ(wrapper->GetSelectiveBrowsingWidth(), 7);
    EXPECT_EQ(InWrapper(toc).left(), 7);
    EXPECT_EQ(toc->GetWidth(), 100);

    // A wrapper not sized yet leaves the panes' widths alone.
    wrapper->resize(0, 0);
    wrapper->LayoutChildren(FALSE);
    EXPECT_EQ(toc->GetWidth(), 100);
    // GetWidth gives the width set for the pane, 150, and not the 7 pixels it takes up while it
    // hides.
    EXPECT_EQ(sliding->GetWidth(), 150);

    // Not in use: hidden.
    browser.scope.SetTOCInUse(0);
    browser.scope.SetKind(kScopeFolders);
    Layout(400, 300);
    EXPECT_FALSE(toc->isVisible());
    EXPECT_FALSE(sliding->isVisible());
    EXPECT_EQ(list->geometry().left(), 1);
    // The call reports failure for a contents pane that is not in use, instead of placing it.
    EXPECT_FALSE(wrapper->PlaceTOCPaneBeside(RECT{0, 0, 50, 100}));
}

TEST_F(WrapperLayoutTest, APanePinnedOrDraggedWiderLaysTheWrapperOutAtOnce)
{
    ShowTheContentsPaneAlone(120);
    toc->SetAutoHide(1);
    Layout(500, 300);
    EXPECT_EQ(list->geometry().left(), 1 + 7);

    // Leaving auto-hide gives the pane its width and moves the list beside it.
    toc->SetAutoHide(0);
    // No Layout call comes between the mode change and this check, so the pane itself must have
    // made the wrapper lay out again.
    EXPECT_EQ(InWrapper(toc).width(), 120);
    EXPECT_EQ(list->geometry().left(), 1 + 120);

    // A docked pane's grip dragged to a new width.
    toc->SetWidth(160);
    toc->FinishResize();
    EXPECT_EQ(InWrapper(toc).width(), 160);
    EXPECT_EQ(list->geometry().left(), 1 + 160);
}

TEST_F(WrapperLayoutTest, StandInScrollBarFollowsTheListsOwn)
{
    browser.scope.SetTOCInUse(0);
    SetOptions([](CFileListOptions& o) {
        o.ShowFilelistToolbar = 0;
        o.ShowFilelistBottomToolbar = 0;
        o.FilmstripMode = 0;
    });
    Layout(300, 200);
    EXPECT_FALSE(scrollBar->isVisible());
    // The mode is set on the controller as well as on the list, so that the two agree when the
    // rows are loaded.
    controller->viewMode = 2;
    list->SetViewMode(2);
    std::vector<FakeListItem> items;
    // Two hundred rows overflow the 300 by 200 area, so this view has to scroll sideways. The
    // names repeat after 26 rows, but the ids stay unique.
    for (int i = 0; i < 200; ++i)
        items.push_back(Item(u"item" + std::u16string(1, char16_t(u'a' + i % 26)), i + 1));
    controller->SetGroups({FakeListGroup{u"", std::move(items)}}, false);
    list->LoadRows(controller->Shapes(), false);
    QApplication::processEvents();
    // wParam carries whether the list has a horizontal bar: 1 here, and 0 further down after the
    // rows have shrunk to one.
    SendMessageW(wrapper->GetSafeHwnd(), WM_WRAPPER_SYNC_HSCROLL, 1, 0);
    ASSERT_TRUE(list->IsHorzScrollBarVisible());
    // The list still counts its bar as present while the widget itself is hidden. Code that asks
    // whether the list scrolls must therefore use IsHorzScrollBarVisible and not the widget's
    // visibility.
    EXPECT_FALSE(list->GetHorzScrollBar()->isVisible());
    EXPECT_TRUE(scrollBar->isVisible());
    const QRect listRect = list->geometry();
    EXPECT_EQ(scrollBar->geometry().bottom(), listRect.bottom());
    EXPECT_EQ(scrollBar->geometry().width(), listRect.width());
    EXPECT_EQ(scrollBar->maximum(), list->GetHorzScrollBar()->maximum());

    // A page to the right through our bar moves the list's.
    scrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The wait allows for a list that follows after a delay. The values are compared once it has
    // moved, so two bars that both stayed at 0 cannot pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->GetHorzScrollBar()->value() > 0; }, 2000));
    EXPECT_EQ(scrollBar->value(), list->GetHorzScrollBar()->value());

    // The list loses its bar: ours goes on the next synchronisation.
    controller->SetGroups({FakeListGroup{u"", {Item(u"one", 1)}}}, false);
    list->LoadRows(controller->Shapes(), false);
    QApplication::processEvents();
    SendMessageW(wrapper->GetSafeHwnd(), WM_WRAPPER_SYNC_HSCROLL, 0, 0);
    EXPECT_FALSE(list->IsHorzScrollBarVisible());
    EXPECT_FALSE(scrollBar->isVisible());
}

TEST_F(WrapperLayoutTest, ASchemeChangeRecoloursTheSizeControlAndReachesTheList)
{
    SetOptions([](CFileListOptions& o) {
        o.ShowFilelistToolbar = 1;
        o.ShowFilelistBottomToolbar = 1;
        o.FLStyle = 0;
        o.FilmstripMode = 0;
    });
    Layout(600, 500);
    // Checked before the scheme is touched: a failed ASSERT leaves the test at once and would skip
    // the restoring line at the end.
    ASSERT_TRUE(sizeCtrl->isVisible());
    const int before = GetColorScheme();
    // The run ends on 0 again, so going back to an earlier scheme is covered as well as going
    // forward.
    for (int scheme : {0, 1, 2, 0}) {
        SCOPED_TRACE(scheme);
        SetColorScheme(scheme);
        // The message goes to the wrapper alone. The size control and the list have to get the
        // change from it.
        SendMessageW(wrapper->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
        const COLORREF bar = lower->GetBarSchemeColor();
        const QImage shot = sizeCtrl->grab().toImage();
        // The control sits at the end of the lower bar, so its background, sampled in the middle
        // of its top row, must match the bar's colour or the strip would look broken in two.
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0), QColor(GetRValue(bar), GetGValue(bar), GetBValue(bar)));
        // The list sits in the wrapper: it hears the change from there.
        EXPECT_EQ(list->CGroupingListCtrl::GetBkColor(), GetSchemeColor(59));
    }
    SetColorScheme(before);
}

// The contents pane alone over a plain content window.
class TocPaneTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ClearTocValues();
        CAFLTOCPane::ResetAnimationForTest();
        frameWnd.Create({}, RECT{0, 0, 800, 600}, nullptr, 1);
        browser.SetFrameWindow(frameWnd.GetSafeHwnd());
        // The sink takes the list's place: its handle is what the panes get as their content
        // window, so it receives their scroll requests.
        sink.Create({}, RECT{0, 0, 1, 1}, &frameWnd, 3);
        frameWnd.show();
    }
    // Path and DPI are set before Create, so width and mode are settled when the pane is returned.
    // The pane is also a child of frameWnd, so the caller must let the pointer go before the
    // fixture ends; otherwise the frame window and the pointer would both delete it.
    std::unique_ptr<PanesTocPane> MakePane(int dpi)
    {
        auto pane = std::make_unique<PanesTocPane>(&browser, nullptr, sink.GetSafeHwnd());
        pane->SetRegistryPath(kPanesTestKey);
        pane->SetDpi(dpi, dpi);
        pane->setParent(&frameWnd);
        pane->Create({}, RECT{0, 0, 7, 400}, &frameWnd, CAFLTOCPane::kControlId);
        pane->show();
        return pane;
    }

    CWnd frameWnd;
    WrapperTestBrowser browser;
    // Members are destroyed in reverse order, so the sink, created inside frameWnd, is gone before
    // its parent. Declared the other way round, the parent would go first and try to delete a
    // child that is not on the heap.
    PanesMessageSink sink;
};

TEST_F(TocPaneTest, StoredWidthIsRaisedToTheGripAndTheDefaultFollowsTheDpi)
{
    struct Case {
        std::optional<DWORD> stored;
        int dpi;
        int width;
    };
    // A stored 3 is raised to the grip's 7. Without a stored value the default of 125 is scaled,
    // and 125 * 120 / 96 = 156.25 becomes 156. A stored 200 is taken as it is, even at 120 DPI.
    const Case cases[] = {{3, 96, 7}, {std::nullopt, 96, 125}, {std::nullopt, 120, 156}, {200, 120, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Each pane writes its width when it is destroyed at the end of its round. Without this
        // the second case would find the first one's 7 instead of no value.
        ClearTocValues();
        if (c.stored)
            PutTocValue(u"TOCPaneWidth", *c.stored);
        auto pane = MakePane(c.dpi);
        EXPECT_EQ(pane->GetWidth(), c.width);
        EXPECT_EQ(pane->IsAutoHide(), 0);
        // The caption strip is 75 design pixels high.
        pane->resize(150, 400);
        QApplication::processEvents();
        // At 120 DPI the height is 75 * 120 / 96 = 93.75, rounded to 94.
        EXPECT_EQ(pane->GetInfoPane()->height(), c.dpi == 120 ? 94 : 75);
        // The grip keeps its 7 pixels at both DPI values, so the contents get 150 - 7 = 143 in
        // width and the height left under the caption strip.
        EXPECT_EQ(pane->GetTOCWnd()->geometry(), QRect(0, pane->GetInfoPane()->height(), 143, 400 - pane->GetInfoPane()->height()));
        EXPECT_EQ(pane->GetGripRect().left, 143);
    }
}

TEST_F(TocPaneTest, AutoHideOpensInStepsAndClosesOnlyAfterThePointerLeaves)
{
    PutTocValue(u"TOCPaneWidth", 130);
    PutTocValue(u"TOCPaneAutoHide", 1);
    auto pane = MakePane(96);
    ASSERT_EQ(pane->IsAutoHide(), 1);
    // Starts the pane closed, at the width of its grip, which is where the first opening step
    // counts from.
    pane->setGeometry(0, 0, 7, 400);

    // The hover timer fires while the pointer is elsewhere: nothing happens.
    pane->OnTimer(CBasePane::kHoverTimer);
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kExpandTimer));

    pane->pointerInside = true;
    pane->OnTimer(CBasePane::kHoverTimer);
    EXPECT_TRUE(CAFLTOCPane::IsAnimationRunning());
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kExpandTimer));
    std::vector<int> widths;
    // The limit of 10 ends the loop even if the timer is never stopped, so a fault shows up as a
    // wrong list of widths and not as a hanging test.
    while (pane->IsTimerRunning(CBasePane::kExpandTimer) && widths.size() < 10) {
        pane->OnTimer(CBasePane::kExpandTimer);
        widths.push_back(pane->width());
    }
    // Each tick adds 50: 7, then 57 and 107, and the next step would reach 157 but is held at the
    // set width of 130. The fourth tick changes nothing and is the one that stops the timer.
    EXPECT_EQ(widths, (std::vector<int>{57, 107, 130, 130}));
    EXPECT_FALSE(CAFLTOCPane::IsAnimationRunning());
    // Once open, the pane goes over to the wait timer, whose ticks decide when it may close.
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kWaitTimer));

    // Still inside, or dragged: it stays open.
    pane->OnTimer(CBasePane::kWaitTimer);
    pane->pointerInside = false;
    pane->StartDrag();
    // The pointer has left by now, so the drag alone has to keep the pane open.
    pane->OnTimer(CBasePane::kWaitTimer);
    EXPECT_FALSE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    EXPECT_EQ(pane->width(), 130);
    pane->EndDrag();

    // Neither pointer nor drag holds the pane any more, so this same tick now starts the closing.
    pane->OnTimer(CBasePane::kWaitTimer);
    EXPECT_TRUE(pane->IsTimerRunning(CBasePane::kCollapseTimer));
    widths.clear();
    while (pane->IsTimerRunning(CBasePane::kCollapseTimer) && widths.size() < 10) {
        pane->OnTimer(CBasePane::kCollapseTimer);
        widths.push_back(pane->width());
    }
    // The way back takes the same steps of 50: 130, 80, 30, and then 7 because the grip is the
    // lower bound. Again one extra tick at the final width stops the timer.
    EXPECT_EQ(widths, (std::vector<int>{80, 30, 7, 7}));
    EXPECT_EQ(pane->IsCollapsed(), 1);
    EXPECT_FALSE(CAFLTOCPane::IsAnimationRunning());
}

TEST_F(TocPaneTest, CloseWritesWidthAndModeAndTheNextPaneStartsWithThem)
{
    {
        // The inner block ends the pane's life before the values are read, since it is the closing
        // that writes them.
        auto pane = MakePane(96);
        pane->SetWidth(180);
        pane->SetAutoHide(1);
    }
    // The stored width is the one that was set, 180, and not the 7 pixels the window was created
    // with. Storing the window's width would lose the user's setting whenever a hidden pane is
    // closed.
    EXPECT_EQ(GetTocValue(u"TOCPaneWidth"), std::optional<DWORD>(180));
    EXPECT_EQ(GetTocValue(u"TOCPaneAutoHide"), std::optional<DWORD>(1));
    auto next = MakePane(96);
    EXPECT_EQ(next->GetWidth(), 180);
    EXPECT_EQ(next->IsAutoHide(), 1);
}

TEST_F(TocPaneTest, ChoosingAGroupAsksTheListToScrollItsHeaderToTheTop)
{
    auto pane = MakePane(96);
    CTOCListBox* contents = pane->GetTOCList();
    ASSERT_NE(contents, nullptr);
    // The first number of each tag is what the list gets in wParam when the entry is chosen. The
    // second differs from it in every entry, so sending the wrong one would show.
    contents->AddItem(TOCItem_Tag{0, 3}, QStringLiteral("First"));
    contents->AddItem(TOCItem_Tag{4, 2}, QStringLiteral("Second"));
    contents->AddItem(TOCItem_Tag{7, 9}, QStringLiteral("Third"));
    // The third entry is chosen before the second, so the expected 7 and then 4 prove that the
    // request follows the chosen row and not the order of adding.
    contents->setCurrentRow(2);
    contents->setCurrentRow(1);
    QApplication::processEvents();
    EXPECT_EQ(sink.scrolledTo, (std::vector<int>{7, 4}));
}

// The filmstrip preview pane inside a plain parent.
class FilmstripPreviewTest : public BrowserUiTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LIST_LANGUAGE_BUNDLE));
        parentWnd.Create({}, RECT{0, 0, 400, 300}, nullptr, 1);
        parentWnd.show();
        pane = new CViewPane2(&browser);
        ASSERT_TRUE(pane->Create(&parentWnd));
    }
    // The pane was created inside parentWnd, a member that outlives TearDown, so it is deleted
    // here before its parent goes.
    void TearDown() override { delete pane; }

    CWnd parentWnd;
    WrapperTestBrowser browser;
    CViewPane2* pane = nullptr;
};

TEST_F(FilmstripPreviewTest, NothingIsMadeUntilTheFirstShowingAndTheBarFollowsThePane)
{
    EXPECT_FALSE(pane->isVisible());
    EXPECT_EQ(pane->GetDlgCtrlID(), CViewPane2::kControlId);
    pane->setGeometry(0, 0, 300, 200);
    // Sizing and hiding a pane that has not been shown must not build its contents. The events are
    // pumped so that a late handler would be caught too.
    pane->hide();
    QApplication::processEvents();
    EXPECT_FALSE(pane->IsInitialised());
    EXPECT_EQ(pane->GetPreviewCtrl(), nullptr);
    EXPECT_EQ(pane->GetPreviewWnd(), nullptr);
    EXPECT_FALSE(pane->IsToolBarCreated());
    EXPECT_EQ(pane->GetStripHeight(), 0);

    pane->show();
    QApplication::processEvents();
    ASSERT_TRUE(pane->IsInitialised());
    ASSERT_NE(pane->GetPreviewCtrl(), nullptr);
    ASSERT_NE(pane->GetPreviewWnd(), nullptr);
    EXPECT_EQ(pane->GetPreviewWnd()->objectName(), QStringLiteral("PreviewCtrl2"));
    const int strip = pane->GetStripHeight();
    // The strip is the bar's preferred height plus 3 pixels, and the preview gets what is left of
    // the pane's 200.
    EXPECT_EQ(strip, pane->GetToolBar().sizeHint().height() + 3);
    EXPECT_EQ(pane->GetPreviewWnd()->geometry(), QRect(0, 0, 300, 200 - strip));
    const QRect bar = pane->GetToolBar().geometry();
    EXPECT_EQ(bar.top(), 200 - strip);
    EXPECT_EQ(bar.height(), strip);
    // The bar keeps its own width and is centred in the strip, with the division rounding down.
    EXPECT_EQ(bar.left(), (300 - bar.width()) / 2);
    EXPECT_TRUE(pane->GetToolBar().isVisible());

    pane->hide();
    // isHidden tells the bar's own state. isVisible would also be false just because the pane
    // around it is hidden, and would prove nothing about the bar.
    EXPECT_TRUE(pane->GetToolBar().isHidden());
    pane->show();
    EXPECT_FALSE(pane->GetToolBar().isHidden());

    // The fixed preview settings.
    EXPECT_EQ(pane->GetPreviewDelay(), 0);
    EXPECT_EQ(pane->GetPreviewMode(), 4);
    EXPECT_TRUE(pane->ShowPlaceHolder());
}

TEST_F(FilmstripPreviewTest, ContextMenuIsThePreviewMenuWithoutTheInformationItems)
{
    struct Case {
        int mode;
        int checked;
    };
    // Mode 0 checks 2121 and mode 3 checks 2124, while mode 4 belongs to the first entry, 2120.
    // Values outside the known modes, here 7 and -1, leave the menu without a check mark.
    for (const Case c : {Case{0, 2121}, Case{3, 2124}, Case{4, 2120}, Case{7, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.mode);
        std::unique_ptr<QMenu> menu = CViewPane2::BuildContextMenu(c.mode);
        ASSERT_NE(menu, nullptr);
        std::vector<int> commands;
        int checked = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            commands.push_back(orquil::ui::GetActionCommand(action));
            if (action->isChecked())
                checked = checked ? -1 : orquil::ui::GetActionCommand(action);
        }
        EXPECT_EQ(commands, (std::vector<int>{2120, 2121, 2122, 2123, 2124}));
        EXPECT_EQ(checked, c.checked);
    }
}

/// A frame that runs and records the commands it is given; its update pass disables one command
/// and checks another.
class CommandRecordingFrame : public WrapperTestBrowser, public CCmdTarget {
public:
    CommandRecordingFrame(std::initializer_list<UINT> commands, UINT disabled, UINT checked)
    {
        // The handler copies the command number because it runs long after the loop has ended. It
        // also keeps this frame's address, so the frame must outlive the bars that run its
        // commands.
        for (const UINT command : commands)
            OnCommand(command, [this, command] { ran.push_back(static_cast<int>(command)); });
        // The disabled command has a handler for running too, so a button that is greyed out
        // cannot be explained by a missing handler.
        OnUpdateCommandUI(disabled, [](CCmdUI* state) { state->Enable(FALSE); });
        OnUpdateCommandUI(checked, [](CCmdUI* state) { state->SetRadio(TRUE); });
    }
    std::vector<int> ran;
};

TEST_F(FilmstripPreviewTest, TheToolBarHoldsTheFramesButtonsAndTheFrameRunsThem)
{
    CommandRecordingFrame frame({1993, 1992, 2156, 2155}, 1993, 1992);
    // The fixture's pane belongs to the plain browser, so this test makes another one over the
    // recording frame.
    auto* own = new CViewPane2(&frame);
    ASSERT_TRUE(own->Create(&parentWnd));
    own->setGeometry(0, 0, 300, 200);
    own->show();
    QApplication::processEvents();
    COrquilToolBar& bar = own->GetToolBar();
    std::vector<int> buttons;
    for (QAction* action : bar.actions())
        if (!action->isSeparator())
            buttons.push_back(orquil::ui::GetActionCommand(action));
    EXPECT_EQ(buttons, (std::vector<int>{1993, 1992, 2156, 2155}));
    // Each button has a picture and reads its command's label, so the strip is not an empty bar.
    for (QAction* action : bar.actions()) {
        EXPECT_FALSE(action->text().isEmpty()) << orquil::ui::GetActionCommand(action);
        EXPECT_FALSE(action->icon().isNull()) << orquil::ui::GetActionCommand(action);
    }
    EXPECT_GT(bar.sizeHint().width(), 40);

    // The frame's handlers update the bar when the shown entry changes, not at its idle step;
    // a chosen button runs the frame's command.
    bar.FindButton(1993)->setEnabled(true);
    orquil::widgets::UpdateAttachedBars(&frame);
    EXPECT_TRUE(bar.FindButton(1993)->isEnabled());
    own->SetShownEntry(DirEntryRefCountPtr(), true);
    EXPECT_FALSE(bar.FindButton(1993)->isEnabled());
    EXPECT_TRUE(bar.FindButton(2155)->isEnabled());
    bar.FindButton(2155)->trigger();
    bar.FindButton(1992)->trigger();
    EXPECT_EQ(frame.ran, (std::vector<int>{2155, 1992}));
    // The frame is local to this test while parentWnd lives on. The pane is deleted here, because
    // otherwise its parent would delete it after the frame it points to is gone.
    delete own;
}

class FileListBarButtonsController final : public CFileListController {
public:
    using CFileListController::CFileListController;
    // The fetcher is stopped before the base destructor starts, while the controller is still a
    // complete object.
    ~FileListBarButtonsController() override { StopFetcher(2000); }
};

TEST_F(FilmstripPreviewTest, TheFileListBarsHoldLabelledButtonsThatTheFrameRuns)
{
    // The declaration order matters: the controller is destroyed first, then the frame it points
    // to, then the window whose handle the frame holds.
    CWnd frameWnd;
    frameWnd.Create({}, RECT{0, 0, 900, 700}, nullptr, 1);
    // "Details" disabled, "Thumbnails" checked.
    CommandRecordingFrame frame({2009, 2010, 2011, 2012, 2013, 2014, 2015, 2144, 2528, 2016}, 2012, 2009);
    frame.SetFrameWindow(frameWnd.GetSafeHwnd());
    FileListBarButtonsController controller(&frame);
    ASSERT_TRUE(controller.CreatePanes(&frame.scope));
    // Collects the command numbers from left to right without the separators, so the comparison
    // covers the order of the buttons as well as the choice.
    const auto commandsOf = [](const COrquilToolBar* bar) {
        std::vector<int> commands;
        for (QAction* action : bar->actions())
            if (!action->isSeparator())
                commands.push_back(orquil::ui::GetActionCommand(action));
        return commands;
    };
    const struct {
        const char* bar;
        COrquilToolBar* toolBar;
        std::vector<int> commands;
    } bars[] = {
        {"upper", controller.GetToolBar(), {2009, 2015, 2013, 2010, 2011, 2012, 2014, 2016}},
        {"lower", controller.GetBottomToolBar(), {2144, 2528}},
    };
    for (const auto& b : bars) {
        SCOPED_TRACE(b.bar);
        ASSERT_NE(b.toolBar, nullptr);
        EXPECT_EQ(commandsOf(b.toolBar), b.commands);
        // Without pictures of their own the buttons show their labels: the bar is never a blank strip.
        for (QAction* action : b.toolBar->actions()) {
            EXPECT_FALSE(action->text().isEmpty()) << orquil::ui::GetActionCommand(action);
            auto* button = qobject_cast<QToolButton*>(b.toolBar->widgetForAction(action));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextOnly) << orquil::ui::GetActionCommand(action);
        }
    }

    // The frame's handlers update the view buttons once the panes are made and at every
    // selection or view change, not at the frame's idle step; a chosen button runs the frame's
    // command only when its handler enables it.
    controller.GetWrapperWnd()->show();
    frameWnd.show();
    QApplication::processEvents();
    // Nothing has been selected or changed yet, so these states come from the update made along
    // with the panes.
    EXPECT_FALSE(controller.GetToolBar()->FindButton(2012)->isEnabled());
    EXPECT_TRUE(controller.GetToolBar()->FindButton(2009)->isChecked());
    // Both triggers go through the same steps: enable the button by hand, let the idle step pass
    // without effect, then make the change and expect the button to be grey again.
    for (const auto& change : std::vector<std::function<void()>>{[&] { controller.OnSelectionChanged(); },
                                                                [&] { controller.SetViewStyle(0); }}) {
        controller.GetToolBar()->FindButton(2012)->setEnabled(true);
        orquil::widgets::UpdateAttachedBars(&frame);
        EXPECT_TRUE(controller.GetToolBar()->FindButton(2012)->isEnabled()) << "updated at the frame's idle step";
        change();
        EXPECT_FALSE(controller.GetToolBar()->FindButton(2012)->isEnabled());
    }
    controller.GetToolBar()->FindButton(2014)->trigger();
    controller.GetBottomToolBar()->FindButton(2144)->trigger();
    controller.GetToolBar()->FindButton(2012)->trigger();
    // Command 2012 was triggered as well but is absent: a disabled QAction ignores trigger(), so
    // the frame's handler was not run.
    EXPECT_EQ(frame.ran, (std::vector<int>{2014, 2144}));
}

} // namespace
} // namespace orquil::test

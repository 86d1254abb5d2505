/*
 * Drives a CLayerView through its mouse, scroll and option calls and checks the scroll positions,
 * limits, masks and pixels that result. The handlers are called directly, while results that
 * travel as posted messages need the event loop, which PumpUntil or processEvents runs. Most
 * expected numbers follow from one rule: a position is the zoomed picture point at the view's left
 * or top edge, and it turns negative when a smaller picture is centred. The selection mode flag
 * and the display device provider are shared by the whole process, so a test that changes one puts
 * it back at its end. The flag has to be set before SetImage for the picture to get a mask.
 */
#include "edit/canvas/CLayerView.h"

#include "CanvasTestSupport.h"
#include "core/DisplayDevices.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/TestClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using canvas_test::MakeFilled;
using canvas_test::MaskAt;
using canvas_test::SelectedCount;

namespace {

// The condition is tested before any event is processed, so one that already holds returns at
// once. Otherwise events run in slices of at most 10 ms until it holds, and false after 20 seconds
// turns a hang into a failed assertion.
bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer limit; // ends only a hung test
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 20000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A view with a handle and a client area of exactly the given size (no scroll bars).
std::unique_ptr<CLayerView> MakeView(int width, int height, bool bars = false)
{
    auto view = std::make_unique<CLayerView>();
    view->SetShowScrollBars(bars ? TRUE : FALSE);
    view->Create(u"", RECT{0, 0, width, height}, nullptr, 0);
    return view;
}

// A window that passes each message to a replaceable handler and answers 0 while there is none.
// The base class is not called, so a test sees the raw message and decides the result alone.
struct Receiver : CWindowBase {
    std::function<LRESULT(UINT, WPARAM, LPARAM)> handler;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        return handler ? handler(message, wParam, lParam) : 0;
    }
};

// Goes through the middle point first, so the view sees two moves as in a real drag. The left
// button flag is set while the button is down and gone on release, but the modifiers last until
// the end, so Shift or Ctrl still counts when the mask is combined.
void Drag(CLayerView& view, UINT modifiers, POINT from, POINT to)
{
    view.OnLButtonDown(MK_LBUTTON | modifiers, from);
    view.OnMouseMove(MK_LBUTTON | modifiers, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
    view.OnMouseMove(MK_LBUTTON | modifiers, to);
    view.OnLButtonUp(modifiers, to);
}

} // namespace

class LayerViewCanvas : public ::testing::Test {
protected:
    void SetUp() override { canvas_test::Factory(); }
};

TEST_F(LayerViewCanvas, ASmallPictureIsCentredAndCannotScroll)
{
    auto view = MakeView(1000, 800);
    view->SetImage(MakeFilled(400, 300, RGB(200, 10, 10)), TRUE, FALSE);
    view->CenterOnImage();
    POINT minimum{}, maximum{};
    view->GetScrollLimits(&minimum, &maximum);
    // Centring gives (400 - 1000) / 2 = -300 across and (300 - 800) / 2 = -250 down. Equal minimum
    // and maximum leave no room to scroll, which is why the ScrollBy below changes nothing.
    EXPECT_EQ(minimum.x, -300);
    EXPECT_EQ(maximum.x, -300);
    EXPECT_EQ(minimum.y, -250);
    EXPECT_EQ(maximum.y, -250);
    EXPECT_FALSE(view->IsImageLargerThanView());
    EXPECT_EQ(view->ImageToView(POINT{0, 0}).x, 300);
    EXPECT_EQ(view->ImageToView(POINT{0, 0}).y, 250);
    view->ScrollBy(50, 50);
    EXPECT_EQ(view->GetScrollPosition().x, -300);
    EXPECT_EQ(view->GetScrollPosition().y, -250);

    view->PaintInto(view->GetClientRect());
    const QImage& shown = view->GetBackBuffer();
    // The picture covers columns 300 to 699 and rows 250 to 549. The four samples are its first
    // and last pixel and the neighbour just outside each, so an error of one pixel shows.
    EXPECT_EQ(shown.pixelColor(300, 250), QColor(200, 10, 10));
    EXPECT_EQ(shown.pixelColor(699, 549), QColor(200, 10, 10));
    EXPECT_EQ(shown.pixelColor(299, 250), QColor(0, 0, 0)) << "the background colour around it";
    EXPECT_EQ(shown.pixelColor(700, 549), QColor(0, 0, 0));
}

TEST_F(LayerViewCanvas, ZoomScrollLimitsAndCentring)
{
    auto view = MakeView(500, 500);
    view->SetImage(MakeFilled(400, 300, RGB(1, 2, 3)), FALSE, FALSE);
    view->SetZoom(2, 1);
    POINT minimum{}, maximum{};
    view->GetScrollLimits(&minimum, &maximum);
    // At 2:1 the picture measures 800 × 600, which leaves 800 - 500 = 300 to scroll across and 600
    // - 500 = 100 down.
    EXPECT_EQ(minimum.x, 0);
    EXPECT_EQ(maximum.x, 300);
    EXPECT_EQ(minimum.y, 0);
    EXPECT_EQ(maximum.y, 100);
    EXPECT_TRUE(view->IsImageLargerThanView());
    const POINT centre{200, 150};
    view->CenterOn(&centre, FALSE);
    // The centre (200, 150) becomes (400, 300) after the zoom, and half the view, 250, is taken
    // off each: (150, 50).
    EXPECT_EQ(view->GetScrollPosition().x, 150);
    EXPECT_EQ(view->GetScrollPosition().y, 50);
    EXPECT_DOUBLE_EQ(view->GetZoomFactor(), 2.0);

    // Conversions truncate; towards the image they undo the zoom and the scroll.
    EXPECT_EQ(view->ViewToImage(POINT{0, 0}).x, 75);
    // (1 + 150) / 2 is 75.5 and truncates to 75, so both view pixels that show one picture pixel
    // at 2:1 map back to it.
    EXPECT_EQ(view->ViewToImage(POINT{1, 1}).x, 75);
    EXPECT_EQ(view->ImageToView(POINT{75, 25}).x, 0);
    RECT visible{-1, -1, -1, -1};
    view->GetVisibleImageRect(&visible);
    // The far edges are (500 + 150) / 2 = 325 and (500 + 50) / 2 = 275, and like any RECT edge
    // they are exclusive.
    EXPECT_EQ(visible, (RECT{75, 25, 325, 275}));

    // Clamped into the limits, whatever is asked.
    const POINT far{100000, -100000};
    view->CenterOn(&far, FALSE);
    EXPECT_EQ(view->GetScrollPosition().x, 300);
    EXPECT_EQ(view->GetScrollPosition().y, 0);

    // Back to 1:1 keeps the point at the middle of the view.
    view->CenterOn(&centre, FALSE);
    view->SetZoom(1, 2);
    EXPECT_EQ(view->GetScrollPosition().x, -150); // 200 × 150 picture centred in 500 × 500
    EXPECT_EQ(view->GetScrollPosition().y, -175);
}

TEST_F(LayerViewCanvas, ANewPictureKeepsTheRelativeCentreOnlyWhenBothSidesChange)
{
    auto view = MakeView(200, 200);
    view->SetImage(MakeFilled(400, 400, 0), FALSE, FALSE);
    const POINT p{100, 300};
    view->CenterOn(&p, FALSE);
    // The view is 200 wide and high, so centring on (100, 300) puts the corner at (0, 200).
    ASSERT_EQ(view->GetScrollPosition().x, 0);
    ASSERT_EQ(view->GetScrollPosition().y, 200);
    view->SetImage(MakeFilled(400, 800, 0), FALSE, FALSE); // one side: the position stays
    EXPECT_EQ(view->GetScrollPosition().y, 200);
    view->SetImage(MakeFilled(800, 1600, 0), FALSE, FALSE); // both: same relative place
    // The old centre (100, 300) in 400 × 800 lies at a quarter of the width and three eighths of
    // the height. In 800 × 1600 that is (200, 600), and less half the view it gives (100, 500).
    EXPECT_EQ(view->GetScrollPosition().x, 100);
    EXPECT_EQ(view->GetScrollPosition().y, 500);
    // The posted 0x80C0 recomputes the limits once the caller is done.
    ASSERT_TRUE(PumpUntil([&] {
        POINT minimum{}, maximum{};
        view->GetScrollLimits(&minimum, &maximum);
        return maximum.x == 600;
    }));
    // An empty pointer takes the picture away. The new limits are again posted, not immediate, and
    // come to (0 - 200) / 2 = -100.
    view->SetImage(CDIBPtr(), FALSE, FALSE);
    ASSERT_TRUE(PumpUntil([&] {
        POINT minimum{}, maximum{};
        view->GetScrollLimits(&minimum, &maximum);
        return maximum.x == -100;
    })) << "without a picture the limits centre a 0 × 0 one";
    // Without a picture the call leaves its output alone, so a caller must fill in the rectangle
    // beforehand or not rely on it.
    RECT untouched{1, 2, 3, 4};
    view->GetVisibleImageRect(&untouched);
    EXPECT_EQ(untouched, (RECT{1, 2, 3, 4}));
}

TEST_F(LayerViewCanvas, ScrollBarCodesMoveByTheirSteps)
{
    // The range is 800 - 250 = 550 across and 600 - 250 = 350 down. A line is 25 and a page 250,
    // so page left reaches -150 and is clamped to 0. The thumb codes take pos as the new position,
    // and the others ignore it. End scroll and an unknown code leave the position at 100.
    struct Case {
        const char* name;
        bool vertical;
        UINT code;
        UINT pos;
        int expected;
    } cases[] = {
        // A 250 × 250 client over an 800 × 600 zoomed picture, starting at (100, 100).
        {"line right", false, SB_LINERIGHT, 0, 125},
        {"line left", false, SB_LINELEFT, 0, 75},
        {"page right", false, SB_PAGERIGHT, 0, 350},
        {"page left", false, SB_PAGELEFT, 0, 0},
        {"thumb track", false, SB_THUMBTRACK, 420, 420},
        {"thumb position", false, SB_THUMBPOSITION, 10, 10},
        {"left", false, SB_LEFT, 0, 0},
        {"right", false, SB_RIGHT, 0, 550},
        {"end scroll", false, SB_ENDSCROLL, 0, 100},
        {"unknown", false, 9, 0, 100},
        {"line down", true, SB_LINEDOWN, 0, 125},
        {"page down", true, SB_PAGEDOWN, 0, 350},
        {"bottom", true, SB_BOTTOM, 0, 350},
        {"thumb past the end", true, SB_THUMBTRACK, 5000, 350},
    };
    for (const Case& c : cases) {
        auto view = MakeView(250, 250);
        view->SetImage(MakeFilled(400, 300, 0), FALSE, FALSE);
        view->SetZoom(2, 1);
        // A null centre puts the view at the start of the range here, so the ScrollBy that follows
        // lands on exactly (100, 100). The two assertions make sure of that before the code under
        // test runs.
        view->CenterOn(nullptr, FALSE);
        view->ScrollBy(100, 100);
        ASSERT_EQ(view->GetScrollPosition().x, 100);
        ASSERT_EQ(view->GetScrollPosition().y, 100);
        if (c.vertical)
            view->OnVScroll(c.code, c.pos);
        else
            view->OnHScroll(c.code, c.pos);
        EXPECT_EQ(c.vertical ? view->GetScrollPosition().y : view->GetScrollPosition().x, c.expected) << c.name;
    }
    // The line step is a tenth of the client, at least one pixel.
    for (auto [height, step] : {std::pair{25, 2}, std::pair{5, 1}}) {
        // A height of 25 gives 25 / 10 = 2. A height of 5 gives 0, which is raised to 1, as
        // otherwise the arrows of a very low view would do nothing.
        auto view = MakeView(100, height);
        view->SetImage(MakeFilled(100, 400, 0), FALSE, FALSE);
        view->CenterOn(nullptr, FALSE);
        view->OnVScroll(SB_LINEDOWN, 0);
        EXPECT_EQ(view->GetScrollPosition().y, step) << height;
    }
}

TEST_F(LayerViewCanvas, ScrollBarsShowWhileThePictureIsLarger)
{
    auto view = MakeView(300, 300, true);
    view->SetImage(MakeFilled(200, 200, 0), FALSE, FALSE);
    view->CenterOnImage();
    EXPECT_EQ(view->GetClientRect(), (RECT{0, 0, 300, 300}));
    // At 3:1 the picture is 600 × 600 and exceeds the view both ways, so both bars appear. Their
    // thickness depends on the platform style, so the checks compare with the measured client area
    // instead of a fixed number.
    view->SetZoom(3, 1);
    const RECT client = view->GetClientRect();
    EXPECT_LT(client.right, 300) << "a vertical bar takes its width";
    EXPECT_LT(client.bottom, 300);
    POINT minimum{}, maximum{};
    view->GetScrollLimits(&minimum, &maximum);
    EXPECT_EQ(maximum.x, 600 - client.right) << "the limits follow the smaller client area";
    view->SetZoom(1, 1);
    EXPECT_EQ(view->GetClientRect(), (RECT{0, 0, 300, 300}));
}

TEST_F(LayerViewCanvas, FrameHandlesAndScrollNotifications)
{
    auto view = MakeView(200, 200);
    view->SetImage(MakeFilled(200, 200, 0), FALSE, FALSE);
    view->CenterOnImage();
    const RECT frame{20, 20, 100, 60};
    view->SetFrameRect(&frame, TRUE);
    // The handles are numbered by rows: 1 to 3 along the top, 4 and 5 at the sides, 6 to 8 along
    // the bottom. A hit may be 3 pixels off, so (103, 63) still finds the corner at (100, 60),
    // while (104, 64) and the middle of the frame give 0.
    struct Case {
        POINT p;
        int handle;
    } cases[] = {{{20, 20}, 1}, {{60, 20}, 2}, {{100, 20}, 3}, {{20, 40}, 4}, {{100, 40}, 5},
                 {{20, 60}, 6}, {{60, 60}, 7}, {{103, 63}, 8}, {{60, 40}, 0}, {{104, 64}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(view->HitTestFrameHandle(c.p), c.handle) << c.p.x << "," << c.p.y;
    // A frame so small that its squares overlap: the lower number wins.
    const RECT tiny{50, 50, 54, 54};
    view->SetFrameRect(&tiny, TRUE);
    // The point is 2 pixels from each corner in both directions, so it lies within reach of every
    // handle.
    EXPECT_EQ(view->HitTestFrameHandle(POINT{52, 52}), 1);

    Receiver receiver;
    int scrolled = 0;
    LPARAM axis = -1;
    receiver.handler = [&](UINT message, WPARAM, LPARAM lParam) -> LRESULT {
        if (message == WM_LAYERVIEW_SCROLLED) {
            ++scrolled;
            axis = lParam;
        }
        return 0;
    };
    view->SetNotifyWindow(receiver.CreateHandle(), TRUE);
    // The picture fills the view exactly and cannot scroll, yet the notification is still sent.
    // Its lParam names the axis, 1 for vertical; axis starts at -1, so the 1 can only come from
    // the message.
    view->OnVScroll(SB_LINEDOWN, 0);
    ASSERT_TRUE(PumpUntil([&] { return scrolled == 1; }));
    EXPECT_EQ(axis, 1);
}

TEST_F(LayerViewCanvas, SelectionDragsBuildAndCombineTheMask)
{
    CLayerView::SetSelectionModeFlag(TRUE);
    auto view = MakeView(100, 100);
    view->SetImage(MakeFilled(100, 100, RGB(50, 50, 50)), FALSE, TRUE);
    view->CenterOnImage();
    ASSERT_NE(view->GetSelectionMask(), nullptr) << "Edit mode gives every picture a mask";
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    // Mode 3 drags a rectangle, mode 8 an ellipse and mode 4 a freehand outline, as the checks
    // below show.
    options.mouseMode = 3;
    options.animateOutline = 1;
    view->SetDisplayOptions(&options);

    // Notify off: the view installs the finished mask itself (nothing leaks).
    Drag(*view, 0, POINT{10, 10}, POINT{20, 20});
    // The end point is exclusive: a drag from (10, 10) to (20, 20) selects 10 × 10 = 100 pixels.
    // Shift adds another 100 that do not overlap, and the Ctrl drag removes 5 × 10 = 50, leaving
    // 150.
    EXPECT_EQ(SelectedCount(*view->GetSelectionMask()), 100);
    Drag(*view, MK_SHIFT, POINT{30, 30}, POINT{40, 40});
    EXPECT_EQ(SelectedCount(*view->GetSelectionMask()), 200) << "Shift adds";
    Drag(*view, MK_CONTROL, POINT{10, 10}, POINT{15, 20});
    EXPECT_EQ(SelectedCount(*view->GetSelectionMask()), 150) << "Ctrl subtracts";
    Drag(*view, 0, POINT{50, 50}, POINT{52, 51});
    EXPECT_EQ(SelectedCount(*view->GetSelectionMask()), 2) << "a plain drag replaces, however short";

    options.mouseMode = 8;
    view->SetDisplayOptions(&options);
    Drag(*view, 0, POINT{10, 10}, POINT{50, 50});
    // The mask is fetched again after each drag, because a finished drag installs a new one. Its
    // centre is fully selected, while (11, 11) lies inside the dragged rectangle but outside the
    // ellipse.
    const SelectionMask* ellipse = view->GetSelectionMask();
    EXPECT_EQ(MaskAt(ellipse->mask, 30, 30), 255);
    EXPECT_EQ(MaskAt(ellipse->mask, 11, 11), 0);

    options.mouseMode = 4;
    view->SetDisplayOptions(&options);
    view->OnLButtonDown(MK_LBUTTON, POINT{10, 10});
    for (POINT p : {POINT{10, 10}, POINT{60, 10}, POINT{60, 60}, POINT{10, 60}})
        view->OnMouseMove(MK_LBUTTON, p);
    // The last point is not the first one, so the outline has to be closed from (10, 60) back to
    // (10, 10) for (35, 35) to count as inside.
    view->OnLButtonUp(0, POINT{10, 60});
    EXPECT_EQ(MaskAt(view->GetSelectionMask()->mask, 35, 35), 255);
    EXPECT_EQ(MaskAt(view->GetSelectionMask()->mask, 70, 35), 0);

    // Offset mode moves the mask by what the drag left in the move offset (0 here: unchanged).
    const int before = SelectedCount(*view->GetSelectionMask());
    options.mouseMode = 6;
    view->SetDisplayOptions(&options);
    Drag(*view, 0, POINT{5, 5}, POINT{9, 9});
    EXPECT_EQ(SelectedCount(*view->GetSelectionMask()), before);
    CLayerView::SetSelectionModeFlag(FALSE);
}

TEST_F(LayerViewCanvas, AFinishedDragIsHandedOverAndAnUndeliveredMaskIsFreed)
{
    CLayerView::SetSelectionModeFlag(TRUE);
    auto view = MakeView(100, 100);
    view->SetImage(MakeFilled(100, 100, 0), FALSE, TRUE);
    view->CenterOnImage();
    // Kept to show later that a drag with notification on leaves the view's own mask both in place
    // and empty.
    SelectionMask* installed = view->GetSelectionMask();
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    options.mouseMode = 3;
    view->SetDisplayOptions(&options);

    auto receiver = std::make_unique<Receiver>();
    std::unique_ptr<SelectionMask> received;
    WPARAM mode = 0;
    receiver->handler = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_LAYERVIEW_SELECTION_DONE) {
            mode = wParam;
            // The message carries ownership of the mask in lParam. Taking it into a unique_ptr
            // makes the receiver responsible for freeing it.
            received = orquil::window::TakeOwnedPayload<SelectionMask>(lParam);
        }
        return 0;
    };
    view->SetNotifyWindow(receiver->CreateHandle(), TRUE);
    Drag(*view, 0, POINT{10, 10}, POINT{30, 20});
    ASSERT_TRUE(PumpUntil([&] { return received != nullptr; }));
    // wParam holds the mouse mode of the drag, and the mask covers 20 × 10 = 200 pixels.
    EXPECT_EQ(mode, 3u);
    EXPECT_EQ(SelectedCount(*received), 200);
    EXPECT_EQ(view->GetSelectionMask(), installed) << "the receiver installs it, keeping the old one for undo";
    EXPECT_EQ(SelectedCount(*installed), 0);

    // The receiver goes before the message arrives: the queue frees the mask (LSan sees no leak).
    Drag(*view, 0, POINT{10, 10}, POINT{30, 20});
    // The receiver has to go before events are processed. The other way round, the message would
    // be delivered and the case of a lost mask would not be tested.
    receiver.reset();
    QApplication::processEvents();
    CLayerView::SetSelectionModeFlag(FALSE);
}

TEST_F(LayerViewCanvas, TheAntsTimerRunsFromTheOptionsAndMovesThePhase)
{
    // The clock stands in for real timers and is created before the view, so that the view's timer
    // is registered with it. A period of 0 means that no timer is running.
    orquil::test::TestClock clock;
    CLayerView::SetSelectionModeFlag(TRUE);
    auto view = MakeView(100, 100);
    view->SetImage(MakeFilled(100, 100, 0), FALSE, TRUE);
    view->CenterOnImage();
    // Adding a shape to the mask does not start the timer by itself; the period is still 0 until
    // EnableOutlineAnimation is called.
    view->GetSelectionMask()->AddShape(RECT{10, 10, 40, 40}, SelectionMask::Replace, SelectionMask::Rectangle);
    EXPECT_EQ(clock.Period(view->GetSafeHwnd(), kLayerViewAntsTimer), 0u);
    view->EnableOutlineAnimation(TRUE);
    EXPECT_EQ(clock.Period(view->GetSafeHwnd(), kLayerViewAntsTimer), 100u);
    const unsigned int phase = view->GetSelectionMask()->phase;
    ASSERT_TRUE(clock.Fire(view->GetSafeHwnd(), kLayerViewAntsTimer));
    // The phase wraps after 8 steps, so 7 is followed by 0. Firing the timer by hand moves it
    // exactly one step without waiting 100 ms.
    EXPECT_EQ(view->GetSelectionMask()->phase, (phase + 1) % 8);
    view->StopOutlineAnimation();
    EXPECT_EQ(clock.Period(view->GetSafeHwnd(), kLayerViewAntsTimer), 0u);
    CLayerView::SetSelectionModeFlag(FALSE);
}

TEST_F(LayerViewCanvas, DraggingWithoutASelectionModePans)
{
    auto view = MakeView(100, 100);
    view->SetImage(MakeFilled(400, 400, 0), FALSE, FALSE);
    const POINT centre{200, 200};
    view->CenterOn(&centre, FALSE);
    ASSERT_EQ(view->GetScrollPosition().x, 150);
    view->OnLButtonDown(MK_LBUTTON, POINT{50, 50});
    view->OnMouseMove(MK_LBUTTON, POINT{60, 45});
    // The scroll position moves against the mouse: 10 to the right gives 150 - 10 = 140, and 5 up
    // gives 150 + 5 = 155.
    EXPECT_EQ(view->GetScrollPosition().x, 140) << "the picture follows the mouse";
    EXPECT_EQ(view->GetScrollPosition().y, 155);
    view->OnMouseMove(MK_LBUTTON, POINT{60, 45}); // the same move again does nothing
    EXPECT_EQ(view->GetScrollPosition().x, 140);
    view->OnLButtonUp(0, POINT{60, 45});
    EXPECT_FALSE(view->IsPanning());
    // A move without the button pressed must not pan. If the release had left the drag active,
    // this jump would change the position.
    view->OnMouseMove(0, POINT{90, 90});
    EXPECT_EQ(view->GetScrollPosition().x, 140);
}

namespace {

// Answers whichever monitor the test says the view is on.
class MovableMonitors : public IDisplayDeviceProvider {
public:
    std::vector<DisplayDevice> EnumDisplayDevices() override { return {}; }
    // The window handle is ignored, so changing current is enough to make the view appear on
    // another monitor without moving it.
    std::u16string GetMonitorDeviceName(HWND) override { return current; }
    std::u16string current = u"DISPLAY1";
};

// Counts paint events on their way to the watched widget. Returning false lets the event through,
// so the view still paints as usual.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

TEST_F(LayerViewCanvas, AMoveOntoAnotherMonitorPaintsThePictureAgain)
{
    // Each monitor has its own colour transform, so the picture must be painted through the new one.
    const std::shared_ptr<IDisplayDeviceProvider> before = orquil::display::GetDisplayDeviceProvider();
    auto monitors = std::make_shared<MovableMonitors>();
    // Installed before the view exists, so every monitor name the view asks for comes from this
    // provider.
    orquil::display::SetDisplayDeviceProvider(monitors);
    auto view = MakeView(100, 100);
    view->SetImage(MakeFilled(100, 100, 0), FALSE, FALSE);
    view->show();
    QApplication::processEvents();
    // The first move lets the view learn its monitor, and the events after it finish the initial
    // paints. Both happen before the counter is installed, so that it starts from a quiet view.
    view->OnMouseMove(0, POINT{10, 10});
    QApplication::processEvents();
    PaintCounter counter;
    view->installEventFilter(&counter);
    view->OnMouseMove(0, POINT{11, 10});
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "a move on the same monitor paints nothing";
    // The new name alone triggers nothing in the test; the next mouse move is what makes the view
    // notice it. The repaint comes through the event loop, so up to 20 rounds are allowed for it
    // to arrive.
    monitors->current = u"DISPLAY2";
    view->OnMouseMove(0, POINT{12, 10});
    for (int round = 0; round < 20 && counter.paints == 0; ++round)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GT(counter.paints, 0);
    counter.paints = 0;
    // Starts again from 0 on the second monitor. A view that did not store the new name would see
    // a change on every move and repaint each time.
    view->OnMouseMove(0, POINT{13, 10});
    QApplication::processEvents();
    EXPECT_EQ(counter.paints, 0) << "the new monitor is remembered";
    view->removeEventFilter(&counter);
    // The checks in this test are all EXPECT, which carries on after a failure, so the earlier
    // provider is put back even when one of them fails.
    orquil::display::SetDisplayDeviceProvider(before);
}

// The crop frame over an edit view that is never shown: synthetic mouse messages through the view's
// input gate, a recording observer, and paint checks on the grabbed view.
#include "edit/viewtools/CBubbleTextTool.h"
#include "edit/viewtools/CCropTool.h"
#include "edit/viewtools/CWatermarkTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "edit/CEditDIBView.h"
#include "edit/CEditMgr.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "edit/viewtools/CDragTool.h"
#include "edit/viewtools/CFreeAngleCropTool.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "edit/viewtools/CPerspectiveTool.h"
#include "edit/viewtools/CPointSelectTool.h"
#include "edit/viewtools/CRotateAngleTool.h"
#include "edit/viewtools/CSelectionTool.h"
#include "edit/viewtools/CSetPreviewLocationTool.h"
#include "edit/viewtools/CTiltShiftTool.h"
#include "edit/viewtools/ViewToolFactory.h"
#include "platform/window/WindowMessages.h"
#include "tests/support/TestApplication.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// This stands in the global namespace because RECT does, and the test library finds a printer
// through the namespace of the type. Failed comparisons then show the four edges.
static std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace crop_tool_test {

using viewtool_test::kLeftButton;

// One notification as it arrived, with its rectangle copied by value.
struct Heard {
    int code;
    RECT rect;
};

class Recorder : public IObserver {
public:
    void OnNotify(int code, void* data) override
    {
        // The rectangle is copied at once, since the pointer is only known to be good during the
        // call. A notification without data is stored as all -1, which no valid crop frame can
        // equal.
        heard.push_back({code, data ? *static_cast<const RECT*>(data) : RECT{-1, -1, -1, -1}});
    }
    std::vector<Heard> heard;
};

class CropTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    // The tool is declared after the view and so destroyed before it. Taking it out first keeps
    // the view from holding a pointer to a dead tool.
    ~CropTool() override { view.SetTool(nullptr); }

    // A picture of the view's size at 1:1, so client and image pixels coincide.
    void Open(int viewWidth, int viewHeight, int imageWidth, int imageHeight, BYTE grey = 200)
    {
        view.resize(viewWidth, viewHeight);
        // A width of 0 leaves the view without a picture, which one test needs.
        if (imageWidth > 0)
            view.SetImage(edit_test::MakeImage(imageWidth, imageHeight, grey));
        // The picture comes before the tool, because the tool derives its first rectangle from it.
        // The recorder is attached last, so nothing the tool does on entering the view is
        // recorded.
        view.SetTool(&tool);
        tool.Attach(&recorder);
    }
    void Hover(POINT p) { view.RouteToolMouse(WM_MOUSEMOVE, 0, p); }
    // Hover, press, moves with the button down, release.
    void Drag(POINT from, std::initializer_list<POINT> to)
    {
        // The tool picks the handle under the pointer while hovering, so the press has to follow a
        // move to the same point.
        Hover(from);
        view.RouteToolMouse(WM_LBUTTONDOWN, kLeftButton, from);
        for (POINT p : to)
            view.RouteToolMouse(WM_MOUSEMOVE, kLeftButton, p);
        // The button is released where the last move ended, or at the starting point if there were
        // no moves.
        view.RouteToolMouse(WM_LBUTTONUP, 0, to.size() ? *(to.end() - 1) : from);
    }
    // Drops the alpha byte so that pixels compare with plain 0xRRGGBB values.
    QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

    CEditDIBView view;
    CCropTool tool;
    Recorder recorder;
};

} // namespace crop_tool_test

using crop_tool_test::CropTool;
using viewtool_test::kLeftButton;

TEST_F(CropTool, RatiosReshapeTheRectangleAboutItsCentre)
{
    // The ratio is height over width. In the first case the frame is 400 x 200 about (500, 500):
    // the longer side becomes the height of 400, and the width is 400 / 1.5, cut to 266. With the
    // whole flag the picture is the starting shape, so 0.5 gives 1000 x 500. Zero, negative and
    // NaN ratios all mean free.
    struct Case {
        RECT start;
        double ratio;
        BOOL whole;
        BOOL keep;
        RECT expected;
        double ratioAfter;
    } cases[] = {
        {{300, 400, 700, 600}, 1.5, FALSE, TRUE, {367, 300, 633, 700}, 1.5}, // tall: 266 x 400
        {{300, 400, 700, 600}, 1.5, FALSE, FALSE, {367, 300, 633, 700}, 0.0}, // shaped once only
        {{300, 400, 700, 600}, 0.5, TRUE, TRUE, {0, 250, 1000, 750}, 0.5},    // from the whole picture
        {{300, 400, 700, 600}, 0.0, TRUE, TRUE, {300, 400, 700, 600}, 0.0},   // free: nothing moves
        {{300, 400, 700, 600}, -2.0, FALSE, TRUE, {300, 400, 700, 600}, 0.0},
        {{300, 400, 700, 600}, std::nan(""), FALSE, TRUE, {300, 400, 700, 600}, 0.0},
        {{300, 300, 300, 300}, 1.5, FALSE, TRUE, {300, 300, 300, 300}, 1.5}, // empty stays empty
    };
    Open(1000, 1000, 1000, 1000);
    for (const Case& c : cases) {
        tool.SetCropRect(c.start);
        SIZE size{};
        // The call returns the pointer it was given, with the resulting size filled in. The ratio
        // stays in force only if the last argument asks for it, otherwise it reads 0 afterwards.
        EXPECT_EQ(tool.ApplyRatio(&size, c.ratio, c.whole, c.keep), &size);
        EXPECT_EQ(tool.GetCropRect(), c.expected) << c.start << " ratio " << c.ratio;
        EXPECT_EQ(size, (SIZE{c.expected.right - c.expected.left, c.expected.bottom - c.expected.top}));
        EXPECT_EQ(tool.GetRatio(), c.ratioAfter);
    }
    EXPECT_TRUE(recorder.heard.empty()) << "the page's own settings are not reported back";
}

TEST_F(CropTool, SizesAndRectanglesAreKeptInsideThePicture)
{
    Open(1000, 1000, 1000, 800);
    // A new size grows or shrinks the frame about its centre and is then shifted back inside. In
    // the second case 550 to 1050 would stick out by 50, so the frame becomes 500 to 1000. A size
    // that can never fit, or a negative one, is refused and the frame stays as it was.
    struct SizeCase {
        RECT start;
        SIZE size;
        BOOL result;
        RECT expected;
    } sizes[] = {
        {{300, 300, 500, 500}, {300, 100}, TRUE, {250, 350, 550, 450}},
        {{600, 0, 1000, 100}, {500, 100}, TRUE, {500, 0, 1000, 100}},  // right border: left takes it all
        {{0, 0, 400, 100}, {500, 100}, TRUE, {0, 0, 500, 100}},        // left border: right takes it all
        {{300, 300, 500, 500}, {1001, 100}, FALSE, {300, 300, 500, 500}}, // wider than the picture
        {{300, 300, 500, 500}, {100, 801}, FALSE, {300, 300, 500, 500}},
        {{300, 300, 500, 500}, {-50, 100}, FALSE, {300, 300, 500, 500}},
    };
    for (const SizeCase& c : sizes) {
        tool.SetCropRect(c.start);
        EXPECT_EQ(tool.SetCropSize(c.size.cx, c.size.cy), c.result) << c.start;
        EXPECT_EQ(tool.GetCropRect(), c.expected) << c.start;
    }

    // Each edge is clamped to the picture on its own. An inverted rectangle keeps its left and
    // top, and the other two edges are raised to meet them.
    struct RectCase {
        RECT given;
        RECT stored;
    } rects[] = {
        {{-20, -30, 1200, 900}, {0, 0, 1000, 800}},
        {{5000, 5000, 6000, 6000}, {1000, 800, 1000, 800}}, // far outside: nothing at the corner
        {{600, 500, 400, 300}, {600, 500, 600, 500}},       // inverted: collapses, never negative
    };
    for (const RectCase& c : rects) {
        tool.SetCropRect(c.given);
        EXPECT_EQ(tool.GetCropRect(), c.stored) << c.given;
    }

    // Right and bottom are exclusive, so edges equal to the picture's width and height still count
    // as inside.
    EXPECT_FALSE(tool.IsRectOutsideImage({0, 0, 1000, 800}));
    EXPECT_TRUE(tool.IsRectOutsideImage({0, 0, 1001, 800}));
    EXPECT_TRUE(tool.IsRectOutsideImage({-1, 0, 10, 10}));
    EXPECT_TRUE(tool.IsRectOutsideImage({0, 0, 10, 801}));
}

TEST_F(CropTool, DragsStartMoveAndTurnOverTheRectangle)
{
    // Handle 0 is no part of the frame and 9 is its inside. 1, 2 and 4 are the top-left, top-right
    // and bottom-right corners, and 5, 6, 7 and 8 are the top, left, right and bottom edges. An
    // edge dragged past its opposite swaps roles with it, so the handle and the cursor change in
    // the middle of a drag. With ratio 1 the shorter distance decides: 300 by 250 gives a square
    // of 250.
    struct Case {
        const char* what;
        RECT start;
        double ratio;
        POINT press;
        std::vector<POINT> moves;
        int handleAtPress;
        RECT expected;
        int handleAfter;
        Qt::CursorShape cursor;
    } cases[] = {
        {"a press far from the frame starts a new one that flips to the bottom-right",
         {250, 250, 750, 750}, 0.0, {100, 100}, {{150, 130}}, 0, {100, 100, 150, 130}, 4, Qt::SizeFDiagCursor},
        {"the left edge dragged past the right one becomes the right edge",
         {250, 250, 750, 750}, 0.0, {250, 500}, {{800, 500}}, 6, {750, 250, 800, 750}, 7, Qt::SizeHorCursor},
        {"the top edge past the bottom one becomes the bottom edge",
         {250, 250, 750, 750}, 0.0, {500, 250}, {{500, 800}}, 5, {250, 750, 750, 800}, 8, Qt::SizeVerCursor},
        {"the top-left corner past the right edge only becomes the top-right corner",
         {250, 250, 750, 750}, 0.0, {250, 250}, {{800, 300}}, 1, {750, 300, 800, 750}, 2, Qt::SizeBDiagCursor},
        {"the inside moves the whole frame",
         {250, 250, 750, 750}, 0.0, {500, 500}, {{520, 470}}, 9, {270, 220, 770, 720}, 9, Qt::SizeAllCursor},
        {"a move is held inside the picture", {250, 250, 750, 750}, 0.0, {500, 500}, {{900, 500}}, 9,
         {500, 250, 1000, 750}, 9, Qt::SizeAllCursor},
        {"with ratio 0.5 the top edge up by 10 moves the right edge by 20",
         {200, 300, 600, 500}, 0.5, {400, 300}, {{400, 290}}, 5, {200, 290, 620, 500}, 5, Qt::SizeVerCursor},
        {"with ratio 1 a corner keeps the square", {400, 400, 600, 600}, 1.0, {600, 600}, {{700, 650}}, 4,
         {400, 400, 650, 650}, 4, Qt::SizeFDiagCursor},
        {"with ratio 1 the bottom-right corner past both edges becomes the top-left one",
         {400, 400, 600, 600}, 1.0, {600, 600}, {{300, 350}}, 4, {350, 350, 400, 400}, 1, Qt::SizeFDiagCursor},
    };
    Open(1000, 1000, 1000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start rectangles that come with a ratio already have that shape, so what changes
        // afterwards is due to the drag alone.
        tool.SetCropRect(c.start);
        tool.SetRatio(c.ratio);
        // Only what the drag itself sends may count in the checks on the last notification.
        recorder.heard.clear();
        Hover(c.press);
        EXPECT_EQ(tool.GetHandle(), c.handleAtPress);
        EXPECT_EQ(view.cursor().shape(), CCropTool::CursorForHandle(c.handleAtPress));
        EXPECT_EQ(view.RouteToolMouse(WM_LBUTTONDOWN, kLeftButton, c.press), TRUE);
        // The press captures the mouse, so the drag goes on receiving moves until the button is
        // released.
        EXPECT_TRUE(view.HasToolCapture());
        for (POINT p : c.moves)
            view.RouteToolMouse(WM_MOUSEMOVE, kLeftButton, p);
        EXPECT_EQ(tool.GetCropRect(), c.expected);
        EXPECT_EQ(tool.GetHandle(), c.handleAfter);
        EXPECT_EQ(view.cursor().shape(), c.cursor);
        ASSERT_FALSE(recorder.heard.empty());
        EXPECT_EQ(recorder.heard.back().code, CCropTool::kRectChanged);
        EXPECT_EQ(recorder.heard.back().rect, c.expected);
        // The last move has already reported the final rectangle, so the release must add nothing
        // to this count.
        const size_t before = recorder.heard.size();
        view.RouteToolMouse(WM_LBUTTONUP, 0, c.moves.back());
        EXPECT_FALSE(view.HasToolCapture());
        EXPECT_FALSE(tool.IsTracking());
        EXPECT_EQ(recorder.heard.size(), before) << "nothing is sent on release";
    }
}

TEST_F(CropTool, NewRectangleIsReportedAtThePressAndOnEveryChange)
{
    Open(1000, 1000, 1000, 1000);
    // The starting point lies outside the frame, so the press begins a new, empty rectangle and
    // reports it at once. The repeated move to (150, 130) is dropped, which leaves three
    // notifications from one press and three moves.
    Drag({100, 100}, {{150, 130}, {150, 130}, {160, 140}});
    ASSERT_EQ(recorder.heard.size(), 3u) << "a move that changes nothing sends nothing";
    EXPECT_EQ(recorder.heard[0].rect, (RECT{100, 100, 100, 100}));
    EXPECT_EQ(recorder.heard[1].rect, (RECT{100, 100, 150, 130}));
    EXPECT_EQ(recorder.heard[2].rect, (RECT{100, 100, 160, 140}));
}

TEST_F(CropTool, DoubleClickInsideAsksToApply)
{
    Open(1000, 1000, 1000, 1000);
    // The frame starts as the middle half of the picture, 250 to 750 both ways. A double click
    // outside it is not handled and reports nothing.
    EXPECT_EQ(view.RouteToolMouse(WM_LBUTTONDBLCLK, kLeftButton, {100, 100}), FALSE);
    EXPECT_EQ(view.RouteToolMouse(WM_LBUTTONDBLCLK, kLeftButton, {500, 500}), TRUE);
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].code, CCropTool::kApplyRequested);
}

TEST_F(CropTool, FirstRectangleIsTheSelectionOrTheMiddleOfThePicture)
{
    bool selected = true;
    // Stands in for the view's selection and hands it out once. The second tool finds none and
    // falls back to the middle of the picture.
    view.takeSelection = [&](RECT& bounds) {
        if (!selected)
            return false;
        bounds = RECT{10, 20, 110, 220};
        selected = false;
        return true;
    };
    Open(1000, 1000, 1000, 800);
    EXPECT_EQ(tool.GetCropRect(), (RECT{10, 20, 110, 220}));
    EXPECT_FALSE(selected) << "the selection is gone";

    CCropTool second;
    // Entering the view is what sets a tool's first rectangle, so a second tool is needed to see
    // the fallback.
    view.SetTool(&second);
    EXPECT_EQ(second.GetCropRect(), (RECT{250, 200, 750, 600})) << "the middle half of the picture";
    // The second tool is local to this test and dies before the view, so it has to be taken out
    // here.
    view.SetTool(nullptr);
}

TEST_F(CropTool, PointerNearTheEdgeScrollsUntilThePictureBorder)
{
    // A 1000 x 800 picture at 1:1 in a 400 x 300 view, first in the middle.
    view.resize(400, 300);
    view.SetImage(edit_test::MakeImage(1000, 800, 200));
    // The zoom is fixed at 1:1 before the tool goes in, because the picture is larger than the
    // view.
    view.SetZoom(1, 1);
    view.SetTool(&tool);
    tool.Attach(&recorder);
    const RECT visibleAtStart = view.GetVisibleImageRect();
    tool.SetCropRect({400, 350, 600, 450});
    const RECT client = view.ImageToViewRect(tool.GetCropRect());
    // Grabs the bottom-right corner and pulls it to within ten pixels of the view's edge. The
    // picture scrolls beneath the pointer, so the corner travels further across the picture than
    // the pointer does across the view.
    Drag({client.right, client.bottom}, {{390, 290}});
    const RECT visible = view.GetVisibleImageRect();
    EXPECT_GT(visible.left, visibleAtStart.left);
    EXPECT_GT(visible.top, visibleAtStart.top);
    EXPECT_GT(tool.GetCropRect().right, 600);

    // Scrolled to the bottom-right end: the frame stops at the picture's border. The client area
    // is the view less its two scroll bars.
    view.SetCentre(QPointF(1000, 800));
    const RECT area = view.GetClientRect();
    ASSERT_LT(area.right, 400);
    ASSERT_LT(area.bottom, 300);
    // At 1:1 the visible part is as large as the client area, so at the far end it starts at the
    // picture's size less that area.
    const RECT end{1000 - area.right, 800 - area.bottom, 1000, 800};
    ASSERT_EQ(view.GetVisibleImageRect(), end);
    tool.SetCropRect({700, 600, 900, 700});
    // The second move lies outside the view altogether. The corner still stops at (1000, 800), and
    // there is nothing left to scroll.
    Drag(view.ImageToView(POINT{900, 700}), {{area.right - 1, area.bottom - 1}, {450, 350}});
    EXPECT_EQ(view.GetVisibleImageRect(), end);
    EXPECT_EQ(tool.GetCropRect(), (RECT{700, 600, 1000, 800}));
}

TEST_F(CropTool, PaintsShadeThirdsFrameAndHandles)
{
    // A 1000 x 1000 picture in a 1200 x 1000 view: the picture's client rectangle is (100, 0, 1100, 1000).
    Open(1200, 1000, 1000, 1000);
    // Picture x is client x less 100, so this frame appears at (350, 250, 850, 750) in the grabbed
    // image.
    tool.SetCropRect({250, 250, 750, 750});
    // The surround is the picture's grey of 200 darkened in step with the shade: -50 gives black
    // and 0 leaves 0xC8 as it is.
    struct Case {
        int shade;
        QRgb surround;
    } cases[] = {{-50, 0x000000}, {0, 0xC8C8C8}};
    for (const Case& c : cases) {
        tool.SetShade(c.shade);
        const QImage shot = view.grab().toImage();
        ASSERT_EQ(shot.size(), QSize(1200, 1000));
        EXPECT_EQ(PixelAt(shot, 200, 100), c.surround) << "shade " << c.shade;
        EXPECT_EQ(PixelAt(shot, 1050, 900), c.surround) << "shade " << c.shade;
        EXPECT_EQ(PixelAt(shot, 500, 500), 0xC8C8C8u) << "inside the frame the picture shows";
        EXPECT_EQ(PixelAt(shot, 850, 750), 0xFFC800u) << "bottom-right handle";
        EXPECT_EQ(PixelAt(shot, 600, 250), 0xFFC800u) << "top edge handle";
        EXPECT_EQ(PixelAt(shot, 30, 500), 0x303030u) << "background beside the picture";
        // The vertical third line: a dark line with a lighter one just left of it.
        int darkest = 510;
        for (int x = 510; x <= 522; ++x)
            if (qRed(shot.pixel(x, 500)) < qRed(shot.pixel(darkest, 500)))
                darkest = x;
        EXPECT_LT(qRed(shot.pixel(darkest, 500)), 180);
        EXPECT_GT(qRed(shot.pixel(darkest - 1, 500)), qRed(shot.pixel(darkest, 500)));
        EXPECT_EQ(qRed(shot.pixel(505, 500)), 200);
    }
    tool.SetShade(-30);
    const QImage shot = view.grab().toImage();
    // 40 % of the grey 200 remains, which is 80. The tolerance allows for rounding in the blend.
    EXPECT_NEAR(qRed(shot.pixel(200, 100)), 80, 2) << "shade -30 is 60 % black";
}

TEST_F(CropTool, GateKeepsInputFromAToolThatIsOff)
{
    Open(1000, 1000, 1000, 1000);
    bool alt = false;
    // The key state is read through this replaceable function, so the test can hold Alt down
    // without a keyboard.
    view.altKeyState = [&] { return alt; };
    view.SetToolInput(false);
    Hover({100, 100});
    EXPECT_EQ(view.RouteToolMouse(WM_LBUTTONDOWN, kLeftButton, {100, 100}), 0);
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_FALSE(tool.IsTracking());

    // With Alt held the gate lets the same gestures through, although tool input is still switched
    // off.
    alt = true;
    Drag({100, 100}, {{120, 120}});
    EXPECT_EQ(tool.GetCropRect(), (RECT{100, 100, 120, 120}));
}

TEST_F(CropTool, ViewWithoutPictureIgnoresPresses)
{
    Open(500, 500, 0, 0);
    Drag({100, 100}, {{200, 200}});
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_FALSE(tool.IsTracking());
    // Without a picture there is no area to fit a size into, so even a small one is refused.
    EXPECT_FALSE(tool.SetCropSize(10, 10));
    SIZE size{};
    // Even when asked to start from the whole picture, the result is an empty size, since there is
    // none to start from.
    tool.ApplyRatio(&size, 1.5, TRUE, TRUE);
    EXPECT_EQ(size, (SIZE{0, 0}));
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(PixelAt(shot, 250, 250), 0x303030u);
}

TEST_F(CropTool, SessionMakesTheToolOfTheKindAndClosesIt)
{
    CEditMgr session;
    // The session creates tools only through this function, so it has to be set before the first
    // request.
    session.SetViewToolMaker(CreateEditViewTool);
    view.resize(1000, 1000);
    view.SetImage(edit_test::MakeImage(1000, 1000, 200));
    session.Attach(&view, nullptr, nullptr, 0);

    auto* crop = dynamic_cast<CCropTool*>(session.CreateViewTool(1));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(view.GetTool(), crop);
    EXPECT_EQ(view.GetEditMgr(), &session);
    EXPECT_EQ(session.GetViewToolKind(), 1);
    EXPECT_EQ(crop->GetCropRect(), (RECT{250, 250, 750, 750}));

    // Closed in the middle of a drag: the capture goes with it.
    Hover({500, 500});
    view.RouteToolMouse(WM_LBUTTONDOWN, kLeftButton, {500, 500});
    EXPECT_TRUE(view.HasToolCapture());
    // No tool has the kind 14. The request still closes the current tool, ends its capture and
    // leaves the kind at -1, so crop must not be used from here on.
    EXPECT_EQ(session.CreateViewTool(14), nullptr);
    EXPECT_EQ(view.GetTool(), nullptr);
    EXPECT_FALSE(view.HasToolCapture());
    EXPECT_EQ(session.GetViewToolKind(), -1);
    EXPECT_EQ(view.RouteToolMouse(WM_MOUSEMOVE, kLeftButton, {520, 520}), 0);

    ASSERT_NE(session.CreateViewTool(1), nullptr);
    session.CloseViewTool();
    EXPECT_EQ(view.GetTool(), nullptr);
    // Closing again with no tool open has to be harmless.
    session.CloseViewTool();
}

TEST(ViewToolTable, EachKindMakesItsTool)
{
    orquil::test::EnsureApplication();
    // Each entry tests the concrete type through the base pointer. 14 and -1 lie just outside the
    // valid kinds 0 to 13 and must give no tool.
    struct Case {
        int kind;
        bool (*is)(CEditViewTool*);
    } cases[] = {
        {0, [](CEditViewTool* t) { return dynamic_cast<CColorSelectTool*>(t) != nullptr; }},
        {1, [](CEditViewTool* t) { return dynamic_cast<CCropTool*>(t) != nullptr; }},
        {2, [](CEditViewTool* t) { return dynamic_cast<CPointSelectTool*>(t) != nullptr; }},
        {3, [](CEditViewTool* t) { return dynamic_cast<CFreeAngleCropTool*>(t) != nullptr; }},
        {4, [](CEditViewTool* t) { return dynamic_cast<CBubbleTextTool*>(t) != nullptr; }},
        {5, [](CEditViewTool* t) { return dynamic_cast<CWatermarkTool*>(t) != nullptr; }},
        {6, [](CEditViewTool* t) { return dynamic_cast<CRotateAngleTool*>(t) != nullptr; }},
        {7, [](CEditViewTool* t) { return dynamic_cast<CPerspectiveTool*>(t) != nullptr; }},
        {8, [](CEditViewTool* t) { return dynamic_cast<CSelectionTool*>(t) != nullptr; }},
        {9, [](CEditViewTool* t) { return dynamic_cast<CDragTool*>(t) != nullptr; }},
        {10, [](CEditViewTool* t) { return dynamic_cast<CGeometryCropTool*>(t) != nullptr; }},
        {11, [](CEditViewTool* t) { return dynamic_cast<CDMMultiRedEyeTool*>(t) != nullptr; }},
        {12, [](CEditViewTool* t) { return dynamic_cast<CSetPreviewLocationTool*>(t) != nullptr; }},
        {13, [](CEditViewTool* t) { return dynamic_cast<CTiltShiftTool*>(t) != nullptr; }},
        {14, [](CEditViewTool* t) { return t == nullptr; }},
        {-1, [](CEditViewTool* t) { return t == nullptr; }},
    };
    CEditDIBView view;
    view.resize(300, 200);
    view.SetImage(edit_test::MakeImage(300, 200, 90));
    CEditMgr session;
    session.SetViewToolMaker(CreateEditViewTool);
    session.Attach(&view, nullptr, nullptr, 0);
    for (const Case& c : cases) {
        // Each request replaces the tool before it. The button is never released in this loop, so
        // each tool is closed in the middle of its drag.
        CEditViewTool* tool = session.CreateViewTool(c.kind);
        EXPECT_TRUE(c.is(tool)) << "kind " << c.kind;
        EXPECT_EQ(view.GetTool(), tool);
        // Each takes a press, a drag and a paint on the view without harm.
        view.RouteToolMouse(WM_MOUSEMOVE, 0, {150, 100});
        view.RouteToolMouse(WM_LBUTTONDOWN, kLeftButton, {150, 100});
        view.RouteToolMouse(WM_MOUSEMOVE, kLeftButton, {170, 120});
        view.grab();
    }
    session.CloseViewTool();
    EXPECT_EQ(view.GetTool(), nullptr);
    EXPECT_FALSE(view.HasToolCapture());

    // A view without a picture: every tool takes its gestures, reports nothing about the picture
    // and divides by nothing.
    CEditDIBView empty;
    empty.resize(300, 200);
    for (int kind = 0; kind <= 13; ++kind) {
        // Here the maker is called without a session, so this pointer owns the tool and the view
        // only borrows it.
        std::unique_ptr<CEditViewTool> tool = CreateEditViewTool(kind);
        if (!tool)
            continue;
        tool->SetMode(1);
        tool->SetEnabled(1);
        empty.SetTool(tool.get());
        empty.RouteToolMouse(WM_MOUSEMOVE, 0, {150, 100});
        empty.RouteToolMouse(WM_LBUTTONDOWN, kLeftButton, {150, 100});
        empty.RouteToolMouse(WM_MOUSEMOVE, kLeftButton, {170, 120});
        // The wheel distance travels in the high word of the parameter, and 120 is one notch.
        empty.RouteToolMouse(WM_MOUSEWHEEL, 120u << 16, {170, 120});
        empty.RouteToolMouse(WM_LBUTTONUP, 0, {170, 120});
        empty.grab();
        tool->Reset();
        // The tool is destroyed at the end of each pass, so the view has to let go of it first.
        empty.SetTool(nullptr);
    }
}

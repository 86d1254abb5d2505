// The targeted-adjustment mouse reports and the preview-location box over an edit view that is
// never shown.
#include "edit/viewtools/CDragTool.h"
#include "edit/viewtools/CSetPreviewLocationTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace viewtool_test;

namespace drag_test {

// Gives each test a view whose picture fits it pixel for pixel, so a client x divided by 200 is
// the fraction a report should carry. The tools are locals of the tests; only the view lives here.
class DragTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    ~DragTools() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(200, 200);
        view.SetImage(edit_test::MakeImage(200, 200, 90));
    }
    CEditDIBView view;
};

} // namespace drag_test

using drag_test::DragTools;

TEST_F(DragTools, DragStartsPastTheThreshold)
{
    // The distance is taken from Qt at run time, so the cases on either side of it hold whatever
    // the desktop is set to.
    const int system = QApplication::startDragDistance();
    struct Case {
        int threshold; // 0: the system's
        int step;
        bool starts;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, system - 1, false}, {0, system, true}};
    for (const Case& c : cases) {
        CDragTool tool;
        // For a threshold of 0 the setter is not called at all, which tests the default: the
        // getter then has to answer with the system distance.
        if (c.threshold)
            tool.SetDragThreshold(c.threshold, c.threshold);
        EXPECT_EQ(tool.GetDragThreshold().cx, c.threshold ? c.threshold : system);
        view.SetTool(&tool);
        Recorder<DragEvent> recorder;
        tool.Attach(&recorder);
        // The press is reported to observers but answered with FALSE, unlike the preview tool's
        // press further down.
        EXPECT_EQ(Press(view, {50, 50}), FALSE);
        // Reaching the threshold is enough: with a threshold of 1, a step of 1 starts the drag and
        // a step of 0 does not.
        Move(view, {50 + c.step, 50}, kLeftButton);
        std::vector<int> kinds;
        for (const auto& h : recorder.heard)
            kinds.push_back(h.data.kind);
        EXPECT_EQ(kinds, c.starts ? (std::vector<int>{ButtonPressed, DragStarted}) : (std::vector<int>{ButtonPressed}))
            << "threshold " << c.threshold << " step " << c.step;
        EXPECT_EQ(tool.IsDragging(), c.starts);
        // Capture comes with the start of the drag and not with the press, so a press that never
        // becomes a drag leaves the view without it.
        EXPECT_EQ(view.HasToolCapture(), c.starts);
        Release(view, {50 + c.step, 50});
        EXPECT_FALSE(view.HasToolCapture());
        // The tool is destroyed at the end of this pass, so the view has to let go of it first.
        view.SetTool(nullptr);
    }
}

TEST_F(DragTools, ReportsCarryPointsAsFractionsOfThePicture)
{
    CDragTool tool;
    tool.SetDragThreshold(1, 1);
    view.SetTool(&tool);
    Recorder<DragEvent> recorder;
    tool.Attach(&recorder);
    // Each of the eight calls from here to the wheel produces exactly one report, so an index into
    // the recorder is also the number of the call, counted from 0.
    Press(view, {199, 20});
    Move(view, {250, 30}, kLeftButton);
    Move(view, {260, 30}, kLeftButton);
    Release(view, {260, 30});
    Move(view, {10, 10});
    view.RouteToolMouse(WM_RBUTTONUP, 0, {10, 10});
    view.RouteToolMouse(WM_LBUTTONDBLCLK, kLeftButton, {10, 10});
    // The pointer is put at a different place from the one in the wheel message, so the checks can
    // tell which of the two was used.
    tool.cursorPosition = [] { return POINT{40, 160}; };
    // The wheel delta travels in the high word and the key flags in the low word; the tool has to
    // separate them again.
    view.RouteToolMouse(WM_MOUSEWHEEL, static_cast<UINT>(120) << 16 | kShift, {1, 1});

    std::vector<int> kinds;
    for (const auto& h : recorder.heard)
        kinds.push_back(h.data.kind);
    EXPECT_EQ(kinds, (std::vector<int>{6, 0, 1, 2, 4, 2, 7, 5})) << "a right button up ends even without a drag";
    const DragEvent& press = recorder.heard[0].data;
    EXPECT_EQ(press.pressPoint, (POINT{199, 20}));
    // Coordinates are divided by the width itself, not by the width less one: 199 / 200 = 0.995.
    EXPECT_DOUBLE_EQ(press.pressX, 0.995) << "just below 1 at the right edge";
    EXPECT_DOUBLE_EQ(press.pressY, 0.1);
    const DragEvent& off = recorder.heard[2].data;
    EXPECT_DOUBLE_EQ(off.x, 1.3) << "off the picture, not clamped";
    EXPECT_EQ(off.keyFlags, kLeftButton);
    EXPECT_EQ(off.wheelDelta, 0);
    const DragEvent& wheel = recorder.heard.back().data;
    EXPECT_EQ(wheel.point, (POINT{40, 160})) << "the pointer, not the message";
    // A wheel turn has no press of its own, so the press fields repeat the pointer: 160 / 200 =
    // 0.8 in both.
    EXPECT_EQ(wheel.pressPoint, (POINT{40, 160}));
    EXPECT_DOUBLE_EQ(wheel.y, 0.8);
    EXPECT_DOUBLE_EQ(wheel.pressY, 0.8);
    EXPECT_EQ(wheel.wheelDelta, 120);
    EXPECT_EQ(wheel.keyFlags, kShift);

    view.SetImage({});
    recorder.heard.clear();
    Press(view, {10, 10});
    EXPECT_EQ(tool.OnMouseWheel(0, 120, {10, 10}), FALSE);
    EXPECT_TRUE(recorder.heard.empty()) << "no picture, no reports";
}

TEST_F(DragTools, PreviewBoxIsHeldInsideTheFullPicture)
{
    view.resize(500, 400);
    view.SetImage(edit_test::MakeImage(500, 400, 90)); // half the full size
    CSetPreviewLocationTool tool;
    view.SetTool(&tool);
    Recorder<std::array<double, 2>> recorder;
    tool.Attach(&recorder);

    tool.SetCenter(0.5, 0.5);
    EXPECT_TRUE(recorder.heard.empty()) << "a full size of 0: no box and nothing sent";
    EXPECT_EQ(tool.GetBoxRect(), (RECT{0, 0, 0, 0}));
    EXPECT_EQ(Press(view, {100, 100}), TRUE);
    EXPECT_TRUE(recorder.heard.empty());
    Release(view, {100, 100});

    tool.fullSize = SIZE{1000, 800};
    // The box is centred on the requested point and then pushed back inside. For 0.99 the centre
    // is at 990 and the box would span 890 to 1090; it is moved to 800 to 1000, and the centre
    // reported is the corrected 0.9. NaN gives the middle, not the 0.1 left by the case before it.
    struct Case {
        SIZE box;
        double cx;
        double cy;
        RECT expected;
        double reportedX;
        double reportedY;
    } cases[] = {
        {{200, 200}, 0.99, 0.5, {800, 300, 1000, 500}, 0.9, 0.5},
        {{200, 200}, -3.0, 0.0, {0, 0, 200, 200}, 0.1, 0.125},
        {{200, 200}, std::nan(""), 0.5, {400, 300, 600, 500}, 0.5, 0.5},
        {{2000, 2000}, 0.9, 0.1, {0, 0, 1000, 800}, 0.5, 0.5}, // never larger than the picture
    };
    for (const Case& c : cases) {
        tool.SetBoxSize(c.box.cx, c.box.cy);
        // Cleared after SetBoxSize, so that the single report expected below can only be
        // SetCenter's.
        recorder.heard.clear();
        tool.SetCenter(c.cx, c.cy);
        ASSERT_EQ(recorder.heard.size(), 1u);
        EXPECT_EQ(recorder.heard[0].code, CSetPreviewLocationTool::kCentreMoved);
        EXPECT_DOUBLE_EQ(recorder.heard[0].data[0], c.reportedX);
        EXPECT_DOUBLE_EQ(recorder.heard[0].data[1], c.reportedY);
        EXPECT_EQ(tool.GetBoxRect(), c.expected);
    }

    tool.SetBoxSize(200, 200);
    recorder.heard.clear();
    // View points count double in the full picture: (250, 100) becomes (500, 200), which is 0.5 of
    // 1000 and 0.25 of 800.
    Press(view, {250, 100});
    Move(view, {100, 300}, kLeftButton);
    Release(view, {100, 300});
    Move(view, {400, 300});
    ASSERT_EQ(recorder.heard.size(), 2u) << "press and drag move the box; a plain move does not";
    EXPECT_DOUBLE_EQ(recorder.heard[0].data[0], 0.5);
    EXPECT_DOUBLE_EQ(recorder.heard[0].data[1], 0.25);
    EXPECT_EQ(tool.GetBoxViewRect(), (RECT{50, 250, 150, 350})) << "full (100, 500, 300, 700) at half size";
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);

    // The box is drawn over the preview only.
    const QImage plain = view.grab().toImage();
    EXPECT_EQ(plain.pixel(50, 300) & 0xFFFFFF, 0x5A5A5Au);
    // The second image has the same grey, 90 or 0x5A, as the first, so any pixel that differs now
    // was changed by the box.
    view.SetSecondaryImage(edit_test::MakeImage(10, 10, 90));
    const QImage boxed = view.grab().toImage();
    EXPECT_GT(qRed(boxed.pixel(50, 300)), 0x5A) << "the box's light edge";
    // The right edge may fall on either side of x = 150, so the darker of the two columns is
    // taken.
    EXPECT_LT(std::min(qRed(boxed.pixel(149, 300)), qRed(boxed.pixel(150, 300))), 0x5A) << "its dark edge";
    EXPECT_EQ(boxed.pixel(100, 300) & 0xFFFFFF, 0x5A5A5Au) << "not filled";
}

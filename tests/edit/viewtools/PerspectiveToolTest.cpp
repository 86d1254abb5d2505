// The keystone quadrilateral over an edit view that is never shown.
#include "edit/viewtools/CPerspectiveTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace viewtool_test;

namespace perspective_test {

// Shared setup for the keystone tests: mouse input goes through the view to the tool, and the
// recorder collects what the tool reports. Expected points are in image pixels, which differ from
// client pixels by the margin of 20.
class Perspective : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    // The view is declared before the tool and so outlives it during destruction; the tool is
    // taken off here, while both still exist.
    ~Perspective() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(240, 240); // a 200 x 200 picture centred: image (0, 0) is client (20, 20)
        view.SetImage(edit_test::MakeImage(200, 200, 90));
        view.SetTool(&tool);
        tool.Attach(&recorder);
    }
    static POINT Client(int x, int y) { return POINT{x + 20, y + 20}; }
    std::vector<POINT> Corners()
    {
        const POINT* c = tool.GetCorners();
        return {c[0], c[1], c[2], c[3]};
    }
    CEditDIBView view;
    CPerspectiveTool tool;
    Recorder<int> recorder;
};

} // namespace perspective_test

using perspective_test::Perspective;

TEST_F(Perspective, CornersClampSidesPushAndResetRestoresThePicture)
{
    using Quad = std::vector<POINT>;
    // Both grab and to are image pixels. In the first case the corner is dragged to x = 250 but
    // held at 200 - 1 = 199, while y follows freely to 10. A side moves along one axis only:
    // dragging the top side by (30, -20) changes y by -20 and ignores the 30.
    struct Case {
        const char* what;
        POINT grab;
        POINT to;
        Quad expected; // top-left, top-right, bottom-right, bottom-left
    } cases[] = {
        {"the top-left corner stops a pixel left of the top-right one", {0, 0}, {250, 10},
         {{199, 10}, {200, 0}, {200, 200}, {0, 200}}},
        {"the top side up by 20 moves both top corners up only", {100, 0}, {130, -20},
         {{0, -20}, {200, -20}, {200, 200}, {0, 200}}},
        {"the right side pushed left goes past the left side", {200, 100}, {-50, 90},
         {{0, 0}, {-50, 0}, {-50, 200}, {0, 200}}},
        {"the bottom-left corner held a pixel below the top-left", {0, 200}, {30, -40},
         {{0, 0}, {200, 0}, {200, 200}, {30, 1}}},
    };
    EXPECT_EQ(Corners(), (Quad{{0, 0}, {200, 0}, {200, 200}, {0, 200}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tool.Reset();
        // Reset reports a change of its own, so the list is emptied after it; otherwise the single
        // kChanged expected below would be two.
        recorder.heard.clear();
        EXPECT_EQ(Press(view, Client(c.grab.x, c.grab.y)), FALSE) << "the view keeps its own press";
        EXPECT_TRUE(tool.IsTracking());
        Move(view, Client(c.to.x, c.to.y), kLeftButton);
        Release(view, Client(c.to.x, c.to.y));
        EXPECT_FALSE(tool.IsTracking());
        EXPECT_EQ(Corners(), c.expected);
        EXPECT_EQ(recorder.Codes(), (std::vector<int>{CPerspectiveTool::kChanged}));
        // Eight points run round the outline, corners at even indices and side middles at odd
        // ones; % 8 joins side 7 back to corner 0. Halves are cut to integers: in the first case
        // side 1 lies at ((199 + 200) / 2, (10 + 0) / 2) = (199, 5).
        for (int side = 1; side < 8; side += 2) {
            const auto& a = tool.GetPoint(side - 1);
            const auto& b = tool.GetPoint((side + 1) % 8);
            EXPECT_EQ(tool.GetPoint(side).x, (a.x + b.x) / 2) << "side " << side;
            EXPECT_EQ(tool.GetPoint(side).y, (a.y + b.y) / 2) << "side " << side;
        }
    }

    recorder.heard.clear();
    EXPECT_EQ(Press(view, Client(50, 50)), FALSE);
    EXPECT_FALSE(tool.IsTracking()) << "between the handles nothing is grabbed";
    Move(view, Client(60, 60), kLeftButton);
    EXPECT_TRUE(recorder.heard.empty());

    tool.Reset();
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{CPerspectiveTool::kChanged}));
    EXPECT_EQ(Corners(), (Quad{{0, 0}, {200, 0}, {200, 200}, {0, 200}}));
    RECT picture{};
    tool.GetImageRect(&picture);
    EXPECT_EQ(picture, (RECT{0, 0, 200, 200}));
}

TEST_F(Perspective, CursorsAndHandlesFollowThePoints)
{
    // Hover area numbers have their own order (top 1, left 2, right 3, bottom 4, bottom-right
    // corner 5, none 0) and are not indices for GetPoint.
    struct Case {
        POINT at;
        int area;
        Qt::CursorShape cursor;
    } cases[] = {{{100, 0}, 1, Qt::SizeVerCursor}, {{0, 100}, 2, Qt::SizeHorCursor}, {{200, 100}, 3, Qt::SizeHorCursor},
                 {{100, 200}, 4, Qt::SizeVerCursor}, {{200, 200}, 5, Qt::SizeAllCursor}, {{60, 60}, 0, Qt::ArrowCursor}};
    for (const Case& c : cases) {
        Move(view, Client(c.at.x, c.at.y));
        EXPECT_EQ(tool.GetHoverArea(), c.area);
        EXPECT_EQ(view.cursor().shape(), c.cursor);
    }
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(Client(200, 200).x, Client(200, 200).y) & 0xFFFFFF, 0xFFC800u) << "a corner handle";
    // The x of one point and the y of another make client (120, 20), the middle of the top side.
    EXPECT_EQ(shot.pixel(Client(100, 100).x, Client(100, 0).y) & 0xFFFFFF, 0xFFC800u) << "a side handle";
    EXPECT_EQ(shot.pixel(Client(50, 0).x, Client(50, 0).y - 1) & 0xFFFFFF, 0xFFFFFFu) << "the top side, a pixel up";
    EXPECT_EQ(shot.pixel(Client(50, 50).x, Client(50, 50).y) & 0xFFFFFF, 0x5A5A5Au) << "the picture inside";
}

TEST_F(Perspective, ViewWithoutPictureKeepsEveryPointAtTheOrigin)
{
    CEditDIBView empty;
    empty.resize(100, 100);
    CPerspectiveTool lone;
    empty.SetTool(&lone);
    const POINT* c = lone.GetCorners();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c[i], (POINT{0, 0}));
    lone.Reset();
    // Starting from ones proves that GetImageRect writes the zeros itself.
    RECT picture{1, 1, 1, 1};
    lone.GetImageRect(&picture);
    EXPECT_EQ(picture, (RECT{0, 0, 0, 0}));
    empty.SetTool(nullptr);
}

// Gestures on a turned crop quadrilateral over an edit view that is never shown.
#include "edit/viewtools/CFreeAngleCropTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

using namespace viewtool_test;

namespace freeangle_test {

// A page that keeps the quadrilateral and applies the tool's moves to it, as a client does.
class Client : public IObserver {
public:
    // The code decides what the untyped data points to: one double for a turn, two for a move or a
    // placement, a CropQuadDrag for a dragged point. Casting before looking at the code would
    // misread it.
    void OnNotify(int code, void* data) override
    {
        codes.push_back(code);
        if (code == CFreeAngleCropTool::kRotated)
            turned += *static_cast<const double*>(data);
        if (code == CFreeAngleCropTool::kMoved) {
            const auto* d = static_cast<const double*>(data);
            // Only moves are written back to the quadrilateral. Turns, placements and point drags
            // are just recorded, so the shape stays where it was for the next gesture of a test.
            for (auto& p : quad.points) {
                p.x += d[0];
                p.y += d[1];
            }
        }
        if (code == CFreeAngleCropTool::kPlaced)
            placedAt = {static_cast<const double*>(data)[0], static_cast<const double*>(data)[1]};
        if (code == CFreeAngleCropTool::kPointDragged)
            dragged = *static_cast<const CropQuadDrag*>(data);
    }
    CropQuad quad;
    std::vector<int> codes;
    double turned = 0;
    std::array<double, 2> placedAt{};
    CropQuadDrag dragged;
};

// Holds a tool and a client that share one quadrilateral record through a pointer: the client
// moves the points and the tool reads them for its hit tests. The destructor takes the tool off
// the view while all three members still exist, since they are destroyed only after its body.
class FreeAngleCrop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    ~FreeAngleCrop() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(400, 400); // a 400 x 400 picture at 1:1
        view.SetImage(edit_test::MakeImage(400, 400, 90));
        // The middle half of the picture, corners counter-clockwise from the bottom-left (y up).
        const double c[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
        // Corners take the even indices 0, 2, 4 and 6. The odd ones between them are midpoints,
        // left here for the tool to fill in.
        for (int i = 0; i < 4; ++i)
            client.quad.points[2 * i] = CropQuad::Point{c[i][0], c[i][1]};
        tool.SetOption(CFreeAngleCropTool::kQuadOption, &client.quad);
        tool.SetEnabled(1);
        view.SetTool(&tool);
        tool.Attach(&client);
    }
    // The client point of a unit position (y up).
    static POINT At(double x, double y) { return POINT{static_cast<LONG>(std::lround(400 * x)), static_cast<LONG>(std::lround(400 * (1 - y)))}; }
    CEditDIBView view;
    CFreeAngleCropTool tool;
    Client client;
};

} // namespace freeangle_test

using freeangle_test::FreeAngleCrop;

TEST_F(FreeAngleCrop, FirstPressPlacesThenPointsDragAndTheInsideMoves)
{
    Press(view, At(0.5, 0.5));
    EXPECT_EQ(client.codes, (std::vector<int>{CFreeAngleCropTool::kPlaced}));
    // The placement reported is not the press itself but 0.01, or 4 pixels, to the left of it and
    // below it.
    EXPECT_NEAR(client.placedAt[0], 0.49, 1e-12);
    EXPECT_NEAR(client.placedAt[1], 0.49, 1e-12);
    EXPECT_TRUE(tool.IsPlaced());
    Move(view, At(0.6, 0.4), kLeftButton);
    // The press that placed the quadrilateral goes on as a drag of point 4, the top right corner,
    // without a second press.
    EXPECT_EQ(client.dragged.index, 4);
    EXPECT_NEAR(client.dragged.x, 0.6, 1e-12);
    Release(view, At(0.6, 0.4));
    EXPECT_EQ(client.codes.back(), CFreeAngleCropTool::kReleased);

    client.codes.clear();
    // The quadrilateral is placed by now, so the same spot that placed it before is simply its
    // inside, and dragging there moves it.
    Press(view, At(0.5, 0.5));
    Move(view, At(0.55, 0.5), kLeftButton);
    Move(view, At(0.55, 0.5), kLeftButton);
    Release(view, At(0.55, 0.5));
    EXPECT_EQ(client.codes, (std::vector<int>{CFreeAngleCropTool::kMoved, CFreeAngleCropTool::kReleased}))
        << "the same position sends no second move";
    EXPECT_NEAR(client.quad.points[0].x, 0.30, 1e-12);

    // Each point's square: 7 test pixels left and down, 8 right and up.
    struct Case {
        int dx;
        int dy;
        int hit;
    } squares[] = {{-7, 0, 0}, {-8, 0, -1}, {7, 0, 0}, {8, 0, -1}, {0, -7, 0}, {0, -8, -1}, {0, 7, 0}, {0, 8, -1}};
    // Corner 0 went from 0.25 to 0.30 across and stayed at 0.25 up, which is 120 and 100 on the
    // 400 pixel picture.
    const POINT corner{120, 100}; // point 0, moved, in test pixels: y counts up
    for (const Case& c : squares) {
        // The added half aims at the middle of a test pixel, so rounding cannot tip a point over
        // the border: dx = -7 gives 113.5 / 400.
        const double x = (corner.x + c.dx + 0.5) / 400;
        const double y = (corner.y + c.dy + 0.5) / 400;
        EXPECT_EQ(tool.HitTestPoint({x, y}), c.hit) << c.dx << "," << c.dy;
    }
    // The test never set point 1. It lies between corners 0 and 2, at (0.25 + 0.75) / 2 = 0.5, and
    // the move of 0.05 brings it to 0.55.
    EXPECT_NEAR(client.quad.points[1].x, 0.55, 1e-12) << "midpoints kept current";
}

TEST_F(FreeAngleCrop, FullTurnSumsToTwoPiWhicheverAxisItCrosses)
{
    // Counts the quadrilateral as placed, so that the first press below begins a turn instead of a
    // placement.
    tool.SetOption(CFreeAngleCropTool::kPlacedOption, nullptr);
    // Four starts lie on the axes; 170 reaches the 180 degree direction only after ten steps, so
    // that crossing falls inside the drag. A jump of a whole turn at any axis would spoil the sum.
    for (int start : {0, 90, 170, 180, 270}) {
        client.turned = 0;
        // The circle has a radius of 180 pixels while the corners are about 141 from the centre,
        // so the pointer stays outside the quadrilateral and its points all the way round.
        auto at = [](int degrees) {
            const double a = degrees * std::numbers::pi / 180;
            return At(0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a));
        };
        Press(view, at(start));
        double quarters[4] = {};
        for (int step = 1; step <= 360; ++step) {
            Move(view, at(start + step), kLeftButton);
            // The running sum is kept at every quarter as well, because errors that cancel over a
            // whole turn would not show in the final sum.
            if (step % 90 == 0)
                quarters[step / 90 - 1] = client.turned;
        }
        Release(view, at(start));
        // Points are rounded to whole pixels, hence the tolerance: half a pixel at a radius of 180
        // is about 0.003 radians.
        EXPECT_NEAR(client.turned, 2 * std::numbers::pi, 1e-2) << "from " << start;
        for (int q = 0; q < 4; ++q)
            EXPECT_NEAR(quarters[q], (q + 1) * std::numbers::pi / 2, 1e-2) << "quarter " << q << " from " << start;
    }
}

TEST_F(FreeAngleCrop, RotationCursorsFollowTheSectorsAndOffPictureLeavesIt)
{
    tool.SetOption(CFreeAngleCropTool::kPlacedOption, nullptr);
    // The positions go round the picture in eight directions, y counted upwards, and each
    // direction has a cursor id of its own.
    struct Case {
        double x;
        double y;
        int cursor;
    } cases[] = {{0.95, 0.5, 27217}, {0.5, 0.95, 27220}, {0.15, 0.85, 27224}, {0.85, 0.85, 27221},
                 {0.05, 0.5, 27219}, {0.5, 0.04, 27218}, {0.1, 0.1, 27223},   {0.9, 0.1, 27222}};
    for (const Case& c : cases) {
        EXPECT_EQ(tool.GetRotateCursor({c.x, c.y}), c.cursor) << c.x << "," << c.y;
        // The same position goes through the view as a plain move, to show that the mouse path
        // arrives at the same id as the direct question.
        Move(view, At(c.x, c.y));
        EXPECT_EQ(tool.GetCursorId(), c.cursor);
    }
    Move(view, At(0.5, 0.5));
    EXPECT_EQ(tool.GetCursorId(), 0);
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);
    tool.SetEnabled(0); // an enabled tool asks for the cross wherever the pointer is
    Move(view, {-30, 200});
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor) << "off the picture the cursor stays";
}

TEST_F(FreeAngleCrop, WithoutARecordPressesAreIgnored)
{
    // This tool is given no quadrilateral option, so it has nothing to place, move or drag.
    CFreeAngleCropTool lone;
    view.SetTool(&lone);
    freeangle_test::Client quiet;
    lone.Attach(&quiet);
    Press(view, At(0.5, 0.5));
    Move(view, At(0.6, 0.6), kLeftButton);
    EXPECT_TRUE(quiet.codes.empty());
    // The fixture's tool goes back on the view before the local one is destroyed at the end of the
    // test.
    view.SetTool(&tool);
}

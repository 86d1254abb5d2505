// The eyedropper and the point picker over an edit view that is never shown.
#include "edit/viewtools/CColorSelectInfo.h"
#include "edit/viewtools/CColorSelectTool.h"
#include "edit/viewtools/CPointSelectTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "imaging/CDIB.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestApplication.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace viewtool_test;

namespace pick_test {

// A 10 x 10 picture, white but for its top-left 2 x 2 block.
inline CDIBPtr CornerPicture()
{
    CDIBPtr image = edit_test::MakeImage(10, 10, 255);
    // Only red is listed; green is half of it and blue a quarter, so 100 becomes RGB(100, 50, 25).
    // Four different values make it visible which pixels took part in an average.
    const BYTE corner[2][2] = {{100, 20}, {40, 80}}; // [y][x]
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            image->SetPixel24(x, y, RGB(corner[y][x], corner[y][x] / 2, corner[y][x] / 4));
    return image;
}

// A 64-bit picture whose every pixel holds the four 16-bit channels given.
inline CDIBPtr DeepPicture(int width, int height, std::array<std::uint16_t, 4> channels)
{
    CDIBPtr image = edit_test::Factory()->GetDIB(width, height, 64);
    for (int y = 0; y < height; ++y) {
        // Rows are fetched one by one, so nothing here depends on how far apart they are stored. A
        // pixel is four channels of two bytes, hence the step of 8.
        BYTE* row = image->GetScanLine(y);
        for (int x = 0; x < width; ++x)
            std::memcpy(row + 8 * x, channels.data(), 8);
    }
    return image;
}

// The view is larger than the 10 x 10 picture on purpose: the tests need client points that lie
// off the picture.
class PickTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    ~PickTools() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(64, 64);
        view.SetImage(CornerPicture());
    }
    CEditDIBView view;
};

} // namespace pick_test

using pick_test::PickTools;

TEST_F(PickTools, CornerSamplesAverageInImageNeighboursBelowTwoToOne)
{
    // Client points are given as an image pixel and a step inside its screen pixels.
    struct Case {
        // A numerator of 1 means 1:1, where the sample averages the 3 x 3 block round the pixel,
        // less whatever falls outside the picture. Pixel (1, 0) keeps 6 of 9: the four corner
        // values and two white ones, (240 + 510) / 6 = 125. From 2:1 up the pixel's own value is
        // expected.
        int numerator;
        POINT pixel;
        POINT within;
        BYTE red;
    } cases[] = {
        {1, {0, 0}, {0, 0}, (100 + 20 + 40 + 80) / 4}, // 1:1: the corner and its 3 in-image neighbours
        {1, {1, 0}, {0, 0}, (100 + 20 + 40 + 80 + 255 * 2) / 6},
        {2, {0, 0}, {1, 1}, 100}, // 2:1: the exact pixel
        {2, {1, 0}, {1, 0}, 20},
        {3, {5, 5}, {2, 2}, 255},
    };
    CColorSelectTool tool;
    tool.SetMode(3);
    view.SetTool(&tool);
    Recorder<ColorSample> recorder;
    tool.Attach(&recorder);
    for (const Case& c : cases) {
        if (c.numerator == 1)
            view.SetFitted();
        else
            view.SetZoom(c.numerator, 1);
        view.SetCentre(QPointF(5, 5));
        recorder.heard.clear();
        // Client (0, 0) lies off the picture at each of these zooms. Going there first gives the
        // next move a fresh point, and the count of one below shows that this move itself reported
        // nothing.
        Move(view, {0, 0});
        const POINT at = view.ImageToView(c.pixel);
        const POINT client{at.x + c.within.x, at.y + c.within.y};
        // Guards the table: the step inside the enlarged pixel must still map back to the same
        // image pixel, or the expected red would belong to another one.
        ASSERT_EQ(view.ViewToImage(client), c.pixel);
        Move(view, client);
        ASSERT_EQ(recorder.heard.size(), 1u) << "nothing is reported off the picture";
        const ColorSample& s = recorder.heard.back().data;
        EXPECT_EQ(recorder.heard.back().code, CColorSelectTool::kHoverSample);
        EXPECT_EQ(s.Red(), c.red) << c.numerator << ":1 at " << c.pixel.x << "," << c.pixel.y;
    }
}

TEST_F(PickTools, DragSamplesEveryNewPointAndHoverIsReportedApart)
{
    CColorSelectTool tool;
    Recorder<ColorSample> recorder;
    tool.Attach(&recorder);
    view.SetTool(&tool);

    // The offsets below are client pixels from the picture's top-left corner, so the test doesn't
    // depend on where the view centres the picture.
    const POINT o = view.ImageToView({0, 0});
    auto at = [o](int x, int y) { return POINT{o.x + x, o.y + y}; };
    // Mode 0 closes the gate: the view behaves as if there were no tool.
    EXPECT_EQ(Move(view, at(5, 5)), 0);
    EXPECT_EQ(Press(view, at(5, 5)), 0);
    EXPECT_TRUE(recorder.heard.empty());

    tool.SetMode(1);
    EXPECT_EQ(Move(view, at(5, 5)), 1);
    EXPECT_EQ(Move(view, at(5, 5)), 1) << "still handled";
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{8})) << "the same point takes no new sample";
    Press(view, at(6, 5));
    Move(view, at(7, 5), kLeftButton);
    Move(view, at(7, 5), kLeftButton);
    Move(view, at(8, 6), kLeftButton);
    Release(view, at(8, 6));
    Move(view, at(9, 6));
    // Code 8 is a hover sample and 1 a sample with the button down. The press at (6, 5) and the
    // moves to (7, 5) and (8, 6) give the three 1s; the repeated move and the release on an
    // already sampled point add none. Hovering at (9, 6) gives the last 8.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{8, 1, 1, 1, 8}));

    // Off the picture nothing is reported and the readout hides.
    ASSERT_NE(tool.GetInfo(), nullptr);
    // The readout is given values first, so that losing them off the picture is a real change.
    tool.SetValues(1, 2, 3);
    EXPECT_TRUE(tool.GetInfo()->HasValues());
    Move(view, at(-3, -3));
    EXPECT_EQ(recorder.heard.size(), 5u);
    EXPECT_FALSE(tool.GetInfo()->HasValues());
    EXPECT_FALSE(tool.GetInfo()->isVisible());
}

TEST_F(PickTools, SixteenBitSamplesAtDepthFour)
{
    struct Case {
        int numerator;
        bool deep;
        std::array<std::uint16_t, 4> expected;
    } cases[] = {
        {2, true, {1000, 40000, 65535, 7}}, // the exact pixel's channels in stored order
        {1, true, {1000, 40000, 65535, 7}}, // a uniform neighbourhood averages to itself
        {2, false, {0, 0, 0, 0}},           // a 24-bit picture gives a zero sample
    };
    CColorSelectTool tool;
    tool.SetMode(3);
    // At depth 4 the channels are read back with Channel16 instead of Red, and the picture has to
    // be a 64-bit one to supply them.
    tool.SetSampleDepth(4);
    EXPECT_EQ(tool.GetSampleDepth(), 4);
    Recorder<ColorSample> recorder;
    tool.Attach(&recorder);
    view.SetTool(&tool);
    for (const Case& c : cases) {
        view.SetImage(c.deep ? pick_test::DeepPicture(10, 10, {1000, 40000, 65535, 7}) : pick_test::CornerPicture());
        if (c.numerator == 1)
            view.SetFitted();
        else
            view.SetZoom(c.numerator, 1);
        view.SetCentre(QPointF(5, 5));
        recorder.heard.clear();
        Move(view, {0, 0});
        Move(view, view.ImageToView({0, 0}));
        // The 24-bit picture must pass here as well: its sample is reported once with zero
        // channels, not left out.
        ASSERT_EQ(recorder.heard.size(), 1u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(recorder.heard.back().data.Channel16(i), c.expected[i]) << "channel " << i;
    }
}

TEST_F(PickTools, ReadoutShowsARedSampleAsRed)
{
    CColorSelectInfo info;
    info.SetValues(255, 0, 0);
    const QImage shot = info.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const int w = shot.width();
    const int h = shot.height();
    // The swatch fills the left two thirds of the readout and three rows share the rest. The
    // probes sit two or three pixels from a row's edge, presumably clear of any text, so they meet
    // the row's background.
    const int b = (2 * w) / 3;
    EXPECT_EQ(shot.pixel(b / 2, h / 2) & 0xFFFFFF, 0xFF0000u) << "the swatch";
    EXPECT_EQ(shot.pixel(b + 2, h / 3 + 2) & 0xFFFFFF, 0x006400u) << "the green row";
    EXPECT_EQ(shot.pixel(b + 2, h - 3) & 0xFFFFFF, 0x0000C8u) << "the blue row";
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << "the rounded corner lets the picture through";
    // A negative red value serves as "no values".
    info.SetValues(-1, 0, 0);
    EXPECT_FALSE(info.HasValues());
}

TEST_F(PickTools, TheSwatchIsDrawnThroughTheScreensProfileAndTheValuesStayAsSampled)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    const ColorManagerPtr display = screen.Screen();
    ASSERT_TRUE(display.Get());
    CColorSelectInfo info;
    info.SetValues(200, 60, 30);
    // Grabs the readout anew on each call, so the same probe can be compared before and after the
    // colour manager is set. The x is half of the swatch's two thirds of the width.
    const auto swatch = [&] {
        const QImage shot = info.grab().toImage();
        return shot.pixel((2 * shot.width()) / 6, shot.height() / 2) & 0xFFFFFF;
    };
    // Without a colour manager the values are painted unchanged: 200, 60, 30 is C8, 3C, 1E.
    EXPECT_EQ(swatch(), 0xC83C1Eu);
    info.SetDisplayColorManager(display);
    // The expected colour comes from the same transform instead of a fixed number. The bytes are
    // in blue, green, red order, which is why they are swapped back for qRgb.
    BYTE pixel[3] = {30, 60, 200};
    ASSERT_TRUE(display.Get()->TransformRowsInPlace(pixel, 1, 1, 3));
    EXPECT_EQ(swatch(), static_cast<unsigned>(qRgb(pixel[2], pixel[1], pixel[0]) & 0xFFFFFF));
    EXPECT_EQ(info.Red(), 200) << "the values are the sample's";
    info.SetDisplayColorManager({});
}

TEST_F(PickTools, PointsAreFractionsWithTheSecondFromTheBottom)
{
    // Width and height differ, so a fraction divided by the wrong one would show.
    view.SetImage(edit_test::MakeImage(10, 8, 0));
    view.SetFitted();
    const POINT o = view.ImageToView({0, 0});
    auto at = [o](int x, int y) { return POINT{o.x + x, o.y + y}; };
    CPointSelectTool tool;
    view.SetTool(&tool);
    Recorder<std::array<double, 2>> recorder;
    tool.Attach(&recorder);
    struct Case {
        POINT client;
        bool reported;
        double x;
        double y;
    } cases[] = {
        {at(0, 0), true, 0.0, 1.0},
        {at(9, 7), true, 0.9, 1.0 / 8},
        {at(-1, 0), false, 0, 0},
        {at(10, 0), false, 0, 0},
        {at(0, 8), false, 0, 0},
    };
    // The tool has not been enabled yet, and presses are still reported. Client row y gives (8 -
    // y) / 8, so the top row is 1.0 and row 7 is 1 / 8; column x gives x / 10, so column 9 is 0.9.
    // The points one pixel past an edge must report nothing.
    for (const Case& c : cases) {
        recorder.heard.clear();
        Press(view, c.client);
        ASSERT_EQ(recorder.heard.size(), c.reported ? 1u : 0u) << c.client.x << "," << c.client.y;
        if (c.reported) {
            EXPECT_EQ(recorder.heard[0].code, CPointSelectTool::kPicked);
            EXPECT_DOUBLE_EQ(recorder.heard[0].data[0], c.x);
            EXPECT_DOUBLE_EQ(recorder.heard[0].data[1], c.y);
        }
    }

    recorder.heard.clear();
    EXPECT_EQ(Move(view, at(3, 3)), 0) << "a disabled tool lets the view have hover";
    tool.SetEnabled(1);
    // Enabling alone leaves the cursor as it was; the cross appears with the next move over the
    // picture.
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Move(view, at(3, 3)), 1);
    EXPECT_EQ(view.cursor().shape(), Qt::CrossCursor);
    tool.m_reportHover = 1;
    Move(view, at(3, 3));
    Move(view, at(4, 3), kLeftButton);
    Release(view, at(4, 3));
    tool.PickAt(at(5, 5), FALSE);
    tool.PickAt(at(5, 5), TRUE);
    EXPECT_EQ(tool.PickCentre(), 1); // the middle of the view lies on the picture
    // Six calls, six codes in call order: hover 22, move with the button down 4, release 23,
    // PickAt with FALSE 22, PickAt with TRUE 4, PickCentre 4.
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{22, 4, 23, 22, 4, 4}));

    CPointSelectTool lone;
    // A tool that was never given to a view has no centre to pick and answers 0.
    EXPECT_EQ(lone.PickCentre(), 0);
}

// The straightening line and the grid over an edit view that is never shown.
#include "edit/viewtools/CRotateAngleTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "edit/CEditMgr.h"
#include "edit/CFilterGrid.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"
#include "tests/core/utilities3/ColorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestApplication.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

using namespace viewtool_test;

namespace straighten_test {

// SetUp puts a 200 x 100 grey picture into a 400 x 300 view, where it lies at 100 % from (100,
// 100) to (300, 200), then sets the tool on the view and the recorder on the tool. Mouse messages
// reach the tool through the view, and the tests judge it by its reports and by grabbed pixels.
class Straighten : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    // Members are destroyed in reverse order, the recorder and the tool before the view, so the
    // view must let go of the tool while both still live.
    ~Straighten() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(400, 300);
        view.SetImage(edit_test::MakeImage(200, 100, 200));
        view.SetTool(&tool);
        tool.Attach(&recorder);
    }
    CEditDIBView view;
    CRotateAngleTool tool;
    Recorder<double> recorder;
};

} // namespace straighten_test

using straighten_test::Straighten;

TEST_F(Straighten, ReleaseReportsTheLinesAngle)
{
    // Client y grows downwards: 200 to the right and 100 down is a slope of 0.5, about 26.57
    // degrees, and counts as positive. A line rising to the right gives the negative angle.
    const double falling = std::atan(0.5) * 180 / 3.141592653589793;
    // The angle belongs to the line, not to the stroke: (100, 100) to (300, 200) and the way back
    // expect the same value. Two equal points have no direction and count as vertical, 90.
    struct Case {
        const char* what;
        POINT from;
        POINT to;
        double angle;
    } cases[] = {
        {"vertical", {100, 100}, {100, 250}, 90.0},
        {"horizontal", {50, 100}, {250, 100}, 0.0},
        {"falling to the right", {100, 100}, {300, 200}, falling},
        {"the same line drawn right to left", {300, 200}, {100, 100}, falling},
        {"rising to the right", {100, 200}, {300, 100}, -falling},
        {"a click without movement", {120, 80}, {120, 80}, 90.0},
    };
    tool.SetEnabled(1);
    for (const Case& c : cases) {
        // One tool serves every case, so the earlier report is dropped first; the size check below
        // then shows that press, move and release together report exactly once.
        recorder.heard.clear();
        EXPECT_EQ(Press(view, c.from), 1) << c.what;
        EXPECT_TRUE(view.HasToolCapture());
        Move(view, c.to, kLeftButton);
        EXPECT_EQ(Release(view, c.to), 1);
        EXPECT_FALSE(view.HasToolCapture());
        ASSERT_EQ(recorder.heard.size(), 1u) << c.what;
        EXPECT_EQ(recorder.heard[0].code, CRotateAngleTool::kAngle);
        EXPECT_NEAR(recorder.heard[0].data, c.angle, 1e-9) << c.what;
    }

    // Switched off, the tool answers press and release with 0 where it answered 1 before.
    tool.SetEnabled(0);
    recorder.heard.clear();
    EXPECT_EQ(Press(view, {10, 10}), 0);
    EXPECT_EQ(Release(view, {20, 30}), 0);
    EXPECT_TRUE(recorder.heard.empty()) << "a disabled tool reports nothing";
}

TEST_F(Straighten, PictureIsFittedNeverEnlargedAndCentred)
{
    // The expected scale is the smaller ratio of view to picture, capped at 1. For 800 x 300 that
    // is min(0.5, 1) = 0.5, giving 400 x 150 and a top margin of (300 - 150) / 2 = 75; for 400 x
    // 600 it is min(1, 0.5), giving 200 x 300 and a left margin of 100.
    struct Case {
        int width;
        int height;
        RECT expected;
    } cases[] = {
        {200, 100, {100, 100, 300, 200}}, // smaller: 100 %, centred
        {800, 300, {0, 75, 400, 225}},    // wider: shrunk by the width
        {400, 600, {100, 0, 300, 300}},   // taller: shrunk by the height
        {400, 300, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        view.SetImage(edit_test::MakeImage(c.width, c.height, 0));
        EXPECT_EQ(tool.GetFitRect(), c.expected) << c.width << "x" << c.height;
    }
    view.SetImage({});
    EXPECT_EQ(tool.GetFitRect(), (RECT{0, 0, 0, 0}));
}

TEST_F(Straighten, EnabledToolPaintsThePictureAndTheLine)
{
    // A 64-bit picture shows through its 24-bit conversion.
    CDIBPtr deep = edit_test::Factory()->GetDIB(200, 100, 64);
    // Each pixel has four 16-bit channels, so a row holds 800 values. 150 << 8 is 0x9600, whose
    // high byte is the 0x96 expected on the screen; memcpy writes it without casting the byte row
    // to a wider type.
    for (int y = 0; y < 100; ++y) {
        BYTE* row = deep->GetScanLine(y);
        for (int x = 0; x < 200 * 4; ++x) {
            const std::uint16_t v = 150 << 8;
            std::memcpy(row + 2 * x, &v, 2);
        }
    }
    view.SetImage(deep);
    tool.SetEnabled(1);
    // The grab below is taken with the button still down. The line runs along y = 150 from x 120
    // to 280, so (200, 150) lies on it while (110, 110) is picture only.
    Press(view, {120, 150});
    Move(view, {280, 150}, kLeftButton);
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(110, 110) & 0xFFFFFF, 0x969696u) << "the picture";
    EXPECT_EQ(shot.pixel(50, 50) & 0xFFFFFF, 0x303030u) << "the background";
    // Drawn smoothly: a light core over two rows, darker rows beside it.
    EXPECT_GT(std::max(qRed(shot.pixel(200, 149)), qRed(shot.pixel(200, 150))), 0x96 + 16) << "the line's light core";
    EXPECT_LT(std::min(qRed(shot.pixel(200, 148)), qRed(shot.pixel(200, 151))), 0x96) << "its dark border";
    Release(view, {280, 150});

    tool.SetEnabled(0);
    const QImage plain = view.grab().toImage();
    EXPECT_EQ(plain.pixel(200, 150) & 0xFFFFFF, 0x969696u) << "off, the view paints itself";
}

TEST_F(Straighten, ThePictureIsShownThroughTheViewsScreenProfile)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    ASSERT_TRUE(screen.managers);
    view.SetImage(edit_test::MakeImage(200, 100, 200));
    tool.SetEnabled(1);
    const QRgb plain = view.grab().toImage().pixel(110, 110);
    EXPECT_EQ(plain & 0xFFFFFF, 0xC8C8C8u);
    view.SetColorManager(screen.managers);
    tool.SetEnabled(1);
    const QRgb managed = view.grab().toImage().pixel(110, 110);
    // The expected colour comes from the screen's own transform, applied to one pixel in B, G, R
    // order; hence red is compared with grey[2]. One step of rounding is allowed per channel.
    BYTE grey[3] = {200, 200, 200};
    ASSERT_TRUE(screen.Screen().Get()->TransformRowsInPlace(grey, 1, 1, 3));
    EXPECT_NE(managed & 0xFFFFFF, plain & 0xFFFFFF) << "a wide-gamut screen shows the copy converted";
    EXPECT_LE(std::abs(qRed(managed) - grey[2]), 1);
    EXPECT_LE(std::abs(qGreen(managed) - grey[1]), 1);
    EXPECT_LE(std::abs(qBlue(managed) - grey[0]), 1);
    tool.SetEnabled(0);
    // The screen set-up lives in this test's locals while the view belongs to the fixture, so the
    // view must give the managers up before the locals end.
    view.SetColorManager(nullptr);
}

// Each change that alters what the screen shows is followed at the next paint; none leaves the
// copy converted before it on the screen.
TEST_F(Straighten, TheScreenCopyFollowsThePictureTheManagerAndItsTransform)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    ASSERT_TRUE(screen.managers);
    // A second screen set-up whose pictures are already in the screen's space: nothing to convert.
    orquil::test::CTestColorOptions sameSpace = screen.options;
    sameSpace.input = orquil::test::PathText(screen.wide);
    ColorOptionsRef sameHolder;
    sameHolder.Reset(&sameSpace);
    auto plainScreen =
        std::make_shared<CMultiMonitorColorManager>(sameHolder, CMultiMonitorColorManager::Display, nullptr);

    // Saturated colours move far between the two spaces; greys hardly do.
    auto picture = [](BYTE blue, BYTE green, BYTE red) {
        CDIBPtr image = edit_test::MakeImage(200, 100, 0);
        for (int y = 0; y < 100; ++y) {
            BYTE* row = image->GetScanLine(y);
            for (int x = 0; x < 200; ++x) {
                row[3 * x] = blue;
                row[3 * x + 1] = green;
                row[3 * x + 2] = red;
            }
        }
        return image;
    };
    auto converted = [&](BYTE blue, BYTE green, BYTE red) {
        BYTE bgr[3] = {blue, green, red};
        // EXPECT and not ASSERT: a fatal check returns without a value, which a lambda with a
        // result cannot do.
        EXPECT_TRUE(screen.Screen().Get()->TransformRowsInPlace(bgr, 1, 1, 3));
        return qRgb(bgr[2], bgr[1], bgr[0]) & 0xFFFFFFu;
    };
    auto shown = [&] { return view.grab().toImage().pixel(110, 110) & 0xFFFFFF; };
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
               std::abs(qBlue(a) - qBlue(b)) <= 1;
    };

    view.SetImage(picture(0, 200, 0));
    view.SetColorManager(screen.managers);
    tool.SetEnabled(1);
    const QRgb green = converted(0, 200, 0);
    // If the transform left this green as it is, the checks that follow could not tell a converted
    // copy from an unconverted one.
    ASSERT_FALSE(near(green, 0x00C800u)) << "the screen converts";
    EXPECT_TRUE(near(shown(), green));

    // Steps build on each other: each starts from the picture, manager and options its predecessor
    // left, so their order is part of the test.
    struct Step {
        const char* change;
        std::function<void()> apply;
        QRgb expected;
    };
    // Each converted(...) is worked out while this array is built, before any step runs and thus
    // with the sRGB input profile still in the options. Worked out after the step that switches to
    // the wide profile, it would give other numbers.
    const Step steps[] = {
        {"another picture",
         [&] {
             view.SetImage(picture(0, 0, 200));
             tool.SetEnabled(1);
         },
         converted(0, 0, 200)},
        {"another manager", [&] { view.SetColorManager(plainScreen); }, 0xC80000u},
        {"the first manager again", [&] { view.SetColorManager(screen.managers); }, converted(0, 0, 200)},
        {"a new transform: the pictures' profile is now the screen's",
         [&] {
             screen.options.input = orquil::test::PathText(screen.wide);
             // A changed profile path is followed by Invalidate; the enabled switch in the last
             // two steps has to be noticed without it.
             screen.Screen().Get()->Invalidate();
         },
         0xC80000u},
        {"the transform back",
         [&] {
             screen.options.input = orquil::test::PathText(screen.sRGB);
             screen.Screen().Get()->Invalidate();
         },
         converted(0, 0, 200)},
        {"colour management switched off", [&] { screen.options.enabled = 0; }, 0xC80000u},
        {"and on again", [&] { screen.options.enabled = 1; }, converted(0, 0, 200)},
    };
    for (const Step& step : steps) {
        step.apply();
        const QRgb now = shown();
        EXPECT_TRUE(near(now, step.expected))
            << step.change << ": shown " << std::hex << now << ", expected " << step.expected;
    }
    tool.SetEnabled(0);
    view.SetColorManager(nullptr);
    // The manager was built on sameHolder, which refers to the local sameSpace, so they are given
    // up in that order, after the view has let go.
    plainScreen.reset();
    sameHolder.Release();
}

TEST_F(Straighten, PaintsReuseTheScreenCopyUntilSomethingChanges)
{
    orquil::test::ScopedTempDir folder;
    orquil::test::WideGamutScreen screen(folder.path());
    ASSERT_TRUE(screen.managers);
    view.SetColorManager(screen.managers);
    tool.SetEnabled(1);
    (void)view.grab();
    EXPECT_EQ(tool.GetScreenConversionCount(), 1);
    (void)view.grab();
    Press(view, {120, 150});
    Move(view, {280, 150}, kLeftButton);
    (void)view.grab();
    Release(view, {280, 150});
    // A change of options that builds the same transform again keeps the copy too.
    screen.Screen().Get()->Invalidate();
    (void)view.grab();
    EXPECT_EQ(tool.GetScreenConversionCount(), 1) << "paints, a drag and an unchanged transform convert nothing";
    // Here the options really differ, so the rebuilt transform differs too and the copy is made
    // anew, although the input profile now equals the screen's.
    screen.options.input = orquil::test::PathText(screen.wide);
    screen.Screen().Get()->Invalidate();
    (void)view.grab();
    EXPECT_EQ(tool.GetScreenConversionCount(), 2) << "a new transform converts once";
    tool.SetEnabled(0);
    view.SetColorManager(nullptr);
}

TEST_F(Straighten, GridLinesAreBlackWithWhiteBesideThem)
{
    QImage canvas(200, 100, QImage::Format_RGB32);
    // Mid-grey leaves room both ways: at half opacity black gives about 64 and white about 192,
    // clear of the limits 100 and 160 used below.
    canvas.fill(QColor(128, 128, 128));
    CFilterGrid grid;
    {
        QPainter painter(&canvas);
        CDC dc(&painter);
        // Right and bottom are exclusive, so the area covers columns 10 to 110. The last line
        // falls on column 110; its light neighbour, 111, lies outside and must stay 128.
        const RECT area{10, 10, 111, 70};
        grid.Draw(&dc, &area);
        EXPECT_EQ(canvas.pixel(10, 40), QColor(128, 128, 128).rgb()) << "hidden draws nothing";
        grid.SetVisible(1);
        grid.Draw(&dc, &area);
    }
    struct Column {
        int x;
        int kind; // -1 dark, 1 light, 0 untouched
    } columns[] = {{10, -1}, {11, 1}, {12, 0}, {60, -1}, {61, 1}, {110, -1}, {111, 0}, {9, 0}};
    for (const Column& c : columns) {
        const int red = qRed(canvas.pixel(c.x, 40));
        if (c.kind < 0)
            EXPECT_LT(red, 100) << "x " << c.x;
        else if (c.kind > 0)
            EXPECT_GT(red, 160) << "x " << c.x;
        else
            EXPECT_EQ(red, 128) << "x " << c.x;
    }
    EXPECT_LT(qRed(canvas.pixel(40, 10)), 100) << "the first row is dark";
    EXPECT_GT(qRed(canvas.pixel(40, 11)), 160);

    // The session's grid is the one the view paints, hidden until a page shows it.
    CEditMgr session;
    session.Attach(&view, nullptr, nullptr, 0);
    CFilterGrid* shown = session.GetOrCreateGrid();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(session.GetOrCreateGrid(), shown);
    EXPECT_EQ(view.GetGrid(), shown);
    EXPECT_FALSE(shown->IsVisible());
    EXPECT_EQ(shown->GetOpacity(), 0.5);
    shown->SetVisible(1);
    tool.SetEnabled(0);
    const QImage shot = view.grab().toImage();
    EXPECT_LT(qRed(shot.pixel(150, 50)), 0x30) << "a dark line on the view's edge grid";
    // Deleting has to clear the view's pointer too, or its next paint would use a grid that is
    // gone.
    session.DeleteGrid();
    EXPECT_EQ(view.GetGrid(), nullptr);
    EXPECT_EQ(session.GetGrid(), nullptr);
}

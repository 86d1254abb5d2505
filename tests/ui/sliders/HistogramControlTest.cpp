// The histogram display, its statistics panel and the levels marker.
#include "ui/sliders/CHistogramDlg.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/HistogramDisplay.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/ui/sliders/SliderTestSupport_i39a.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <functional>
#include <utility>

namespace {

using namespace orquil::test::sliders_i39a;

// Two 16 by 16 pictures with known counts. The grey one holds 16 pixels at each multiple of 16
// from 0 to 240. In the colour one, blue takes the same values across x and green takes them down
// y, while red runs backwards from 255 to 15. Each value in use therefore has the same count, 16,
// which the curve and swap checks below rely on.
CDIBPtr HistogramTestImage(bool grey)
{
    // The instance has to exist before Acquire hands out the factory used for either picture.
    CDIBFactory::CreateInstance();
    auto factory = CDIBFactory::Acquire();
    if (grey) {
        CDIBPtr dib = factory->GetGreyDIB(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                dib->GetScanLine(y)[x] = static_cast<BYTE>(x * 16);
        return dib;
    }
    CDIBPtr dib = factory->GetDIB(16, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            BYTE* p = dib->GetScanLine(y) + 3 * x;
            p[0] = static_cast<BYTE>(x * 16);
            p[1] = static_cast<BYTE>(y * 16);
            p[2] = static_cast<BYTE>(255 - x * 16);
        }
    return dib;
}

// Fixture for a display of 256 by 120 pixels. With one pixel of margin on each side the plot
// covers columns 1 to 254 and rows 1 to 118, which is where the pixel coordinates in the tests
// come from. Parent is a member, so it exists before SetUp creates the child in it.
class HistogramDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadEnglishBundle());
        display = new HistogramDisplay(&parent);
        ASSERT_TRUE(display->Create(u"", RECT{0, 0, 256, 120}, &parent, 5));
        // Plain drawing gives exact colours at exact pixels; smoothing would blend the edges that
        // the tests compare.
        display->SetSmoothDrawing(0);
    }
    // The mask drops the alpha byte, so results compare with plain 0xRRGGBB numbers. The cast cuts
    // a fractional LevelX down to the column that contains it.
    QRgb At(const QImage& image, double x, int y) { return image.pixel(static_cast<int>(x), y) & 0xFFFFFF; }

    RecordingParent parent;
    HistogramDisplay* display = nullptr;
};

// The automatic height follows the width between two limits. In proportion to 300 giving 9, a
// width of 400 would give 12 and 20 would give less than 1, but the expected heights stop at 10
// and 3. A height set by hand replaces the automatic one.
TEST_F(HistogramDisplayTest, AutomaticBandFollowsTheWidth)
{
    const struct {
        int width, band;
    } cases[] = {{300, 9}, {60, 3}, {400, 10}, {20, 3}};
    for (const auto& c : cases) {
        display->resize(c.width, 100);
        EXPECT_EQ(display->BandHeight(), c.band) << c.width;
    }
    display->SetBandHeight(4);
    EXPECT_EQ(display->BandHeight(), 4);
}

// Drags from right to left, so the range has to come out ordered although it starts at its upper
// end. With the left margin of 1, column 201 is level 200 and column 51 is level 50. No image is
// set, so on the flat background just the selection can change the pixels of row 40.
TEST_F(HistogramDisplayTest, DragSelectsARangeAndFillsFromTheLevelsOwnX)
{
    display->SetBackgroundColors(0x404040, 0x404040);
    display->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(201, 50));
    display->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(201, 50)); // level 200
    display->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(51, 50));  // level 50
    EXPECT_EQ(display->GetSelectionMin(), 50);
    EXPECT_EQ(display->GetSelectionMax(), 200);
    const QImage shown = display->Render();
    // Both end levels belong to the filled range, and two pixels outside either end the background
    // is untouched.
    EXPECT_EQ(At(shown, display->LevelX(50), 40), 0xC0C0C0u);
    EXPECT_EQ(At(shown, display->LevelX(200), 40), 0xC0C0C0u);
    EXPECT_EQ(At(shown, display->LevelX(200) + 2, 40), 0x404040u);
    EXPECT_EQ(At(shown, display->LevelX(50) - 2, 40), 0x404040u);
    display->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(51, 50));
    EXPECT_FALSE(display->IsDragging());
    // Releasing the button ends the drag but keeps the range it selected.
    EXPECT_EQ(display->GetSelectionMin(), 50);
    EXPECT_EQ(display->GetSelectionMax(), 200);
    // Four mouse messages have gone in by now, but the parent has been told twice: press and
    // release add nothing to the count for the two moves.
    EXPECT_EQ(parent.Of(kHistogramMouseMoved).size(), 2u);
    // Without the button the range collapses to a single level: column 11 less the margin gives 10
    // for both ends.
    display->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(11, 50)); // a plain move reads the level under it
    EXPECT_EQ(display->GetSelectionMin(), 10);
    EXPECT_EQ(display->GetSelectionMax(), 10);
}

// With selection off, the press is neither consumed nor taken as the start of a drag, so the
// message goes on to normal handling. A null message is answered with false as well.
TEST_F(HistogramDisplayTest, SelectionOffLeavesTheButtonAlone)
{
    display->EnableSelection(0);
    MSG press{display->GetHwnd(), WM_LBUTTONDOWN, 0, 0};
    EXPECT_FALSE(display->PreTranslateMessage(&press));
    EXPECT_FALSE(display->IsDragging());
    EXPECT_FALSE(display->PreTranslateMessage(nullptr));
}

TEST_F(HistogramDisplayTest, NoDataTextForMissingOrEmptyComparison)
{
    // A COLORREF keeps red in its low byte and a QRgb keeps it in the third, so 0x0000FF set here
    // is looked for as 0xFF0000 in the picture.
    display->SetTextColor(0x0000FF);
    display->SetDisplay(3, 1, 1, 1, 1, nullptr, 0);
    // Renders anew on each call and looks for a single pixel in the pure text colour, which is
    // enough because the edges of letters may be blended.
    auto hasText = [&] {
        const QImage shown = display->Render();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) == 0xFF0000u)
                    return true;
        return false;
    };
    EXPECT_FALSE(display->SetImage(CDIBPtr()));
    EXPECT_TRUE(hasText());
    ASSERT_TRUE(display->SetImage(HistogramTestImage(false)));
    EXPECT_FALSE(hasText());
    // The picture is still loaded, but comparing needs two histograms and the second one has no
    // counts yet.
    display->SetCompareMode(1);
    EXPECT_TRUE(hasText()); // the comparison histogram is empty
    // One missing picture makes the whole call report failure, yet the display stays in compare
    // mode and goes on counting two channels.
    EXPECT_FALSE(display->SetImages(HistogramTestImage(false), CDIBPtr()));
    EXPECT_TRUE(hasText());
    EXPECT_EQ(display->GetChannelCount(), 2);
}

// A null set is accepted and leaves a set that has data with all counts at zero. That differs from
// having no data: neither the text nor a curve may appear.
TEST_F(HistogramDisplayTest, ZeroCountsShowOnlyBackgroundAndBand)
{
    display->SetBackgroundColors(0x303030, 0x303030);
    display->SetDisplay(3, 1, 1, 1, 1, nullptr, 0);
    ASSERT_TRUE(display->SetHistogramSet(nullptr));
    EXPECT_TRUE(display->GetHistogramSet()->HasData());
    const QImage shown = display->Render();
    // Samples a grid that ends at row 99, above the colour band at the bottom of the plot. Equal
    // top and bottom colours rule out a gradient, so one value fits all samples.
    for (int y = 1; y < 100; y += 7)
        for (int x = 1; x < 255; x += 5)
            ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, 0x303030u) << x << "," << y;
}

// With these levels each input maps to itself, so the curve has to climb evenly from the bottom
// left of the plot to its top right.
TEST_F(HistogramDisplayTest, LevelsCurveIsTheDiagonal)
{
    display->SetBackgroundColors(0x000000, 0x000000);
    const HistogramLevels levels{1.0, 255, 0, 255, 0};
    display->SetHistogramSet(nullptr);
    display->SetDisplay(3, 0, 0, 0, 0, &levels, 0);
    const QImage shown = display->Render();
    // Row 118 is the last one of the plot, so 119 is its exclusive end.
    const int baseline = 118 + 1 - display->BandHeight(); // plot bottom (exclusive) minus the band
    // The height available to the curve. For a band of 8 rows, baseline is 111 and f is 110: level
    // 255 lands on row 1, the top of the plot, and level 128 on 111 - 55.2, cut to row 55.
    const double f = baseline - 1;
    for (int k : {1, 64, 128, 200, 255}) { // level 0 sits on the band's top row, which covers it
        const int y = static_cast<int>(baseline - k * f / 255);
        EXPECT_EQ(At(shown, display->LevelX(k), y), 0xB4B4B4u) << k;
    }
}

// Channel 0 is asked for both times. A grey picture overrides that with its single luminance
// channel and a neutral band, while the colour picture gets the red curve's band.
TEST_F(HistogramDisplayTest, GreyImageDrawsLuminanceAndAWhiteBand)
{
    display->SetBackgroundColors(0xC0C0C0, 0xC0C0C0);
    display->SetDisplay(0, 0, 0, 0, 0, nullptr, 0);
    ASSERT_TRUE(display->SetImage(HistogramTestImage(true)));
    EXPECT_TRUE(display->GetHistogramSet()->IsGrey());
    EXPECT_EQ(display->GetChannelCount(), 1);
    const QImage shown = display->Render();
    // The last column and last row inside the margins, where the band reaches its brightest level.
    const QRgb bandEnd = shown.pixel(254, 118);
    EXPECT_GT(qBlue(bandEnd), 200);
    EXPECT_EQ(qRed(bandEnd), qBlue(bandEnd));
    // The luminance curve (l = 192 - 129 = 63 on this background) rises over level 0.
    const int baseline = 118 + 1 - display->BandHeight();
    // Level 0 has 16 pixels, as many as any other level in the picture, so its column is filled
    // well above the baseline and two rows up is inside the curve.
    EXPECT_EQ(At(shown, display->LevelX(0), baseline - 2), qRgb(63, 63, 63) & 0xFFFFFF);
    ASSERT_TRUE(display->SetImage(HistogramTestImage(false)));
    EXPECT_GT(qRed(display->Render().pixel(254, 118)), 200); // channel 0: red band
    EXPECT_LT(qBlue(display->Render().pixel(254, 118)), 60);
}

// On the two light backgrounds l is the background less 129 (192 gives 63, 255 gives 126) and u is
// 64 more than l. On the dark one l is the full 255. In all three rows t is a quarter of l,
// rounded down: 255 gives 63, 126 gives 31.
TEST_F(HistogramDisplayTest, CurveTonesFollowTheBackground)
{
    const struct {
        COLORREF background;
        int l, u, t;
    } cases[] = {{0x202020, 255, 143, 63}, {0xC0C0C0, 63, 127, 15}, {0xFFFFFF, 126, 190, 31}};
    for (const auto& c : cases) {
        display->SetBackgroundColors(c.background, c.background);
        const auto tones = display->Tones();
        EXPECT_EQ(tones.l, c.l);
        EXPECT_EQ(tones.u, c.u);
        EXPECT_EQ(tones.t, c.t);
    }
}

// Smoothed pixels have no predictable exact colour, so this counts those clearly brighter than the
// 0x20 background. Stopping at row 100 keeps the bright end of the band out of the count.
TEST_F(HistogramDisplayTest, SmoothCurvesDrawOnADarkBackground)
{
    display->SetSmoothDrawing(1);
    display->SetBackgroundColors(0x202020, 0x202020);
    display->SetDisplay(3, 1, 1, 1, 1, nullptr, 0);
    ASSERT_TRUE(display->SetImage(HistogramTestImage(false)));
    const QImage shown = display->Render();
    int bright = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 256; ++x)
            if (qGray(shown.pixel(x, y)) > 0x60)
                ++bright;
    EXPECT_GT(bright, 100);
    EXPECT_FALSE(shown.isNull());
}

// Twelve rows less the two margins leave 10, all of them taken by the band. Render then returns a
// null image, so its callers have to expect one.
TEST_F(HistogramDisplayTest, PlotNoTallerThanTheBandShowsNothing)
{
    display->resize(256, 12); // plot height 10 = band height 8? use a fixed band to be sure
    display->SetBandHeight(10);
    EXPECT_TRUE(display->Render().isNull());
}

// A window painted again draws what it holds now, whichever way it was changed since the last
// paint, even through the histogram set it hands out, which it never hears of.
TEST_F(HistogramDisplayTest, APaintAfterAChangeShowsTheChange)
{
    // Each case changes one thing that the picture depends on, and the change must be visible or
    // the inequality below fails. The name is printed with a failure, since the lambdas can't be
    // told apart.
    const struct {
        const char* change;
        std::function<void(HistogramDisplay&)> apply;
    } cases[] = {
        {"another picture", [](HistogramDisplay& d) { d.SetImage(HistogramTestImage(true)); }},
        {"counts changed through the set",
         [](HistogramDisplay& d) {
             // Writes straight into the counts that the display draws from, with no call that
             // could mark it as changed. Red 15 holds 16 pixels (the column x = 15) and red 100
             // holds none, so the swap moves a spike while the total stays the same.
             Histogram* record = d.GetHistogramSet()->GetRecord(-1);
             std::swap(record->red[15], record->red[100]);
         }},
        {"selected record of the set", [](HistogramDisplay& d) { d.GetHistogramSet()->Select(1); }},
        {"size", [](HistogramDisplay& d) { d.resize(200, 90); }},
        {"margins", [](HistogramDisplay& d) { d.SetMargins(10, 5, 10, 5); }},
        {"band height", [](HistogramDisplay& d) { d.SetBandHeight(20); }},
        {"background", [](HistogramDisplay& d) { d.SetBackgroundColors(0x202020, 0x808080); }},
        {"curves shown", [](HistogramDisplay& d) { d.SetDisplay(0, 1, 0, 0, 0, nullptr, 0); }},
        {"levels curve",
         [](HistogramDisplay& d) {
             HistogramLevels levels;
             levels.gamma = 2.0;
             d.SetDisplay(3, 1, 1, 1, 1, &levels, 0);
         }},
        {"smoothing", [](HistogramDisplay& d) { d.SetSmoothDrawing(1); }},
        {"border", [](HistogramDisplay& d) { d.SetBorder(1); }},
        {"comparison",
         [](HistogramDisplay& d) {
             d.SetCompareMode(1);
             d.SetImages(HistogramTestImage(false), HistogramTestImage(true));
         }},
        {"dragged range",
         [](HistogramDisplay& d) {
             // The button is left down, so the paint happens in the middle of the drag.
             d.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(201, 50));
             d.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(201, 50));
             d.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(51, 50));
         }},
        {"no data", [](HistogramDisplay& d) { d.SetImage(CDIBPtr()); }},
    };
    // Grabbing goes through the widget's paint handling, unlike a direct call to Render. Both are
    // brought to one format because images in different formats don't compare equal.
    auto painted = [](HistogramDisplay& d) { return d.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    for (const auto& c : cases) {
        // The cases share one display, so the settings they change are put back first. Otherwise a
        // case could start from the result of the one before it and show no difference.
        display->resize(256, 120);
        display->SetMargins(1, 1, 1, 1);
        display->SetBandHeight(-1);
        display->SetBackgroundColors(0x404040, 0x404040);
        display->SetDisplay(3, 1, 1, 1, 1, nullptr, 0);
        display->SetSmoothDrawing(0);
        display->SetBorder(0);
        display->SetCompareMode(0);
        // Ends the drag that the dragged range case leaves open; for the other cases there is no
        // drag to end.
        display->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(51, 50));
        ASSERT_TRUE(display->SetImage(HistogramTestImage(false)));
        const QImage before = painted(*display);
        ASSERT_EQ(before, display->Render().convertToFormat(QImage::Format_RGB32)) << c.change;
        // A second paint with nothing changed must give the same picture, so a later difference
        // can be put down to the case alone.
        ASSERT_EQ(painted(*display), before) << c.change;
        c.apply(*display);
        const QImage after = painted(*display);
        // Being different isn't enough, as a partly updated picture would differ too; the next
        // check compares with a fresh Render.
        EXPECT_NE(after, before) << c.change;
        EXPECT_EQ(after, display->Render().convertToFormat(QImage::Format_RGB32)) << c.change;
    }
}

// Fixture for the statistics panel joined to a display. The bundle has to be loaded before the
// panel is created, because the panel takes its controls from a template in it.
class HistogramStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadEnglishBundle());
        panel = new CHistogramDlg(&parent);
        ASSERT_TRUE(panel->Create(u"", RECT{0, 0, 200, 180}, &parent, 17027));
        display = new HistogramDisplay(&parent);
        display->Create(u"", RECT{0, 0, 256, 100}, &parent, 6);
        panel->SetDisplay(display);
    }
    RecordingParent parent;
    CHistogramDlg* panel = nullptr;
    HistogramDisplay* display = nullptr;
};

// The argument order is easy to mix up: the percentages come as inside, below, above, but their
// pixel counts come near the end as above, below, inside. So 12.345 goes with 98, the last
// argument. Percentages are rounded to two decimals, and a range whose ends are equal is shown as
// one number.
TEST_F(HistogramStatisticsTest, ReadOutsFormatTheStatistics)
{
    panel->ShowStatistics(7, 7, 12.345, 50, 37.655, 99, 101, 300, 400, 98);
    EXPECT_EQ(panel->ItemText(CHistogramDlg::IdRange), QStringLiteral("7"));
    EXPECT_EQ(panel->ItemText(CHistogramDlg::IdInside), QStringLiteral("12.35 (98)"));
    EXPECT_EQ(panel->ItemText(CHistogramDlg::IdBelow), QStringLiteral("50.00 (400)"));
    EXPECT_EQ(panel->ItemText(CHistogramDlg::IdAbove), QStringLiteral("37.66 (300)"));
    EXPECT_EQ(panel->ItemText(CHistogramDlg::IdMean), QStringLiteral("99"));
    EXPECT_EQ(panel->ItemText(CHistogramDlg::IdMedian), QStringLiteral("101"));
    panel->ShowStatistics(20, 180, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(panel->ItemText(CHistogramDlg::IdRange), QStringLiteral("20-180"));
}

// The code sent to the parent belongs to the channel and isn't its place in the list, so
// reordering the entries must not change what is sent.
TEST_F(HistogramStatisticsTest, ChannelCodesAreNotTheListOrder)
{
    QComboBox* box = panel->ChannelBox();
    ASSERT_EQ(box->count(), 4);
    EXPECT_EQ(box->currentText(), QStringLiteral("Grey"));
    const struct {
        const char* text;
        WPARAM code;
    } cases[] = {{"Red", 0}, {"Blue", 1}, {"Green", 2}, {"Grey", 3}};
    // The box starts on Grey and reports just real changes. Grey is therefore tested last, after
    // another entry has been chosen; placed first, it would send nothing.
    for (const auto& c : cases) {
        parent.messages.clear();
        box->setCurrentText(QString::fromLatin1(c.text));
        const auto sent = parent.Of(kHistogramChannelChanged);
        ASSERT_EQ(sent.size(), 1u) << c.text;
        EXPECT_EQ(sent[0].wParam, c.code) << c.text;
        EXPECT_EQ(sent[0].lParam, 0);
    }
}

// Without a picture the mean and control 17015 are disabled while the range stays enabled. The
// background colour given to the panel sets both the top and the bottom colour of the display, and
// the text colour leaves them alone.
TEST_F(HistogramStatisticsTest, ImageEnablesControlsAndColoursReachTheDisplay)
{
    EXPECT_FALSE(panel->SetImage(CDIBPtr()));
    EXPECT_FALSE(panel->GetDlgItem(CHistogramDlg::IdMean)->isEnabled());
    EXPECT_FALSE(panel->GetDlgItem(17015)->isEnabled());
    EXPECT_TRUE(panel->GetDlgItem(CHistogramDlg::IdRange)->isEnabled());
    EXPECT_TRUE(panel->SetImage(HistogramTestImage(false)));
    EXPECT_TRUE(panel->GetDlgItem(CHistogramDlg::IdMean)->isEnabled());
    panel->SetDisplayBkColor(0x112233);
    EXPECT_EQ(display->GetBackgroundTop(), 0x112233u);
    EXPECT_EQ(display->GetBackgroundBottom(), 0x112233u);
    panel->SetDisplayTextColor(0x445566);
    EXPECT_EQ(display->GetTextColor(), 0x445566u);
    EXPECT_EQ(display->GetBackgroundTop(), 0x112233u);
}

// Creation succeeds without the template but yields no child controls, so each call on the panel
// has to cope with finding none.
TEST(HistogramStatisticsTemplate, MissingTemplateLeavesAnEmptyPanel)
{
    RecordingParent parent;
    orquil::lang::UnloadBundle();
    auto* panel = new CHistogramDlg(&parent);
    ASSERT_TRUE(panel->Create(u"", RECT{0, 0, 200, 180}, &parent, 17027));
    panel->ShowStatistics(1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    panel->EnableControls(FALSE);
    EXPECT_EQ(panel->ChannelBox(), nullptr);
    EXPECT_TRUE(panel->ItemText(CHistogramDlg::IdRange).isEmpty());
    EXPECT_FALSE(panel->SetImage(CDIBPtr())); // no display either
    // The bundle is shared by the whole process, so it is put back for the tests that run later.
    ASSERT_TRUE(LoadEnglishBundle());
}

// Fixture for a marker strip 271 pixels wide. At this width the scale has one pixel per level, so
// value v sits at column 8 + v and the tests can think in levels.
class HistogramMarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SliderApp();
        marker = new CHistogramMarker(&parent);
        ASSERT_TRUE(marker->Create(u"", RECT{0, 0, 271, 10}, &parent, 44));
    }
    // Mouse position for a level, in the bottom row of the 10 pixel high strip.
    LPARAM At(int value) { return MAKELPARAM(static_cast<WORD>(marker->ValueToPixel(value)), 9); }

    RecordingParent parent;
    CHistogramMarker* marker = nullptr;
};

TEST_F(HistogramMarkerTest, GeometryFromTheWindowSize)
{
    EXPECT_EQ(marker->ValueToPixel(0), 8);
    EXPECT_EQ(marker->ValueToPixel(255), 8 + 255); // scale width 271 - 20 + 4
    EXPECT_EQ(marker->PixelToValue(8 + 77), 77);
    // Columns off either end of the scale are held to 0 and 255, so a drag outside the window
    // still gives a valid level.
    EXPECT_EQ(marker->PixelToValue(0), 0);
    EXPECT_EQ(marker->PixelToValue(1000), 255);
}

// Gamma is logarithmic over the places the mid can take, from one above low to one below high.
// Between 0 and 202, mids 1, 101 and 201 give 10, 1 and 0.1, so a mid further left means a larger
// gamma. Between 10 and 12 there is a single place, 11, and it counts as 10.
TEST_F(HistogramMarkerTest, GammaAndMidPoint)
{
    marker->SetLevels(0, 255, 1.0);
    EXPECT_EQ(marker->GetMid(), 127);
    const struct {
        int low, high, mid;
        double gamma;
    } cases[] = {{0, 202, 1, 10.0}, {0, 202, 201, 0.1}, {0, 202, 101, 1.0}, {10, 12, 11, 10.0}};
    for (const auto& c : cases) {
        marker->SetLevels(c.low, c.high, 1.0);
        marker->SetValue(CHistogramMarker::Mid, c.mid);
        EXPECT_NEAR(marker->GetGamma(), c.gamma, 1e-9) << c.low << ".." << c.high << " mid " << c.mid;
    }
    marker->SetLevels(0, 202, 1.0);
    marker->SetGamma(0.0); // no logarithm: the mid stays
    marker->SetGamma(-2.0);
    EXPECT_EQ(marker->GetMid(), 101);
    // The new low and high are taken, but a gamma of zero can't place the mid, so it stays at 101.
    marker->SetLevels(0, 255, 0.0);
    EXPECT_EQ(marker->GetMid(), 101);
    marker->SetGamma(1000.0); // clamped to just above low
    EXPECT_EQ(marker->GetMid(), 1);
}

// Low, mid and high always differ by at least one here, so low stops at 253 to leave 254 and 255
// for the others. Mid then has one possible place, and high can't come down at all. Values beyond
// the limits are moved to the nearest allowed one.
TEST_F(HistogramMarkerTest, ConstraintsKeepTheOrder)
{
    // Linked markers would let the mid follow its ratio; unlinked, just the order rule can move
    // it.
    marker->SetLinked(FALSE);
    marker->SetLevels(0, 255, 1.0);
    marker->SetValue(CHistogramMarker::Low, 254);
    EXPECT_EQ(marker->GetLow(), 253);
    EXPECT_GT(marker->GetMid(), marker->GetLow());
    marker->SetValue(CHistogramMarker::Mid, 0);
    EXPECT_EQ(marker->GetMid(), 254);
    marker->SetValue(CHistogramMarker::High, 0);
    EXPECT_EQ(marker->GetHigh(), 255);
    marker->SetValue(CHistogramMarker::Low, -5);
    EXPECT_EQ(marker->GetLow(), 0);
}

// The markers stand at 0, 100 and 200. Level 150 is equally far from mid and high and goes to
// high; 50 is halfway between low and mid and goes to mid.
TEST_F(HistogramMarkerTest, NearestMarkerTiesRankHighMidLow)
{
    marker->SetLevels(0, 200, 1.0);
    marker->SetValue(CHistogramMarker::Mid, 100);
    const struct {
        int value, expected;
    } cases[] = {{150, CHistogramMarker::High}, {50, CHistogramMarker::Mid}, {10, CHistogramMarker::Low}};
    for (const auto& c : cases)
        EXPECT_EQ(marker->Nearest(marker->ValueToPixel(c.value)), c.expected) << c.value;
    // On a marker's apex column the triangle hits; where two overlap the higher rank wins.
    marker->SetValue(CHistogramMarker::Mid, 1);
    EXPECT_EQ(marker->HitTest(QPoint(marker->ValueToPixel(0), 5)), CHistogramMarker::Mid);
}

// Pressing on the high marker starts a drag but changes no value, so nothing is sent. The move
// sends one message, and the release at the same place adds none.
TEST_F(HistogramMarkerTest, DragNotifiesEveryMoveButNotAnUnchangedPress)
{
    marker->SetLevels(0, 200, 1.0);
    // Puts the ratio at exactly one half, 100 of 200, so that moving high to 100 must bring the
    // mid to 50.
    marker->SetValue(CHistogramMarker::Mid, 100);
    marker->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, At(200));
    EXPECT_TRUE(parent.Of(kHistogramMarkerMoved).empty());
    EXPECT_EQ(marker->GetDragged(), CHistogramMarker::High);
    marker->WindowProc(WM_MOUSEMOVE, MK_LBUTTON, At(100));
    marker->WindowProc(WM_LBUTTONUP, 0, At(100));
    const auto moved = parent.Of(kHistogramMarkerMoved);
    ASSERT_EQ(moved.size(), 1u);
    // Linked: the mid kept its ratio of one half.
    EXPECT_EQ(marker->GetHigh(), 100);
    EXPECT_EQ(marker->GetMid(), 50);
    // The mid travels in the high word of wParam. In lParam the low word names the dragged marker
    // and the high word has its new value.
    EXPECT_EQ(moved[0].wParam, static_cast<WPARAM>(MAKELONG(1, 50)));
    EXPECT_EQ(moved[0].lParam, static_cast<LPARAM>(MAKELONG(CHistogramMarker::High, 100)));
    // Level 30 is 20 away from the mid at 50 and 30 away from low. This press moves the marker, so
    // the ratio becomes 30 of 100.
    marker->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, At(30)); // mid is nearest: the ratio follows
    EXPECT_EQ(marker->GetMid(), 30);
    EXPECT_DOUBLE_EQ(marker->GetMidRatio(), 0.3);
}

// A double click is reported even when it hits no marker; lParam is then 0. Level 60 lies between
// low at 0 and mid at 127, clear of both triangles.
TEST_F(HistogramMarkerTest, DoubleClickReportsTheMarkerHit)
{
    marker->SetLevels(0, 255, 1.0);
    marker->WindowProc(WM_LBUTTONDBLCLK, 0, MAKELPARAM(static_cast<WORD>(marker->ValueToPixel(255)), 5));
    marker->WindowProc(WM_LBUTTONDBLCLK, 0, MAKELPARAM(static_cast<WORD>(marker->ValueToPixel(60)), 2));
    const auto clicks = parent.Of(kHistogramMarkerDoubleClick);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].lParam, static_cast<LPARAM>(MAKELONG(CHistogramMarker::High, 255)));
    EXPECT_EQ(clicks[1].lParam, 0);
}

// The new marker takes over the geometry of the widget it replaces and gets the given control ID.
// Without a placeholder there is no place to take, and the call fails.
TEST_F(HistogramMarkerTest, ReplaceControlTakesThePlaceholdersPlace)
{
    auto* placeholder = new QLabel(&parent);
    placeholder->setGeometry(10, 20, 200, 12);
    auto* replacing = new CHistogramMarker(&parent);
    ASSERT_TRUE(replacing->ReplaceControl(placeholder, 1234));
    EXPECT_EQ(replacing->geometry(), QRect(10, 20, 200, 12));
    EXPECT_EQ(replacing->GetDlgCtrlID(), 1234);
    EXPECT_EQ(replacing->windowTitle(), QStringLiteral("Test"));
    EXPECT_FALSE(replacing->ReplaceControl(nullptr, 1));
}

} // namespace

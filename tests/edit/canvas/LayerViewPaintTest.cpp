/*
 * Paints small pictures through LayerViewDrawImage into a QImage and compares single pixels,
 * covering zoom, shrinking, bit depths and gamma. Shrinking, gamma and the row buffer belong to
 * the view passed in, so those tests create one and change its options between draws. The last two
 * tests use a whole view: one paints into its back buffer and reads that, the other runs the event
 * loop to see that a repaint really happens.
 */
#include "edit/canvas/CLayerView.h"

#include "CanvasTestSupport.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>

using canvas_test::MakePicture;

namespace {

// Picture rows are told apart by their red value, columns by their green value.
COLORREF RowColumn(int x, int y)
{
    // Distinct for indexes 0 to 25, where the value reaches 255; beyond that it no longer fits a
    // byte. The colour checks use a 5 x 5 picture.
    return RGB(10 * y + 5, 10 * x + 5, 77);
}

QColor Expected(int x, int y)
{
    // The same formula as RowColumn, as a QColor; the two must change together.
    return QColor(10 * y + 5, 10 * x + 5, 77);
}

} // namespace

class LayerViewPaint : public ::testing::Test {
protected:
    void SetUp() override { canvas_test::Factory(); }
};

TEST_F(LayerViewPaint, RowsAndColumnsComeFromTheZoomedSource)
{
    struct Case {
        const char* name;
        int num, den;
        RECT paint;
        RECT expectedOut;
        // Maps a target coordinate to the picture coordinate it must show: at 3:1, target 7 shows
        // picture pixel 7 / 3 = 2.
        int (*source)(int);
    } cases[] = {
        {"1:1", 1, 1, {0, 0, 5, 5}, {0, 0, 5, 5}, [](int i) { return i; }},
        {"3:1", 3, 1, {0, 0, 15, 15}, {0, 0, 15, 15}, [](int i) { return i / 3; }},
        {"2:1", 2, 1, {0, 0, 10, 10}, {0, 0, 10, 10}, [](int i) { return i / 2; }},
    };
    const CDIBPtr picture = MakePicture(5, 5, RowColumn);
    for (const Case& c : cases) {
        QImage target(20, 20, QImage::Format_BGR888);
        // A colour the picture can't contain, so a pixel that was not painted is recognised.
        target.fill(Qt::magenta);
        RECT out{};
        ASSERT_TRUE(LayerViewDrawImage(nullptr, picture, &c.paint, target, &out, POINT{0, 0}, c.num, c.den)) << c.name;
        EXPECT_EQ(out, c.expectedOut) << c.name;
        for (int y = 0; y < c.paint.bottom; ++y)
            for (int x = 0; x < c.paint.right; ++x)
                ASSERT_EQ(target.pixelColor(x, y), Expected(c.source(x), c.source(y)))
                    << c.name << " at " << x << "," << y;
        // The first pixel right of the picture, x 15 at 3:1, must still have the fill colour.
        EXPECT_EQ(target.pixelColor(c.paint.right, 0), QColor(Qt::magenta)) << c.name << ": nothing past the picture";
    }
}

TEST_F(LayerViewPaint, ShrinkingSamplesOrAveragesAndMissingTheAreaDrawsNothing)
{
    // Columns alternate black and white: every second sampled is black, averaged they are grey.
    const CDIBPtr stripes = MakePicture(8, 8, [](int x, int) { return (x & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0); });
    auto view = std::make_unique<CLayerView>();
    QImage target(8, 8, QImage::Format_BGR888);
    // 8 pixels at 1:2 fill 4, so this is the whole shrunk picture.
    const RECT paint{0, 0, 4, 4};
    RECT out{};
    ASSERT_TRUE(LayerViewDrawImage(view.get(), stripes, &paint, target, &out, POINT{0, 0}, 1, 2));
    EXPECT_EQ(out, (RECT{0, 0, 4, 4}));
    // Target column 1 samples picture column 2, which is even and so black.
    EXPECT_EQ(target.pixelColor(1, 1), QColor(0, 0, 0));
    view->SetSmoothShrink(TRUE);
    ASSERT_TRUE(LayerViewDrawImage(view.get(), stripes, &paint, target, &out, POINT{0, 0}, 1, 2));
    // Each 2 x 2 block has two black and two white pixels: 510 / 4 = 127.5.
    EXPECT_EQ(target.pixelColor(1, 1), QColor(128, 128, 128)) << "the mean 127.5 rounds up";

    // A paint area that misses the picture returns FALSE and leaves the target as it was; a null
    // picture, below, returns FALSE too.
    const RECT elsewhere{100, 100, 120, 120};
    target.fill(Qt::cyan);
    EXPECT_FALSE(LayerViewDrawImage(view.get(), stripes, &elsewhere, target, &out, POINT{0, 0}, 1, 1));
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::cyan));
    EXPECT_FALSE(LayerViewDrawImage(view.get(), CDIBPtr(), &paint, target, &out, POINT{0, 0}, 1, 1));
}

TEST_F(LayerViewPaint, SmoothShrinkRoundsTheMeanOfEveryDepth)
{
    // Each 2 x 2 block holds one pixel of `low` and three of `high`: the mean is 3/4 of the way up.
    struct Case {
        const char* name;
        int bits;
        int low, high;   // channel values as stored (5-bit for 5-5-5)
        // The 5-5-5 values show that the mean is taken before any precision is lost: 1, 2, 2, 2 is
        // 1.75, or 14 once scaled by 8. Rounding to five bits first would give 2, shown as 16. In
        // the 24-bit rows 1.75 goes up to 2 and 2.25 down to 2.
        int expected;    // the shown value
    } cases[] = {
        {"24-bit 1,2,2,2", 24, 1, 2, 2},
        {"24-bit 0,3,3,3 (2.25)", 24, 0, 3, 2},
        {"24-bit 100,201,201,201 (175.75)", 24, 100, 201, 176},
        {"5-5-5 8,16,16,16 (14)", 16, 1, 2, 14},
        {"5-5-5 0,24,24,24 (18)", 16, 0, 3, 18},
    };
    for (const Case& c : cases) {
        CDIBPtr picture = canvas_test::Factory()->GetDIB(4, 4, c.bits);
        ASSERT_TRUE(picture.IsValid()) << c.name;
        for (int y = 0; y < 4; ++y) {
            BYTE* row = picture->GetScanLine(y);
            for (int x = 0; x < 4; ++x) {
                // Low where both coordinates are even, so each 2 x 2 block has exactly one low
                // pixel, whichever end the rows are counted from.
                const int v = (x % 2 == 0 && y % 2 == 0) ? c.low : c.high;
                if (c.bits == 24) {
                    row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(v);
                } else {
                    // The same five bits in all three fields give a grey, so one expected value
                    // serves each channel.
                    const auto word = static_cast<std::uint16_t>((v << 10) | (v << 5) | v);
                    std::memcpy(row + 2 * x, &word, 2);
                }
            }
        }
        auto view = std::make_unique<CLayerView>();
        view->SetSmoothShrink(TRUE);
        QImage target(2, 2, QImage::Format_BGR888);
        target.fill(Qt::magenta);
        const RECT paint{0, 0, 2, 2};
        RECT out{};
        ASSERT_TRUE(LayerViewDrawImage(view.get(), picture, &paint, target, &out, POINT{0, 0}, 1, 2)) << c.name;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(target.pixelColor(x, y), QColor(c.expected, c.expected, c.expected))
                    << c.name << " at " << x << "," << y;
    }
}

TEST_F(LayerViewPaint, OtherDepthsAndTheGammaTable)
{
    auto view = std::make_unique<CLayerView>();
    // 5-5-5: every 5-bit value moves to the top of its byte.
    CDIBPtr packed = canvas_test::Factory()->GetDIB(2, 1, 16);
    const std::uint16_t pixel = static_cast<std::uint16_t>((31 << 10) | (16 << 5) | 1);
    std::memcpy(packed->GetBits(), &pixel, 2);
    std::memcpy(packed->GetBits() + 2, &pixel, 2);
    QImage target(4, 4, QImage::Format_BGR888);
    const RECT paint{0, 0, 2, 1};
    RECT out{};
    ASSERT_TRUE(LayerViewDrawImage(view.get(), packed, &paint, target, &out, POINT{0, 0}, 1, 1));
    // The top field is red: 31 * 8 = 248, 16 * 8 = 128, 1 * 8 = 8. The low three bits stay 0, so
    // full intensity shows as 248 and not 255.
    EXPECT_EQ(target.pixelColor(0, 0), QColor(248, 128, 8));

    // A grey palette picture goes through its colour table.
    CDIBPtr grey = canvas_test::Factory()->GetGreyDIB(2, 1);
    grey->GetBits()[0] = 40;
    grey->GetBits()[1] = 200;
    ASSERT_TRUE(LayerViewDrawImage(view.get(), grey, &paint, target, &out, POINT{0, 0}, 1, 1));
    EXPECT_EQ(target.pixelColor(1, 0), QColor(200, 200, 200));

    // A display gamma above 1 brightens 24-bit rows and colour tables alike.
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    options.gamma = 2.2;
    view->SetDisplayOptions(&options);
    const CDIBPtr flat = canvas_test::MakeFilled(2, 1, RGB(64, 64, 64));
    ASSERT_TRUE(LayerViewDrawImage(view.get(), flat, &paint, target, &out, POINT{0, 0}, 1, 1));
    // Only the direction is checked, not the exact curve, so the table's rounding may change
    // without breaking this.
    EXPECT_GT(target.pixelColor(0, 0).red(), 64);
    ASSERT_TRUE(LayerViewDrawImage(view.get(), grey, &paint, target, &out, POINT{0, 0}, 1, 1));
    EXPECT_GT(target.pixelColor(0, 0).red(), 40);
    EXPECT_EQ(flat->GetBits()[0], 64) << "the picture itself is never changed";
    // Not a number counts as a change and leaves a usable table.
    options.gamma = std::numeric_limits<double>::quiet_NaN();
    // NaN compares unequal to everything, itself included, so a plain "has it changed" test sees a
    // change here.
    view->SetDisplayOptions(&options);
    ASSERT_TRUE(LayerViewDrawImage(view.get(), flat, &paint, target, &out, POINT{0, 0}, 1, 1));
    // Exactly the stored value: the table for 2.2 is gone, since it showed the same grey brighter.
    EXPECT_EQ(target.pixelColor(0, 0).red(), 64);
}

TEST_F(LayerViewPaint, ARowWiderThanTheFirstBufferStaysInside)
{
    // 2500 picture pixels at 2:1 are a 5000-pixel destination row (the sanitizers watch the buffer).
    const CDIBPtr wide = MakePicture(2500, 2, [](int x, int) { return RGB(x % 251, 3, 4); });
    auto view = std::make_unique<CLayerView>();
    // As wide as the zoomed row, so nothing is clipped and the full 5000 pixels pass through the
    // row buffer.
    QImage target(5000, 4, QImage::Format_BGR888);
    const RECT paint{0, 0, 5000, 4};
    RECT out{};
    ASSERT_TRUE(LayerViewDrawImage(view.get(), wide, &paint, target, &out, POINT{0, 0}, 2, 1));
    EXPECT_EQ(out, (RECT{0, 0, 5000, 4}));
    // The last pixel of the last row: column 4999 / 2 = 2499, and 2499 % 251 = 240.
    EXPECT_EQ(target.pixelColor(4999, 3), QColor(2499 % 251, 3, 4));
    // Three bytes per target pixel, 15000 in all, so the view's buffer must have grown to hold the
    // row.
    EXPECT_GE(view->RowBuffer().size(), 5000u * 3);
}

TEST_F(LayerViewPaint, ThePaintShowsBackgroundAntsBandAndFrame)
{
    // The flag belongs to the class, not to this view. Only the last line of the test clears it,
    // so an ASSERT that returns early in between would leave it set for later tests.
    CLayerView::SetSelectionModeFlag(TRUE);
    auto view = std::make_unique<CLayerView>();
    view->SetShowScrollBars(FALSE);
    view->Create(u"", RECT{0, 0, 160, 120}, nullptr, 0);
    view->SetImage(MakePicture(80, 60, [](int x, int y) { return RGB(60 + x, 90 + y, 140); }), FALSE, TRUE);
    // An 80 x 60 picture in a 160 x 120 view starts at (40, 30), the offset used in the pixel
    // checks below.
    view->CenterOnImage();
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    options.background = RGB(30, 40, 50);
    options.animateOutline = 1;
    options.showBand = 1;
    view->SetDisplayOptions(&options);
    // Mask and frame are given in picture coordinates, the band further down in view coordinates.
    view->GetSelectionMask()->AddShape(RECT{10, 10, 40, 30}, SelectionMask::Replace, SelectionMask::Ellipse);
    const RECT frame{45, 20, 70, 50};
    view->SetFrameRect(&frame, TRUE);
    view->DrawSelectionOutline(POINT{100, 80}, POINT{130, 100});
    // Paints straight into the back buffer, so the result can be read without showing the view or
    // running an event loop.
    view->PaintInto(view->GetClientRect());
    const QImage& shown = view->GetBackBuffer();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(30, 40, 50)) << "background";
    EXPECT_EQ(shown.pixelColor(60, 50), QColor(80, 110, 140)) << "picture pixel (20, 20) at (40 + 20, 30 + 20)";
    // The frame's handle squares are filled orange over the picture.
    const POINT corner = view->ImageToView(POINT{70, 50});
    EXPECT_EQ(shown.pixelColor(corner.x + 1, corner.y + 1), QColor(255, 200, 0));
    // An ant at the left end of some row run of the ellipse.
    const RECT run = view->GetSelectionMask()->rowRuns.front();
    const POINT antPoint = view->ImageToView(POINT{run.left, run.top});
    const QColor ant = shown.pixelColor(antPoint.x, antPoint.y);
    // Either colour will do, as which part of the dash pattern falls here is not pinned. The
    // picture can't be mistaken for it: its blue is 140 throughout.
    EXPECT_TRUE(ant == QColor(0, 0, 0) || ant == QColor(255, 255, 255));
    // The band's edge.
    const QColor band = shown.pixelColor(100, 90);
    EXPECT_TRUE(band == QColor(0, 0, 0) || band == QColor(255, 255, 255));
    // Saves the painted view when the variable names a path, for looking at it by eye; no check
    // depends on it.
    if (qEnvironmentVariableIsSet("ORQUIL_CANVAS_SHOT"))
        shown.save(qEnvironmentVariable("ORQUIL_CANVAS_SHOT"));
    CLayerView::SetSelectionModeFlag(FALSE);
}

TEST_F(LayerViewPaint, ANewBackgroundAloneRepaintsTheView)
{
    auto view = std::make_unique<CLayerView>();
    view->Create(u"", RECT{0, 0, 160, 120}, nullptr, 0);
    view->SetImage(MakePicture(80, 60, RowColumn), FALSE, TRUE);
    int paints = 0;
    struct PaintCounter : QObject {
        QWidget* view;
        int* paints;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            // The filter sits on the application and sees events for every object, so only paints
            // of the view or a widget inside it are counted. It returns false to let the event go
            // on and be painted.
            if (event->type() == QEvent::Paint && widget && (widget == view || view->isAncestorOf(widget)))
                ++*paints;
            return false;
        }
    } counter;
    // Both pointers must be set before the filter is installed, since it uses them at the first
    // paint event.
    counter.view = view.get();
    counter.paints = &paints;
    qApp->installEventFilter(&counter);
    const auto pumpUntilPainted = [&] {
        // The time limit turns a repaint that never comes into a failed check instead of a hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (paints == 0 && std::chrono::steady_clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return paints > 0;
    };
    view->show();
    ASSERT_TRUE(pumpUntilPainted()) << "the view never painted";
    // The paint from showing the view must not count, so the counter starts again before the
    // colour changes.
    paints = 0;
    LayerViewOptions options;
    view->GetDisplayOptions(&options);
    // The only option that differs from what the view already has, so a repaint can come from
    // nothing else in the options.
    options.background = RGB(200, 10, 10);
    view->SetDisplayOptions(&options);
    EXPECT_TRUE(pumpUntilPainted()) << "a new background colour alone left the old one on screen";
    qApp->removeEventFilter(&counter);
}

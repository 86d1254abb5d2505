/*
 * Checks that the zoomed drawing gives the same pixels inside a widget's paint event as when it
 * draws straight into an image. Photo makes the picture, ZoomedView paints it in three panes, and
 * the test repeats the three calls on a QImage and compares the two. The rectangles and flags are
 * written out in both places, so a change to one needs the same change in the other.
 */
#include "ImagingTestSupport.h"

#include "imaging/develop/scaling/ZoomedDrawing.h"
#include "platform/gdi/CDC.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>

using orquil::test::ImagingTest;

namespace {

// A picture with smooth colour ramps and a bright disc whose clipped pixels the warning tints.
CDIBPtr Photo(int width, int height)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib->GetScanLine(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // Both distances are divided by the height, which keeps the disc round. At 960 x 640
            // its centre is (624, 256) and its radius about 115 pixels.
            const double d = std::hypot(x - width * 0.65, y - height * 0.4) / height;
            const bool disc = d < 0.18;
            row[3 * x] = disc ? 255 : static_cast<BYTE>(255 * y / height);
            row[3 * x + 1] = disc ? 255 : static_cast<BYTE>(128 + 100 * std::sin(x * 0.02));
            row[3 * x + 2] = disc ? 255 : static_cast<BYTE>(255 * x / width);
        }
    }
    return dib;
}

// Three panes: the picture shrunk with the exposure warning, a corner enlarged smoothly and the
// same corner enlarged by repetition.
class ZoomedView : public QWidget {
public:
    explicit ZoomedView(CDIBPtr dib) : m_dib(std::move(dib)) { setFixedSize(3 * kPane, kPane); }
    static constexpr int kPane = 240;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        CDC dc(&painter);
        const CDIB& d = *m_dib.Get();
        DrawShrunk(&dc, 0, 0, kPane, kPane * d.GetHeight() / d.GetWidth(), d.GetHeader(), d.GetBits(), nullptr, 0, 0,
                   d.GetWidth(), d.GetHeight(), 1, 1, 1, 1, 254, nullptr, nullptr, 0, nullptr);
        // Twelve source pixels fill 240, so each covers a 20 x 20 square, large enough to tell
        // mixing from repetition.
        DrawEnlargedSmooth(&dc, kPane, 0, kPane, kPane, d.GetHeader(), d.GetBits(), nullptr, 502, 236, 12, 12, 1,
                           nullptr, nullptr);
        DrawEnlargedNearest(&dc, 2 * kPane, 0, kPane, kPane, d.GetHeader(), d.GetBits(), nullptr, 502, 236, 12, 12, 1,
                            0, 0, 1, 254, nullptr, nullptr);
    }

private:
    CDIBPtr m_dib;
};

TEST_F(ImagingTest, AWidgetPaintsThroughTheZoomedDrawingAsTheMemoryContextDoes)
{
    // Qt needs the application object before any widget is constructed.
    orquil::test::EnsureApplication();
    const CDIBPtr photo = Photo(960, 640);
    ZoomedView view(photo);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // On a scaled display the grab would have more pixels than the widget's size, and the panes
    // would no longer line up.
    ASSERT_EQ(shown.width(), 3 * ZoomedView::kPane);

    QImage expected(shown.size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        CDC dc(&painter);
        const CDIB& d = *photo.Get();
        const int kPane = ZoomedView::kPane;
        ASSERT_EQ(DrawShrunk(&dc, 0, 0, kPane, kPane * 2 / 3, d.GetHeader(), d.GetBits(), nullptr, 0, 0, 960, 640, 1, 1,
                             1, 1, 254, nullptr, nullptr, 0, nullptr),
                  kPane * 2 / 3);
        ASSERT_EQ(DrawEnlargedSmooth(&dc, kPane, 0, kPane, kPane, d.GetHeader(), d.GetBits(), nullptr, 502, 236, 12, 12,
                                     1, nullptr, nullptr),
                  kPane);
        ASSERT_EQ(DrawEnlargedNearest(&dc, 2 * kPane, 0, kPane, kPane, d.GetHeader(), d.GetBits(), nullptr, 502, 236,
                                      12, 12, 1, 0, 0, 1, 254, nullptr, nullptr),
                  kPane);
    }
    // The shrunk pane is only 160 rows high, and below it the widget shows its own background
    // where the image is black, so the comparison stops there.
    for (int y = 0; y < ZoomedView::kPane * 2 / 3; ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
    // The disc is clipped white: the warning paints it red in the shrunk pane.
    const QRgb disc =
        shown.pixel(static_cast<int>(ZoomedView::kPane * 0.65), static_cast<int>(ZoomedView::kPane * 0.4 * 2 / 3));
    EXPECT_EQ(disc, qRgb(255, 0, 0));
}

} // namespace

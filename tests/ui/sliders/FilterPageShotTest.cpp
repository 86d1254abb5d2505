// A filter-page-like dialog with every image-tool control on it, the colour palette open. With
// ORQUIL_SLIDERS_SCREENSHOT naming a PNG file the whole screen is kept there (run it under Xvfb with
// the xcb platform to see the pop-up too).

#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CFancySlider.h"
#include "ui/sliders/CHistogramDlg.h"
#include "ui/sliders/CHistogramMarker.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "ui/sliders/CZoomSlider.h"
#include "ui/sliders/ColorPicker.h"
#include "ui/sliders/CurveControl.h"
#include "ui/sliders/HistogramDisplay.h"
#include "ui/sliders/ToolHandles.h"

#include "SliderToolsTestSupport.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/HistogramSet.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/edits/CAMSEdit.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orquil::test::DrainSliderToolEvents;
using orquil::test::SliderToolsParent;

QLabel* FilterPageLabel(QWidget* parent, const char* text, int x, int y)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(x, y, 200, 18);
    return label;
}

CDIBPtr FilterPagePicture()
{
    // The instance has to exist before Acquire is called for the bitmap.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(96, 96, 24);
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) {
            // 24 bits are three bytes a pixel, stored blue, green, red. Blue can reach 2 * 95 + 95
            // = 285 and is wrapped by the mask; green ends at 182 and red at 255, so both fit in a
            // byte. The three formulas differ so that the channels get different histograms.
            BYTE* p = dib->GetScanLine(y) + 3 * x;
            p[0] = static_cast<BYTE>((x * 2 + y) & 0xFF);
            p[1] = static_cast<BYTE>(40 + x + y / 2);
            p[2] = static_cast<BYTE>(30 + (x * y) / 40);
        }
    return dib;
}

TEST(FilterPageShot, AllControlsTogether)
{
    // Another test in the same process may have loaded the bundle already; it is loaded here only
    // if not.
    ASSERT_TRUE(orquil::lang::IsBundleLoaded() ||
                orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
    SliderToolsParent page;
    page.buttonBrush = GetSysColor(COLOR_BTNFACE);
    page.setWindowTitle(QStringLiteral("Tone and light"));
    page.resize(800, 560);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, orquil::sliders::ToQColor(GetSysColor(COLOR_BTNFACE)));
    page.setPalette(pal);
    page.setAutoFillBackground(true);

    // Left column: fancy sliders of three looks, a bitmap slider, the dial, the light pad, the zoom.
    struct Row {
        int style;
        const char16_t* caption;
        float minimum, maximum, value;
    } rows[] = {{0, u"Radius", 0, 100, 12}, {31, u"Amount", 0, 100, 65}, {35, u"Threshold", -100, 100, -4}};
    std::vector<CFancySlider*> fancies;
    // Runs down the left column: the three fancy sliders start at 16, 50 and 84, and the bitmap
    // slider follows at 118.
    int y = 16;
    for (const Row& row : rows) {
        auto* fancy = new CFancySlider(&page);
        // The ideal size can be asked for by style before a window exists, so Create gets the
        // final rectangle at once. The size check near the end relies on this.
        const QSize ideal = CFancySlider::IdealSizeOfStyle(row.style);
        ASSERT_TRUE(fancy->Create(u"CFancySlider", RECT{16, y, 16 + ideal.width(), y + ideal.height()}, &page,
                                  700 + y));
        fancy->SetLabelAndRange(row.caption, row.minimum, row.maximum, row.value, 0);
        fancy->ApplyStyle(row.style);
        fancies.push_back(fancy);
        y += 34;
    }
    auto* size = new CBitmapSlider(&page);
    ASSERT_TRUE(size->Create(u"", RECT{16, y, 186, y + 24}, &page, 705));
    ASSERT_TRUE(size->SetBitmapChannel(3602, 3603, FALSE, 0, 0, 0));
    ASSERT_TRUE(size->SetBitmapThumb(3604, 3605, TRUE, kKeyColorFromPoint, 0, 0));
    size->SetMargin(2, 3, 2, 0);
    size->SetCaption(u"Size");
    size->SetShowValue(TRUE);
    // The shown value is the position divided by 10, so position 25 reads as 2.50 in the caption
    // checked at the end.
    size->SetValueDivisor(10);
    size->SetPos(25);

    FilterPageLabel(&page, "Angle", 16, 160);
    RegisterAngleControlClass(nullptr);
    auto* dial = new AngleControl(&page);
    dial->Create(u"AngleControl", RECT{16, 180, 96, 260}, &page, 720);
    dial->WindowProc(ACM_SETANGLE, 0, 30);
    auto* angleEdit = new QLineEdit(QStringLiteral("30"), &page);
    angleEdit->setGeometry(104, 204, 44, 22);
    auto* spin = new CZELSpinButtonCtrl(&page, 721);
    spin->setGeometry(148, 204, 17, 22);
    spin->SetRange32(0, 360);
    spin->SetBuddy(angleEdit);
    // Set after the range, so that 30 is taken within 0 to 360.
    spin->SetPos32(30);

    FilterPageLabel(&page, "Light", 16, 272);
    auto* pad = new AngleControl(&page);
    pad->Create(u"AngleControl", RECT{16, 292, 116, 392}, &page, 722);
    pad->WindowProc(ACM_SETSTYLE, 0, 1);
    float distance = 0.45f;
    // The angle travels in wParam and the distance as the address of a float, since a message
    // parameter cannot carry a fraction directly.
    pad->WindowProc(ACM_SETPOSITION, 225, reinterpret_cast<LPARAM>(&distance));

    FilterPageLabel(&page, "Zoom", 16, 404);
    auto* zoom = new CZoomSlider(FALSE, &page);
    zoom->SetLogarithmic(true);
    zoom->SetRange(2, 10000, 2763);
    zoom->Create(u"", RECT{16, 424, 186, 445}, &page, 740);

    // Middle column: the histogram with its marker, the curve over the same picture's histogram.
    const CDIBPtr picture = FilterPagePicture();
    FilterPageLabel(&page, "Histogram", 280, 8);
    auto* histogram = new HistogramDisplay(&page);
    ASSERT_TRUE(histogram->Create(u"", RECT{280, 28, 536, 148}, &page, 750));
    histogram->SetBackgroundColors(0x505050, 0x202020);
    histogram->SetDisplay(3, 1, 1, 1, 1, nullptr, 0);
    ASSERT_TRUE(histogram->SetImage(picture));
    auto* marker = new CHistogramMarker(&page);
    // The marker strip reaches 8 pixels past the histogram on both sides, 272 to 544 against 280
    // to 536, and starts 2 pixels below it.
    ASSERT_TRUE(marker->Create(u"", RECT{272, 150, 544, 160}, &page, 751));
    marker->SetLevels(12, 240, 1.4);

    FilterPageLabel(&page, "Curve", 280, 172);
    RegisterCurveControlClass(nullptr);
    auto* curve = new CurveControl(&page);
    curve->Create(u"CurveControl", RECT{280, 192, 536, 384}, &page, 710);
    // The curve control paints from this address. Static storage keeps the set alive longer than
    // the page; an ordinary local declared after the page would be destroyed before the page and
    // its controls.
    static HistogramSet curveHistogram;
    ASSERT_TRUE(curveHistogram.Compute(picture));
    curve->WindowProc(CCM_SETHISTOGRAM, 0, reinterpret_cast<LPARAM>(&curveHistogram));
    curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, 3);
    curve->WindowProc(CCM_SHOWHISTOGRAM, 0, 1);
    // Four x, y pairs in a client of 256 by 192, from the bottom left corner (0, 192) to the top
    // right (256, 0).
    std::int32_t points[] = {0, 192, 80, 150, 170, 50, 256, 0};
    curve->WindowProc(CCM_SETPOINTS, 4, reinterpret_cast<LPARAM>(points));
    float curveMarker = 0.43f;
    curve->WindowProc(CCM_SETMARKER, 0, reinterpret_cast<LPARAM>(&curveMarker));
    curve->WindowProc(CCM_SHOWMARKER, 0, 1);

    FilterPageLabel(&page, "Preview", 280, 396);
    QImage preview(256, 136, QImage::Format_RGB32);
    preview.fill(QColor(70, 90, 110));
    {
        // The inner block ends the painter before the image is turned into a pixmap; painting
        // should be finished before the image is used.
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath hit;
        DrawMoveHandle(&painter, QPen(Qt::white, 1), 2, 90, 68, TRUE, &hit);
        DrawPerpendicularGuide(&painter, QPen(QColor(255, 255, 255, 160), 1), POINT{90, 68}, POINT{180, 68});
        DrawRotateHandle(&painter, POINT{90, 68}, POINT{190, 68}, TRUE, &hit);
    }
    auto* previewLabel = new QLabel(&page);
    previewLabel->setPixmap(QPixmap::fromImage(preview));
    previewLabel->setGeometry(280, 416, 256, 136);

    // Right column: the statistics, the hue curve, the colour picker with its palette open.
    auto* statistics = new CHistogramDlg(&page);
    ASSERT_TRUE(statistics->Create(u"", RECT{560, 28, 780, 186}, &page, 17027));
    statistics->SetDisplay(histogram);
    statistics->ShowStatistics(40, 200, 81.25, 10.5, 8.25, 118, 121, 338, 430, 3328);

    FilterPageLabel(&page, "Hue curve", 560, 196);
    auto* hue = new CurveControl(&page);
    hue->Create(u"CurveControl", RECT{560, 216, 704, 312}, &page, 711);
    hue->WindowProc(CCM_SETBACKGROUND, 0, 1);
    // The background mode must be set before the reset, which looks at it: in a hue mode the curve
    // becomes a flat line at half height, not a diagonal.
    hue->WindowProc(CCM_RESET, 0, 0);

    FilterPageLabel(&page, "Colour", 560, 324);
    RegisterColorPickerClasses(nullptr);
    auto* picker = new ColorPicker(&page);
    picker->Create(u"ColorPicker", RECT{560, 344, 640, 368}, &page, 730);
    picker->WindowProc(CPM_SETCOLOR, 0, RGB(220, 120, 40));

    page.show();
    DrainSliderToolEvents();
    // This picker is 80 wide, so its arrow begins past 68 and x = 75 opens the palette. The page
    // is shown first, so the pop-up has a visible picker to stand under.
    picker->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, orquil::test::ToolPoint(75, 10));
    picker->WindowProc(WM_LBUTTONUP, 0, orquil::test::ToolPoint(75, 10));
    ColorPalette* palette = picker->OpenPalette();
    ASSERT_NE(palette, nullptr);
    // Hovering only previews; with no button release the palette stays open for the picture and
    // the picker shows the hovered colour.
    palette->WindowProc(WM_MOUSEMOVE, 0, orquil::test::ToolPoint(170, 20));
    // Handling one event can post others, such as repaints after the preview, so the queue is
    // emptied several times before anything is measured or grabbed.
    for (int i = 0; i < 20; ++i)
        DrainSliderToolEvents();

    // Nothing overlaps its neighbour and everything lies on the page.
    std::vector<std::pair<const char*, QRect>> placed;
    for (std::size_t i = 0; i < fancies.size(); ++i)
        placed.emplace_back("fancy", fancies[i]->geometry());
    placed.insert(placed.end(), {{"size", size->geometry()},       {"dial", dial->geometry()},
                                 {"pad", pad->geometry()},         {"zoom", zoom->geometry()},
                                 {"histogram", histogram->geometry()}, {"curve", curve->geometry()},
                                 {"statistics", statistics->geometry()}, {"hue", hue->geometry()},
                                 {"picker", picker->geometry()}});
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(page.rect().contains(placed[i].second)) << placed[i].first;
        // Starting at i + 1 compares each pair once and keeps a control from being compared with
        // itself.
        for (std::size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_FALSE(placed[i].second.intersects(placed[j].second)) << placed[i].first << " / " << placed[j].first;
    }
    // Each fancy slider's parts stay inside it.
    for (CFancySlider* fancy : fancies) {
        EXPECT_EQ(fancy->size(), fancy->GetIdealSize());
        // A style may have no edit or no spinner, so a null result skips that check.
        if (CAMSEdit* edit = fancy->GetEdit()) {
            EXPECT_TRUE(fancy->rect().contains(edit->geometry()));
        }
        if (CUpDownCtrl* spinner = fancy->GetSpin()) {
            // The spinner may stand out by one pixel at the top and bottom, but not at the sides.
            EXPECT_TRUE(fancy->rect().adjusted(0, -1, 0, 1).contains(spinner->geometry()));
        }
    }

    // The pad's glow shows, the palette previews its colour on the picker.
    const QImage shot = page.grab().toImage();
    // The pad fills 16 to 116 by 292 to 392, so (66, 342) is its centre and (18, 294) is two
    // pixels in from its corner. Equal colours would mean that the glow was not painted.
    EXPECT_NE(QColor(shot.pixel(66, 342)), QColor(shot.pixel(18, 294)));
    EXPECT_EQ(static_cast<COLORREF>(picker->WindowProc(CPM_GETCOLOR, 0, 0)), ColorPalette::ColorAt(170, 20, 256, 64));
    EXPECT_EQ(size->CaptionText(), u"Size = 2.50");

    // Without the variable nothing is written and the test ends with the checks above.
    if (const QByteArray path = qgetenv("ORQUIL_SLIDERS_SCREENSHOT"); !path.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        QImage whole = screen ? screen->grabWindow(0).toImage() : QImage();
        if (whole.isNull() || QGuiApplication::platformName() == QStringLiteral("offscreen")) {
            // No real screen: the page with the pop-up painted where it stands.
            whole = shot;
            QPainter painter(&whole);
            // The palette is a window of its own and missing from the page's grab. Its position is
            // in screen coordinates, so it is mapped back to the page before it is drawn.
            painter.drawImage(page.mapFromGlobal(palette->pos()), palette->grab().toImage());
        }
        EXPECT_TRUE(whole.save(QString::fromUtf8(path)));
    }
    // Closed only now, because the colour check and the saved picture both need the palette open.
    palette->ClosePalette();
}

} // namespace

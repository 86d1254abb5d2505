// A filter-page-like dialog with every image-tool control on it, the colour palette open. With
// ORQUIL_SLIDERS_SCREENSHOT naming a PNG file the whole screen is kept there (run it under Xvfb with
// the xcb platform to see the pop-up too).

#include "ui/sliders/AngleControl.h"
#include "ui/sliders/CZELSpinButtonCtrl.h"
#include "ui/sliders/CZoomSlider.h"
#include "ui/sliders/ColorPicker.h"
#include "ui/sliders/CurveControl.h"
#include "ui/sliders/StandInCFancySlider.h"
#include "ui/sliders/ToolHandles.h"

#include "SliderToolsTestSupport.h"

#include "platform/gdi/GdiPaint.h"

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

TEST(FilterPageShot, AllControlsTogether)
{
    SliderToolsParent page;
    page.buttonBrush = GetSysColor(COLOR_BTNFACE);
    page.setWindowTitle(QStringLiteral("Tone and light"));
    page.resize(700, 470);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, orquil::sliders::ToQColor(GetSysColor(COLOR_BTNFACE)));
    page.setPalette(pal);
    page.setAutoFillBackground(true);

    const char* captions[] = {"Radius", "Amount", "Threshold"};
    const int values[] = {12, 65, 4};
    for (int i = 0; i < 3; ++i) {
        auto* slider = new StandInCFancySlider(&page);
        slider->Create(u"", RECT{16, 16 + i * 48, 246, 56 + i * 48}, &page, 700 + i);
        slider->SetCaption(std::u16string(captions[i], captions[i] + std::strlen(captions[i])));
        slider->SetRange(0, 100);
        slider->SetValue(values[i], 0);
    }

    FilterPageLabel(&page, "Curve", 270, 8);
    RegisterCurveControlClass(nullptr);
    auto* curve = new CurveControl(&page);
    curve->Create(u"CurveControl", RECT{270, 28, 526, 220}, &page, 710);
    static StandInHistogramSet histogram;
    StandInHistogramSet::Counts luma{};
    for (int k = 0; k < 256; ++k)
        luma[k] = static_cast<std::uint32_t>(1000 * std::exp(-std::pow((k - 110) / 45.0, 2)) + 80);
    histogram.SetCounts(3, luma);
    curve->WindowProc(CCM_SETHISTOGRAM, 0, reinterpret_cast<LPARAM>(&histogram));
    curve->WindowProc(CCM_SETHISTOGRAMCHANNEL, 0, 3);
    curve->WindowProc(CCM_SHOWHISTOGRAM, 0, 1);
    std::int32_t points[] = {0, 192, 80, 150, 170, 50, 256, 0};
    curve->WindowProc(CCM_SETPOINTS, 4, reinterpret_cast<LPARAM>(points));
    float marker = 0.43f;
    curve->WindowProc(CCM_SETMARKER, 0, reinterpret_cast<LPARAM>(&marker));
    curve->WindowProc(CCM_SHOWMARKER, 0, 1);

    FilterPageLabel(&page, "Hue curve", 540, 8);
    auto* hue = new CurveControl(&page);
    hue->Create(u"CurveControl", RECT{540, 28, 684, 124}, &page, 711);
    hue->WindowProc(CCM_SETBACKGROUND, 0, 1);
    hue->WindowProc(CCM_RESET, 0, 0);

    FilterPageLabel(&page, "Angle", 16, 170);
    RegisterAngleControlClass(nullptr);
    auto* dial = new AngleControl(&page);
    dial->Create(u"AngleControl", RECT{16, 190, 96, 270}, &page, 720);
    dial->WindowProc(ACM_SETANGLE, 0, 30);
    auto* angleEdit = new QLineEdit(QStringLiteral("30"), &page);
    angleEdit->setGeometry(104, 214, 44, 22);
    auto* spin = new CZELSpinButtonCtrl(&page, 721);
    spin->setGeometry(148, 214, 17, 22);
    spin->SetRange32(0, 360);
    spin->SetBuddy(angleEdit);
    spin->SetPos32(30);

    FilterPageLabel(&page, "Light", 16, 284);
    auto* pad = new AngleControl(&page);
    pad->Create(u"AngleControl", RECT{16, 304, 116, 404}, &page, 722);
    pad->WindowProc(ACM_SETSTYLE, 0, 1);
    float distance = 0.45f;
    pad->WindowProc(ACM_SETPOSITION, 225, reinterpret_cast<LPARAM>(&distance));

    FilterPageLabel(&page, "Preview", 270, 232);
    QImage preview(256, 160, QImage::Format_RGB32);
    preview.fill(QColor(70, 90, 110));
    {
        QPainter painter(&preview);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath hit;
        DrawMoveHandle(&painter, QPen(Qt::white, 1), 2, 90, 80, TRUE, &hit);
        DrawPerpendicularGuide(&painter, QPen(QColor(255, 255, 255, 160), 1), POINT{90, 80}, POINT{180, 80});
        DrawRotateHandle(&painter, POINT{90, 80}, POINT{190, 80}, TRUE, &hit);
    }
    auto* previewLabel = new QLabel(&page);
    previewLabel->setPixmap(QPixmap::fromImage(preview));
    previewLabel->setGeometry(270, 252, 256, 160);

    FilterPageLabel(&page, "Colour", 540, 140);
    RegisterColorPickerClasses(nullptr);
    auto* picker = new ColorPicker(&page);
    picker->Create(u"ColorPicker", RECT{540, 160, 620, 184}, &page, 730);
    picker->WindowProc(CPM_SETCOLOR, 0, RGB(220, 120, 40));

    auto* zoom = new CZoomSlider(FALSE, &page);
    zoom->SetLogarithmic(true);
    zoom->SetRange(2, 10000, 2763);
    zoom->Create(u"", RECT{16, 426, 186, 447}, &page, 740);

    page.show();
    DrainSliderToolEvents();
    picker->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, orquil::test::ToolPoint(75, 10));
    picker->WindowProc(WM_LBUTTONUP, 0, orquil::test::ToolPoint(75, 10));
    ColorPalette* palette = picker->OpenPalette();
    ASSERT_NE(palette, nullptr);
    palette->WindowProc(WM_MOUSEMOVE, 0, orquil::test::ToolPoint(170, 20));
    for (int i = 0; i < 20; ++i)
        DrainSliderToolEvents();

    // The pad's glow shows, the palette previews its colour on the picker.
    const QImage shot = page.grab().toImage();
    EXPECT_NE(QColor(shot.pixel(66, 354)), QColor(shot.pixel(18, 306)));
    EXPECT_EQ(static_cast<COLORREF>(picker->WindowProc(CPM_GETCOLOR, 0, 0)), ColorPalette::ColorAt(170, 20, 256, 64));

    if (const QByteArray path = qgetenv("ORQUIL_SLIDERS_SCREENSHOT"); !path.isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        QImage whole = screen ? screen->grabWindow(0).toImage() : QImage();
        if (whole.isNull() || QGuiApplication::platformName() == QStringLiteral("offscreen")) {
            // No real screen: the page with the pop-up painted where it stands.
            whole = shot;
            QPainter painter(&whole);
            painter.drawImage(page.mapFromGlobal(palette->pos()), palette->grab().toImage());
        }
        EXPECT_TRUE(whole.save(QString::fromUtf8(path)));
    }
    palette->ClosePalette();
}

} // namespace

#pragma once
// One application object for the frame tests, offscreen, with a pinned font and the visual style.

#include "ui/ColorSchemes.h"
#include "ui/frame/COrquilVisualStyle.h"

#include <QApplication>
#include <QFont>
#include <QImage>

namespace orquil::test {

inline QApplication& FrameApp()
{
    static int argc = 1;
    static char name[] = "test_ui_frame";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        QFont font(QStringLiteral("DejaVu Sans"), 9);
        font.setStyleStrategy(QFont::NoAntialias);
        QApplication::setFont(font);
        return created;
    }();
    return *app;
}

/// The application with the scheme selected and the visual style installed and refreshed.
inline COrquilVisualStyle* FrameStyle(int scheme)
{
    FrameApp();
    SetColorScheme(scheme);
    COrquilVisualStyle* style = COrquilVisualStyle::Active();
    if (!style)
        style = COrquilVisualStyle::Install();
    style->OnUpdateSystemColors();
    return style;
}

inline COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

/// The colour a gradient of n steps shows at step i, as the pixel-exact fill computes it.
inline COLORREF GradientAt(COLORREF c0, COLORREF c1, int i, int n)
{
    auto channel = [i, n](int a, int b) {
        const int a16 = a << 8;
        const int b16 = b << 8;
        return static_cast<BYTE>((a16 + (b16 - a16) * i / n) >> 8);
    };
    return RGB(channel(GetRValue(c0), GetRValue(c1)), channel(GetGValue(c0), GetGValue(c1)),
               channel(GetBValue(c0), GetBValue(c1)));
}

} // namespace orquil::test

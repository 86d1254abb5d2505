#pragma once
// The application object of the standard-control tests: offscreen, one style and one font, so
// grabbed images are the same on every machine.

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QStyleFactory>
#include <QWidget>

#include "platform/base/WinTypes.h"

namespace orquil::test {

inline QApplication& StandardControlsApp()
{
    static int argc = 1;
    static char name[] = "test_ui_standard_controls";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the test library's pointing devices are freed at exit and need it alive.
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        QApplication::setFont(font);
        return created;
    }();
    return *app;
}

inline void ProcessPendingEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

inline COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(static_cast<BYTE>(qRed(p)), static_cast<BYTE>(qGreen(p)), static_cast<BYTE>(qBlue(p)));
}

} // namespace orquil::test

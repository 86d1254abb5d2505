#pragma once
// A window drawn as it shows, for tests that look at whole windows: whatever is kept, the window
// drew something of its size, and every label with a shortcut letter has its field (else the
// letter shows as an ampersand and does nothing).
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orquil::test {

/// Kept as a PNG named after the window in the folder the environment variable names (none or
/// empty: only drawn).
inline void ShotWindow(QWidget& window, const char* name, const char* folderVariable)
{
    window.show();
    QCoreApplication::processEvents();
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window) && label->textFormat() != Qt::RichText && label->text().contains(QLatin1Char('&')) &&
            !label->text().contains(QLatin1String("&&"))) {
            EXPECT_NE(label->buddy(), nullptr) << name << ": " << label->text().toStdString();
        }
    }
    const QPixmap picture = window.grab();
    ASSERT_FALSE(picture.isNull()) << name;
    EXPECT_GT(picture.width(), 100) << name;
    if (const char* folder = std::getenv(folderVariable); folder && *folder) {
        EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) + ".png"))
            << name;
    }
}

/// The first pixel where a window's own paint (shown) and a paint of it into an image differ,
/// outside its visible child windows, which the image does not hold; (-1, -1) if none.
inline QPoint FirstDifferenceOutsideChildren(const QWidget& window, const QImage& shown, const QImage& painted)
{
    std::vector<QRect> children;
    for (QObject* object : window.children())
        if (auto* child = qobject_cast<QWidget*>(object); child && child->isVisible())
            children.push_back(child->geometry());
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            if (shown.pixel(x, y) != painted.pixel(x, y) &&
                std::none_of(children.begin(), children.end(), [&](const QRect& r) { return r.contains(x, y); }))
                return {x, y};
    return {-1, -1};
}

} // namespace orquil::test

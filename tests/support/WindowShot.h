#pragma once
// A window drawn as it shows, for tests that look at whole windows: whatever is kept, the window
// drew something of its size, and every label with a shortcut letter has its field (else the
// letter shows as an ampersand and does nothing).
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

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

} // namespace orquil::test

#pragma once
// Slides of solid colours, the language texts and a wait for the CPU engine's worker.

#include "output/slideshow/COldSlideShow.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace slideshow_test {

inline void LoadTexts()
{
    orquil::test::EnsureApplication();
    static const bool loaded = orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE);
    ASSERT_TRUE(loaded);
}

inline QImage Solid(QColor color, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

/// A slide of one colour, leaving by the given transitions.
inline orquil::slideshow::CSlideShowItem* SolidSlide(QColor color, std::vector<int> transitions = {},
                                                       const char16_t* path = u"")
{
    auto* item = new orquil::slideshow::CSlideShowItem(path);
    item->SetPicture(Solid(color, QSize(200, 200)));
    item->SetTransitionIndices(transitions, -1);
    return item;
}

/// Waits for a condition another thread makes true; the limit only ends a hung test.
inline bool WaitFor(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace slideshow_test

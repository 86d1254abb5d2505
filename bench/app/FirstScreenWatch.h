#pragma once
// How the first-screen benchmark watches a window fill with thumbnails, shared by the benchmark
// (which runs the program in its own process) and the least Qt program it is compared with, so both
// sides are looked at the same way.

#include "tests/scenario/ThumbnailFinder.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace orquil::bench::first_screen {

inline constexpr QSize kWindow(1920, 1080);
inline constexpr QSize kThumbnail(160, 120);
// Only a hung side reaches it.
inline constexpr std::chrono::seconds kHungLimit(600);

/// The times a user waited, in seconds (negative: not reached), and the thumbnails seen.
struct SeenTimes {
    double firstScreen = -1;
    double wholeFolder = -1;
    int firstScreenShown = 0; ///< thumbnails on the first screen once it settled
    int mostShown = 0;        ///< the most thumbnails any screen showed
    int thumbnailsSeen = 0;   ///< the thumbnails of every screen to the folder's end, summed
};

/// Counts the thumbnails a window shows, painting it as a grab does, into one image kept from
/// look to look: a new one each time would cost each look its pages, taken from the side watched.
class Looker {
public:
    int CountShown(QWidget* window)
    {
        const QSize size = window->size() * window->devicePixelRatio();
        if (m_image.size() != size) {
            m_image = QImage(size, QImage::Format_RGB32);
            m_image.setDevicePixelRatio(window->devicePixelRatio());
        }
        // What a grab leaves unpainted reads as black once made opaque.
        m_image.fill(Qt::black);
        window->render(&m_image, QPoint(), QRegion(),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
        return static_cast<int>(orquil::test::day::FindThumbnails(m_image).size());
    }

private:
    QImage m_image;
};

// A screen is complete once its count of thumbnails has not grown for this long (the time counted
// is that of the last growth).
inline constexpr std::chrono::seconds kSettled(3);
// The window is looked at once a display frame, as a screen shows it: a grab repaints the whole
// window and the look reads it all, which on every pass of the event loop would slow the side
// with the busier loop by the watching alone.
inline constexpr std::chrono::milliseconds kFrame(16);

/// Runs the event loop until the window's thumbnails stop growing, or until they number the
/// folder's pictures (`pictures`; a screen showing them all has none left to show); the seconds
/// from start to their last growth, negative when none ever showed, and how many showed then.
inline double UntilSettled(QWidget* window, std::chrono::steady_clock::time_point start, int pictures,
                           int* shownThen = nullptr)
{
    Looker looker;
    int count = 0;
    auto last = start;
    // Looked at from a timer, as a screen refreshes whatever loop the program runs: a modal panel
    // over the window runs its own, and the window goes on showing what it paints meanwhile.
    const auto look = [&] {
        const int shown = looker.CountShown(window);
        const auto now = std::chrono::steady_clock::now();
        if (shown > count || (count == 0 && shown > 0)) {
            count = shown;
            last = now;
        }
        if (count == 0)
            last = now - kSettled / 2;
    };
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    frames.setInterval(kFrame);
    QObject::connect(&frames, &QTimer::timeout, look);
    look();
    frames.start();
    for (auto now = start; now - last < kSettled && now - start < kHungLimit && (pictures <= 0 || count < pictures);
         now = std::chrono::steady_clock::now())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (shownThen)
        *shownThen = count;
    return count > 0 ? std::chrono::duration<double>(last - start).count() : -1;
}

/// Set in a side's environment when only its first screen is timed (the whole-folder time then
/// stays negative).
inline constexpr const char* kFirstScreenOnly = "ORQUIL_BENCH_FIRST_SCREEN_ONLY";

/// The first screen full, then page by page (Page Down, as a user pages) to the folder's end:
/// the times a user waited for thumbnails, without the settling after each screen. `pictures` is
/// the folder's count of pictures.
inline void MeasureSeen(QWidget* window, QWidget* keyboard, std::chrono::steady_clock::time_point start,
                        int pictures, SeenTimes& result)
{
    result.firstScreen = UntilSettled(window, start, pictures, &result.firstScreenShown);
    if (result.firstScreen < 0)
        return;
    result.mostShown = result.thumbnailsSeen = result.firstScreenShown;
    if (qEnvironmentVariableIsSet(kFirstScreenOnly))
        return;
    double waited = result.firstScreen;
    for (QImage before = window->grab().toImage();;) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(keyboard, &press);
        const auto page = std::chrono::steady_clock::now();
        QCoreApplication::processEvents();
        const QImage now = window->grab().toImage();
        if (now == before)
            break;
        int shown = 0;
        const double seconds = UntilSettled(window, page, pictures, &shown);
        if (seconds < 0)
            return;
        result.mostShown = std::max(result.mostShown, shown);
        result.thumbnailsSeen += shown;
        waited += seconds;
        before = window->grab().toImage();
    }
    result.wholeFolder = waited;
}

} // namespace orquil::bench::first_screen

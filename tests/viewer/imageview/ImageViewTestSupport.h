#pragma once
// What the image view tests share: the application, an event pump with a hang limit, and pictures
// written for the test.

#include "core/ThreadLib.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace orquil::test {

/// The application and the thread library the decode workers register with.
inline void EnsureViewApplication()
{
    EnsureApplication();
    static const DWORD mainThread = ThreadLib::Initialize();
    (void)mainThread;
}

/// Runs events until done answers true; false only when it never does (the limit ends a hang).
inline bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer hang;
    hang.start();
    while (!done()) {
        if (hang.elapsed() > 60000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

inline void Pump()
{
    QApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace orquil::test

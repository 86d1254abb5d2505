#pragma once
// What the image view tests share: the application, an event pump with a hang limit, and pictures
// written for the test.

#include "core/ThreadLib.h"
#include "tests/support/TestApplication.h"
#include "tests/support/PumpUntil.h"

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

using orquil::test::PumpUntil;

inline void Pump()
{
    QApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace orquil::test

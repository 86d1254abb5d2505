#pragma once
// The language bundle and the offscreen application of the pane tests.

#include "platform/lang/LanguageBundle.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QDeadlineTimer>

#include <functional>

namespace orquil::test {

inline void PropsApp()
{
    EnsureApplication();
    if (!orquil::lang::IsBundleLoaded())
        orquil::lang::LoadBundle(ORQUIL_PROPERTIES_LANGUAGE_BUNDLE);
}

/// The first member of a fixture whose widgets are members: they need the application before
/// SetUp runs.
struct PropsAppFirst {
    PropsAppFirst() { PropsApp(); }
};

/// Runs events until the condition holds; false once the limit (which only ends a hang) passed.
inline bool PumpEventsUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// Lets every posted message of the moment arrive.
inline void DrainEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace orquil::test

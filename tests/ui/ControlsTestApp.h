#pragma once
// One application object for the control tests, offscreen.

#include <QApplication>
#include <QCoreApplication>

namespace orquil::test {

inline QApplication& ControlsApp()
{
    static int argc = 1;
    static char name[] = "test_ui_controls";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the test library's pointing devices are freed at exit and need it alive.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// Delivers the posted messages and events waiting in the queue.
inline void DrainPostedMessages()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace orquil::test

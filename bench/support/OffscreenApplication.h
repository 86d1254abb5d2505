#pragma once
// The Qt application a widget benchmark needs, made once and on the offscreen platform unless the
// caller's environment names another: a CI machine has no screen.

#include <QApplication>

#include <cstdlib>

namespace orquil::bench {

inline void EnsureOffscreenApplication()
{
    if (QApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace orquil::bench

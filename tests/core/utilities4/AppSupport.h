#pragma once
// One application object per test program, made by the first test that needs it.

#include <QApplication>

namespace orquil::test {

inline void EnsureWidgetApp()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv); // lives until the process ends
}

} // namespace orquil::test

#pragma once
// The one QApplication of a test program that shows widgets, made on first use and kept until the
// process ends (Qt allows one per process, and tests of one program share it).

#include <QApplication>

namespace orquil::test {

inline void EnsureApplication()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

} // namespace orquil::test

#pragma once
// The one application object of a file-list benchmark: offscreen unless a platform is named,
// threads and colour schemes ready, the image factory made.

#include "core/ThreadLib.h"
#include "imaging/CDIBFactory.h"
#include "ui/ColorSchemes.h"

#include <QApplication>

namespace orquil::bench {

inline QApplication& BrowserBenchApp()
{
    static int argc = 1;
    static char name[] = "bench_browser";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = [] {
        ThreadLib::Initialize(31, 0);
        auto* created = new QApplication(argc, argv);
        EnsureSchemeTables();
        CDIBFactory::CreateInstance();
        return created;
    }();
    return *app;
}

} // namespace orquil::bench

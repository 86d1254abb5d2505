#pragma once
// One offscreen application for the file-list tests, the thread library opened, and a host
// frame that answers the frame services the list parts ask for.

#include "app/options/COptions.h"
#include "tests/support/FakeBrowserFrame.h"
#include "core/ThreadLib.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <cstdlib>

namespace orquil::test {

inline QApplication& BrowserApp()
{
    static int argc = 1;
    static char name[] = "test_browser";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (!std::getenv("QT_QPA_PLATFORM"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ThreadLib::Initialize(31, 0);
        auto* created = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        // The program builds its colour schemes at start-up; without them every entry reads 0.
        EnsureSchemeTables();
        return created;
    }();
    return *app;
}

class BrowserUiTest : public testing::Test {
protected:
    BrowserUiTest() { BrowserApp(); }
};

} // namespace orquil::test

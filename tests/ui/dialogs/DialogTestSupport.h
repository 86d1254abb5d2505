#pragma once
// The application object, the English bundle and a script for modal dialogs: each dialog that
// shows modally gets the next action (or is closed with Escape when none is left), and is counted.

#include "platform/lang/LanguageBundle.h"
#include "tests/support/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace orquil::test {

inline QApplication& DialogsApp()
{
    static int argc = 1;
    static char name[] = "test_ui_dialogs";
    static char* argv[] = {name, nullptr};
    // Never destroyed: the test library's pointing devices are freed at exit and need it alive.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline bool LoadEnglishBundle()
{
    return orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc");
}

} // namespace orquil::test

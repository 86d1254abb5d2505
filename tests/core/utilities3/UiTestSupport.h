#pragma once
// A QApplication for the widget tests and the English bundle with the dialog templates.

#include "platform/lang/LanguageBundle.h"

#include <QApplication>

namespace orquil::test {

inline void EnsureApp()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

inline bool LoadEnglishBundle()
{
    return orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc");
}

} // namespace orquil::test

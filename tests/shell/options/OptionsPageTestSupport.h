#pragma once
// What every options-dialog test needs: an application object and the English bundle, whose templates
// the dialog and its pages are laid out from.
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace orquil::test {

inline void EnsureOptionsTestApp()
{
    if (QApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends: widgets may outlive a test's scope
}

class OptionsPageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureOptionsTestApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_OPTIONS_UI_LANGUAGE_BUNDLE));
    }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

} // namespace orquil::test

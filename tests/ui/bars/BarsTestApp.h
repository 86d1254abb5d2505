#pragma once
// One offscreen application for the bar tests, with the English bundle loaded and the feature
// table put back to the build's defaults before each test.

#include "core/CFeatureTable.h"
#include "platform/lang/LanguageBundle.h"

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

namespace orquil::test {

inline QApplication& BarsApp()
{
    static int argc = 1;
    static char name[] = "test_ui_bars";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* created = new QApplication(argc, argv);
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        return created;
    }();
    return *app;
}

class BarsTest : public testing::Test {
protected:
    // Fixtures hold widgets, so the application comes first.
    BarsTest() { BarsApp(); }
    void SetUp() override
    {
        BarsApp();
        ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
        CFeatureTable::Instance() = CFeatureTable();
    }
    void TearDown() override { CFeatureTable::Instance() = CFeatureTable(); }
};

} // namespace orquil::test

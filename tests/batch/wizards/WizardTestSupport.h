#pragma once
// What the per-tool wizard tests share: the application, a host that finds entries by path, the
// entry tables, and a driver that runs a sheet from its first page to the end.

#include "batch/wizards/CConvertWizard.h"
#include "tests/batch/BatchFileTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QTimer>

#include <functional>

namespace batchtest {

class WizardToolTest : public BatchFileTest {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        BatchFileTest::SetUp();
    }
    CWizardToolHost host{nullptr, [](const std::u16string& path) { return EntryOf(path); }};
    CDirRefTable entries, changed, added, removed;
};

/// Runs the sheet modally, pressing Next on its first page (after onFirstPage looked at it); the
/// rest is the sheet's own, but for Finish, pressed wherever offered when pressFinish is set (a
/// run with failures ends on its finish page). A hung wizard is cancelled after two minutes.
inline int RunFromFirstPage(orquil::ui::CPropertySheet& sheet, const std::function<void()>& onFirstPage = {},
                            bool pressFinish = false)
{
    QTimer driver;
    int ticks = 0;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (++ticks > 6000) { // two minutes: only a hung wizard gets here
            sheet.PressButton(orquil::ui::PSBTN_CANCEL);
        } else if (sheet.GetActiveIndex() == 0) {
            if (onFirstPage)
                onFirstPage();
            sheet.PressButton(orquil::ui::PSBTN_NEXT);
        } else if (pressFinish && (sheet.GetWizardButtons() & orquil::ui::PSWIZB_FINISH)) {
            sheet.PressButton(orquil::ui::PSBTN_FINISH);
        }
    });
    driver.start(20);
    return sheet.DoModal();
}

} // namespace batchtest

/*
 * Shows the multisession notice and keeps its answer in the burn basket options.
 * ShowMultisessionWarning first asks IsMultisessionWarningWanted, then runs the dialog, and last
 * hands the box to StoreMultisessionWarningAnswer. Without options the notice is shown each time
 * and its answer is not kept.
 */
#include "browser/CVaultrineMultisessionDlg.h"

#include "browser/IBrowser.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"

CVaultrineMultisessionDlg::CVaultrineMultisessionDlg(IBrowser* browser, QWidget* parent)
    : CDialog(kTemplateId, parent), m_browser(browser)
{
}

void CVaultrineMultisessionDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Check(dx, kStopShowingId, m_stopShowing);
}

bool CVaultrineMultisessionDlg::OnCommand(int id, int code)
{
    if (id == kSettingsId) {
        // The notice stays open behind the settings.
        if (m_browser)
            m_browser->ShowOptions(kDiscSettingsPage);
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CVaultrineMultisessionDlg::OnCancel()
{
    // A tick counts only with OK, so the value is put back before the base class closes the
    // dialog.
    m_stopShowing = 0;
    CDialog::OnCancel();
}

bool IsMultisessionWarningWanted(COptions* options)
{
    if (options == nullptr)
        return true;
    auto group = options->GetBurnBasketOptions();
    auto guard = group.GetGuard();
    const CBurnBasketOptions* values = guard.Lock();
    // Options that cannot be locked count as "still wanted", like missing ones.
    return values == nullptr || values->ShowMultiSessionWarning != 0;
}

void StoreMultisessionWarningAnswer(COptions* options, int stopShowing)
{
    if (options == nullptr)
        return;
    auto group = options->GetBurnBasketOptions();
    auto guard = group.GetGuard();
    if (CBurnBasketOptions* values = guard.Lock())
        values->ShowMultiSessionWarning = stopShowing ? 0 : 1;
}

bool ShowMultisessionWarning(IBrowser* browser, QWidget* owner,
                             const std::function<INT_PTR(CVaultrineMultisessionDlg&)>& run)
{
    COptions* options = browser ? browser->GetOptions() : nullptr;
    if (!IsMultisessionWarningWanted(options))
        return false;
    CVaultrineMultisessionDlg notice(browser, owner);
    const INT_PTR answer = run ? run(notice) : notice.DoModal();
    // The stored switch is the reverse of the box: OK with a tick (1) stores 0, while any other
    // answer passes 0 and stores 1.
    StoreMultisessionWarningAnswer(options, answer == IDOK ? notice.GetStopShowing() : 0);
    return true;
}

/*
 * Shows three bits of the SimpleSearch option as check boxes. LoadPage splits the value into the
 * loaded flags and sets the boxes from them. No members follow the boxes afterwards, so ApplyPage
 * asks the boxes themselves and compares them with those flags.
 */
#include "shell/options/COptionsQuickSearchDlg.h"

#include "options/BrowserOptions.h"
#include "options/COptions.h"

#include <QAbstractButton>

namespace orquil::options {

namespace {

bool QuickSearchBoxChecked(const COptionsQuickSearchDlg& page, int id)
{
    const auto* box = qobject_cast<const QAbstractButton*>(page.GetDlgItem(id));
    return box && box->isChecked();
}

void SetQuickSearchBox(const COptionsQuickSearchDlg& page, int id, bool checked)
{
    if (auto* box = qobject_cast<QAbstractButton*>(page.GetDlgItem(id)))
        box->setChecked(checked);
}

} // namespace

COptionsQuickSearchDlg::COptionsQuickSearchDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_QUICK_SEARCH, nullptr, options, IDS_OPTIONS_QUICK_SEARCH)
{
}

void COptionsQuickSearchDlg::LoadPage()
{
    // Used when there are no options: 13 is 8 + 4 + 1, so all three boxes start checked.
    DWORD value = 13;
    if (m_options)
        value = m_options->GetBrowserOptions().GetGuard().Lock()->SimpleSearch;
    m_loaded1 = (value & 0x1) != 0;
    m_loaded4 = (value & 0x4) != 0;
    m_loaded8 = (value & 0x8) != 0;
    SetQuickSearchBox(*this, IDC_QUICK_SEARCH_BIT1, m_loaded1);
    SetQuickSearchBox(*this, IDC_QUICK_SEARCH_BIT4, m_loaded4);
    SetQuickSearchBox(*this, IDC_QUICK_SEARCH_BIT8, m_loaded8);
}

void COptionsQuickSearchDlg::ApplyPage()
{
    const bool on1 = QuickSearchBoxChecked(*this, IDC_QUICK_SEARCH_BIT1);
    const bool on4 = QuickSearchBoxChecked(*this, IDC_QUICK_SEARCH_BIT4);
    const bool on8 = QuickSearchBoxChecked(*this, IDC_QUICK_SEARCH_BIT8);
    // With no box changed the stored value is left alone, whatever other bits it has.
    if (on1 == m_loaded1 && on4 == m_loaded4 && on8 == m_loaded8)
        return;
    // Clearing the box of bit 4 in 13 gives 8 + 1 = 9.
    const DWORD value = (on8 ? 0x8u : 0u) | (on4 ? 0x4u : 0u) | (on1 ? 0x1u : 0u);
    if (m_options)
        m_options->GetBrowserOptions().GetGuard().Lock()->SimpleSearch = value;
    m_changed = 1;
}

} // namespace orquil::options

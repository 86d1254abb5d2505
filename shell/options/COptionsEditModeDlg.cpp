/*
 * Loads the icon setting and writes it back only if the edited value differs from the loaded one.
 */
#include "shell/options/COptionsEditModeDlg.h"

#include "options/COptions.h"
#include "options/ModeOptions.h"

namespace orquil::options {

COptionsEditModeDlg::COptionsEditModeDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_EDIT_MODE, nullptr, options, IDS_OPTIONS_EDIT_MODE)
{
}

void COptionsEditModeDlg::LoadPage()
{
    // Turned into 0 or 1 to match a check box: a stored 5 loads as 1, so an untouched tick is no
    // change.
    if (m_options)
        m_loadedShowIcons = m_options->GetEditModeOptions().GetGuard().Lock()->ShowEditModeIcons != 0;
    m_showIcons = m_loadedShowIcons;
}

void COptionsEditModeDlg::ApplyPage()
{
    if (m_showIcons == m_loadedShowIcons || !m_options)
        return;
    m_options->GetEditModeOptions().GetGuard().Lock()->ShowEditModeIcons = static_cast<DWORD>(m_showIcons);
    m_changed = 1;
}

} // namespace orquil::options

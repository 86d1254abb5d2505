/*
 * Carries one media setting between the options and a check box, keeping the loaded value to
 * detect a change.
 */
#include "shell/options/COptionsMediaDlg.h"

#include "options/COptions.h"
#include "options/ModeOptions.h"

namespace orquil::options {

COptionsMediaDlg::COptionsMediaDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_MEDIA, nullptr, options, IDS_OPTIONS_MEDIA)
{
}

void COptionsMediaDlg::LoadPage()
{
    if (m_options)
        m_loadedDefaultPlayer =
            static_cast<int>(m_options->GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer);
    m_defaultPlayer = m_loadedDefaultPlayer;
    UpdateData(FALSE);
}

void COptionsMediaDlg::ApplyPage()
{
    if (!m_options)
        return;
    // Stored even when unchanged; only m_changed depends on the comparison. After loading 1 and
    // resetting, 0 still differs from the loaded 1, because ResetPage leaves that member alone.
    m_options->GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer = static_cast<DWORD>(m_defaultPlayer);
    if (m_defaultPlayer != m_loadedDefaultPlayer)
        m_changed = 1;
}

void COptionsMediaDlg::ResetPage()
{
    m_defaultPlayer = 0;
    if (m_options)
        m_options->GetMediaOptions().GetGuard().Lock()->OpenMediaWithDefaultPlayer = 0;
}

} // namespace orquil::options

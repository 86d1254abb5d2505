/*
 * Copies the two develop mode settings into an edited and a loaded set of members, and writes back
 * just the ones where the two sets differ. A changed setting raises m_changed, by which the
 * options dialog knows to collect this page's update flag.
 */
#include "shell/options/COptionsDevelopModeDlg.h"

#include "options/COptions.h"
#include "options/ModeOptions.h"

namespace orquil::options {

COptionsDevelopModeDlg::COptionsDevelopModeDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_DEVELOP_MODE, nullptr, options, IDS_OPTIONS_DEVELOP_MODE)
{
}

void COptionsDevelopModeDlg::LoadPage()
{
    // Without options the loaded members keep their initial 0 and 1, and those become the edited
    // values.
    if (m_options) {
        auto group = m_options->GetDevelopModeOptions();
        auto guard = group.GetGuard();
        const CDevelopModeOptions* develop = guard.Lock();
        m_loadedAutoSave = static_cast<int>(develop->AutoSaveDevelopSettings);
        m_loadedAlwaysRips = static_cast<int>(develop->AlwaysGenerateRIPs);
    }
    m_autoSave = m_loadedAutoSave;
    m_alwaysRips = m_loadedAlwaysRips;
}

void COptionsDevelopModeDlg::ApplyPage()
{
    if (!m_options)
        return;
    auto group = m_options->GetDevelopModeOptions();
    if (m_autoSave != m_loadedAutoSave) {
        group.GetGuard().Lock()->AutoSaveDevelopSettings = static_cast<DWORD>(m_autoSave);
        m_changed = 1;
    }
    if (m_alwaysRips != m_loadedAlwaysRips) {
        group.GetGuard().Lock()->AlwaysGenerateRIPs = static_cast<DWORD>(m_alwaysRips);
        m_changed = 1;
    }
}

} // namespace orquil::options

/*
 * Shows eight file-list switches as buttons and writes back those the user changed. One table
 * pairs each control with its option member, and m_opened keeps the opening states at the same
 * indexes. Loading and saving both walk that table, so its order must match the array. Options are
 * written only in OnOK.
 */
#include "shell/options/CFiltersDlg.h"

#include "shell/options/OptionsPageHelpers.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"

#include <QAbstractButton>

namespace orquil::options {

namespace {

struct FiltersDlgSwitch {
    int id;
    // A pointer to member lets one loop read and write every switch.
    DWORD CFileListOptions::*value;
};
// In the order the dialog reads them; "ShowAllFiles" last.
constexpr FiltersDlgSwitch kFiltersDlgSwitches[] = {
    {IDC_FILTERS_IMAGES, &CFileListOptions::ShowImageFiles},     {IDC_FILTERS_MEDIA, &CFileListOptions::ShowMediaFiles},
    {IDC_FILTERS_ARCHIVES, &CFileListOptions::ShowArchiveFiles}, {IDC_FILTERS_FOLDERS, &CFileListOptions::ShowFolders},
    {IDC_FILTERS_HIDDEN, &CFileListOptions::ShowHiddenFiles},    {IDC_FILTERS_THM, &CFileListOptions::ShowThmFiles},
    {IDC_FILTERS_XMP, &CFileListOptions::ShowXmpFiles},          {IDC_FILTERS_ALL, &CFileListOptions::ShowAllFiles},
};

} // namespace

CFiltersDlg::CFiltersDlg(QWidget* parent, COptions* options) : CDialog(IDD_FILTERS, parent), m_options(options) {}

BOOL CFiltersDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (std::size_t i = 0; i < std::size(kFiltersDlgSwitches); ++i) {
        const FiltersDlgSwitch& entry = kFiltersDlgSwitches[i];
        // Values are reduced to 0 or 1, so a stored 2 is not mistaken for a change in OnOK.
        // Without options the states stay 0.
        if (m_options)
            m_opened[i] = m_options->GetFileListOptions().GetGuard().Lock()->*entry.value != 0;
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(entry.id)))
            button->setChecked(m_opened[i] != 0);
    }
    // Index 7 is ShowAllFiles. Its counterpart button has no table entry, so it must be set here.
    if (!m_opened[7]) {
        if (auto* selected = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_FILTERS_SELECTED)))
            selected->setChecked(true);
    }
    UpdateEnabling();
    return TRUE;
}

void CFiltersDlg::UpdateEnabling()
{
    const bool all = PageButtonChecked(*this, IDC_FILTERS_ALL);
    for (const int id : {IDC_FILTERS_IMAGES, IDC_FILTERS_MEDIA, IDC_FILTERS_ARCHIVES, IDC_FILTERS_FOLDERS}) {
        // Disabling a box leaves its check mark alone, so the chosen kinds reappear when all files
        // is switched off.
        if (QWidget* box = GetDlgItem(id))
            box->setEnabled(!all);
    }
}

bool CFiltersDlg::OnCommand(int id, int code)
{
    if (id == IDC_FILTERS_ALL || id == IDC_FILTERS_SELECTED) {
        UpdateEnabling();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

void CFiltersDlg::OnOK()
{
    bool changed = false;
    for (std::size_t i = 0; i < std::size(kFiltersDlgSwitches); ++i) {
        const int state = PageButtonChecked(*this, kFiltersDlgSwitches[i].id) ? 1 : 0;
        if (state != m_opened[i] && m_options) {
            m_options->GetFileListOptions().GetGuard().Lock()->*kFiltersDlgSwitches[i].value =
                static_cast<DWORD>(state);
            changed = true;
        }
    }
    EndDialog(changed ? IDOK : IDCANCEL);
}

} // namespace orquil::options

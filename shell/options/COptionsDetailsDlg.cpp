/*
 * Edits four on/off options of the file list through m_values and stores those that differ from
 * m_loaded when the page is applied. One index links the control table, the reset table and
 * DetailsValue. The column picker takes a separate path: it works on the options directly and
 * reports to the options dialog, without passing through ApplyPage.
 */
#include "shell/options/COptionsDetailsDlg.h"

#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"

#include <QWidget>

#include <algorithm>
#include <iterator>

namespace orquil::options {

namespace {

// The order must match kDetailsResets, DetailsValue and the header's arrays: index 1, for
// instance, is the grid in all of them, with reset value 0.
constexpr int kDetailsControls[] = {IDC_DETAILS_FULL_ROW, IDC_DETAILS_SHOW_GRID, IDC_DETAILS_AUTO_WIDTH,
                                    IDC_DETAILS_HIGHLIGHT_SORT};
constexpr int kDetailsResets[] = {1, 0, 0, 1};

DWORD* DetailsValue(CFileListOptions& group, int index)
{
    DWORD* values[] = {&group.FullRowSelect, &group.ShowGrid, &group.ColumnAutoWidth, &group.HighlightSortColumn};
    return values[index];
}

} // namespace

COptionsDetailsDlg::COptionsDetailsDlg(COptionsDlg* dialog, COptions* options, IOptionsDataManager* dataManager)
    : COptionsDlgTemplate(IDD_OPTIONS_DETAILS, nullptr, options, IDS_OPTIONS_DETAILS), m_dialog(dialog),
      m_dataManager(dataManager)
{
}

BOOL COptionsDetailsDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    // Without a picker the button would promise something it cannot do.
    if (QWidget* columns = GetDlgItem(IDC_DETAILS_COLUMNS))
        columns->setEnabled(static_cast<bool>(GetOptionsFieldPickers().columns));
    return TRUE;
}

void COptionsDetailsDlg::LoadPage()
{
    if (m_options) {
        for (int i = 0; i < kDetailsValueCount; ++i) {
            auto group = m_options->GetFileListOptions();
            // Reduces the stored number to 0 or 1, the values a check box gives, so that ApplyPage
            // compares like with like.
            m_loaded[i] = *DetailsValue(*group.GetGuard().Lock(), i) != 0;
        }
    }
    std::copy(std::begin(m_loaded), std::end(m_loaded), std::begin(m_values));
}

void COptionsDetailsDlg::ApplyPage()
{
    if (!m_options)
        return;
    // Each changed value is written under its own short-lived guard; unchanged ones are skipped,
    // and m_changed stays as it was if none differ.
    for (int i = 0; i < kDetailsValueCount; ++i) {
        if (m_values[i] == m_loaded[i])
            continue;
        auto group = m_options->GetFileListOptions();
        *DetailsValue(*group.GetGuard().Lock(), i) = static_cast<DWORD>(m_values[i]);
        m_changed = 1;
    }
}

// Sets the working copy alone; m_loaded stays, so ApplyPage still sees which defaults differ from
// the stored values.
void COptionsDetailsDlg::ResetPage()
{
    std::copy(std::begin(kDetailsResets), std::end(kDetailsResets), std::begin(m_values));
}

void COptionsDetailsDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    for (int i = 0; i < kDetailsValueCount; ++i)
        orquil::ui::DDX_Check(dx, kDetailsControls[i], m_values[i]);
}

bool COptionsDetailsDlg::OnCommand(int id, int code)
{
    if (id == IDC_DETAILS_COLUMNS && code == orquil::ui::notices::BN_CLICKED) {
        OnColumns();
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

// Does nothing without a picker or options. A picker result other than IDOK reports no change, and
// m_dialog may be null, in which case the choice is made but nobody is told.
void COptionsDetailsDlg::OnColumns()
{
    const OptionsFieldPickers& pickers = GetOptionsFieldPickers();
    if (!pickers.columns || !m_options)
        return;
    // The picker stores the columns itself, so the frame refreshes even if the dialog is cancelled.
    if (pickers.columns(m_dataManager, m_options->GetFileListOptions(), this) == IDOK && m_dialog)
        m_dialog->SetSubDialogChanged();
}

} // namespace orquil::options

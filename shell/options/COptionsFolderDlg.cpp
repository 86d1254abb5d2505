/*
 * Moves the folder tree settings between two option groups and the page, with one setting stored
 * in the browser options and the rest in the folder tree options. LoadPage copies them to m_loaded
 * and m_edited, and ApplyPage writes a value only where the two differ. The tooltip box goes its
 * own way: it is set and read directly on the widget, and enabled according to the easy-select
 * value.
 */
#include "shell/options/COptionsFolderDlg.h"

#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"

#include <QAbstractButton>

namespace orquil::options {

COptionsFolderDlg::COptionsFolderDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_FOLDER, nullptr, options, IDS_OPTIONS_FOLDER)
{
}

void COptionsFolderDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    // The tooltip box is missing here on purpose of the flow: m_edited.tooltip is refreshed from
    // the button in ApplyPage, not by UpdateData.
    orquil::ui::DDX_Check(dx, IDC_FOLDER_EASY_SELECT, m_edited.easySelect);
    orquil::ui::DDX_Check(dx, IDC_FOLDER_CONFIRM_MOVE, m_edited.confirmMove);
    orquil::ui::DDX_Check(dx, IDC_FOLDER_ARCHIVES, m_edited.archives);
    orquil::ui::DDX_Check(dx, IDC_FOLDER_EXCLUDED_OVERLAY, m_edited.excludedOverlay);
}

void COptionsFolderDlg::EnableTooltipBox()
{
    // Disabled, the box keeps its state: it is stored as it stands.
    if (QWidget* box = GetDlgItem(IDC_FOLDER_EASY_SELECT_TIP))
        box->setEnabled(m_edited.easySelect != 0);
}

void COptionsFolderDlg::LoadPage()
{
    if (m_options) {
        {
            // The block ends the life of tree before the browser options are locked.
            auto tree = m_options->GetFolderTreeOptions().GetGuard().Lock();
            m_loaded.easySelect = tree->ShowFolderTreeEasySelect != 0;
            m_loaded.tooltip = tree->EnableFolderTreeEasySelectTooltip != 0;
            m_loaded.confirmMove = tree->FolderTreeConfirmMove != 0;
            m_loaded.excludedOverlay = tree->FolderTreeShowExcludedOverlay != 0;
        }
        m_loaded.archives = m_options->GetBrowserOptions().GetGuard().Lock()->ShowArchivesInTree != 0;
    }
    // Without options, both sets hold the defaults of Values.
    m_edited = m_loaded;
    if (auto* tip = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_FOLDER_EASY_SELECT_TIP)))
        tip->setChecked(m_loaded.tooltip != 0);
    EnableTooltipBox();
}

bool COptionsFolderDlg::OnCommand(int id, int code)
{
    if (id == IDC_FOLDER_EASY_SELECT) {
        // EnableTooltipBox looks at m_edited and not at the box, so the new tick must be fetched
        // first.
        UpdateData(TRUE);
        EnableTooltipBox();
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

void COptionsFolderDlg::ApplyPage()
{
    const auto* tip = qobject_cast<const QAbstractButton*>(GetDlgItem(IDC_FOLDER_EASY_SELECT_TIP));
    // Without the button the loaded value is taken, which makes the comparison below find no
    // change.
    m_edited.tooltip = tip ? (tip->isChecked() ? 1 : 0) : m_loaded.tooltip;
    if (!m_options)
        return;
    {
        auto tree = m_options->GetFolderTreeOptions().GetGuard().Lock();
        // Touches the stored value and m_changed only on a difference: loaded 1 and edited 0
        // stores 0 and raises the flag, 1 and 1 does nothing.
        const auto write = [this](DWORD& stored, int edited, int loaded) {
            if (edited != loaded) {
                stored = static_cast<DWORD>(edited);
                m_changed = 1;
            }
        };
        write(tree->ShowFolderTreeEasySelect, m_edited.easySelect, m_loaded.easySelect);
        write(tree->EnableFolderTreeEasySelectTooltip, m_edited.tooltip, m_loaded.tooltip);
        write(tree->FolderTreeConfirmMove, m_edited.confirmMove, m_loaded.confirmMove);
    }
    if (m_edited.archives != m_loaded.archives) {
        m_options->GetBrowserOptions().GetGuard().Lock()->ShowArchivesInTree = static_cast<DWORD>(m_edited.archives);
        m_changed = 1;
    }
    // Locks the folder tree group a second time; the first lock object ended with the block above.
    if (m_edited.excludedOverlay != m_loaded.excludedOverlay) {
        m_options->GetFolderTreeOptions().GetGuard().Lock()->FolderTreeShowExcludedOverlay =
            static_cast<DWORD>(m_edited.excludedOverlay);
        m_changed = 1;
    }
}

void COptionsFolderDlg::ResetPage()
{
    // Changes the edited values only; the options keep theirs until ApplyPage.
    m_edited.easySelect = 1;
    m_edited.confirmMove = 1;
    m_edited.archives = 0;
    m_edited.excludedOverlay = 1;
    if (auto* tip = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_FOLDER_EASY_SELECT_TIP)))
        tip->setChecked(true);
    EnableTooltipBox();
}

} // namespace orquil::options

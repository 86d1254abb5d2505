/*
 * Edits two header-row switches of the generic options and opens the picker for the pane's fields.
 * LoadPage copies the switches into members and keeps a second copy as a baseline; the boxes and
 * members then follow each other, and ApplyPage writes only the rows that differ from that
 * baseline. The picker is handed the option group itself, so its result does not pass through
 * ApplyPage.
 */
#include "shell/options/COptionsPropertyPaneDlg.h"

#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "shell/options/OptionsPageHelpers.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"

namespace orquil::options {

COptionsPropertyPaneDlg::COptionsPropertyPaneDlg(COptions* options, void* host)
    : COptionsDlgTemplate(IDD_OPTIONS_PROPERTY_PANE, nullptr, options, IDS_OPTIONS_PROPERTY_PANE), m_host(host)
{
}

BOOL COptionsPropertyPaneDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    // Looked up once, when the dialog starts: a picker installed later does not enable the button
    // of an open page.
    EnablePageControl(*this, IDC_PROPERTY_CHOOSE_FIELDS, static_cast<bool>(GetOptionsFieldPickers().propertyPane));
    return TRUE;
}

void COptionsPropertyPaneDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Check(dx, IDC_PROPERTY_HEADER_ROW1, m_row1);
    orquil::ui::DDX_Check(dx, IDC_PROPERTY_HEADER_ROW2, m_row2);
}

void COptionsPropertyPaneDlg::LoadPage()
{
    if (m_options) {
        WithOptionGroup(m_options->GetGenericOptions(), [this](CGenericOptions& generic) {
            m_row1 = generic.PropertyPaneHeaderRow1 != 0;
            m_row2 = generic.PropertyPaneHeaderRow2 != 0;
        });
    }
    // Taken outside the options test, so without options the baseline still matches the members.
    m_loadedRow1 = m_row1;
    m_loadedRow2 = m_row2;
}

void COptionsPropertyPaneDlg::ApplyPage()
{
    if (!m_options)
        return;
    WithOptionGroup(m_options->GetGenericOptions(), [this](CGenericOptions& generic) {
        if (m_row1 != m_loadedRow1) {
            generic.PropertyPaneHeaderRow1 = DWORD(m_row1);
            m_changed = 1;
        }
        if (m_row2 != m_loadedRow2) {
            generic.PropertyPaneHeaderRow2 = DWORD(m_row2);
            m_changed = 1;
        }
    });
}

void COptionsPropertyPaneDlg::ResetPage()
{
    // Only the page changes here; the stored rows follow in ApplyPage, where they differ from the
    // baseline.
    m_row1 = m_row2 = 1;
    UpdateData(FALSE);
}

bool COptionsPropertyPaneDlg::OnCommand(int id, int code)
{
    if (id == IDC_PROPERTY_HEADER_ROW1 || id == IDC_PROPERTY_HEADER_ROW2) {
        // The members follow the boxes at once.
        (id == IDC_PROPERTY_HEADER_ROW1 ? m_row1 : m_row2) = PageButtonChecked(*this, id) ? 1 : 0;
        return true;
    }
    if (id == IDC_PROPERTY_CHOOSE_FIELDS) {
        const OptionsFieldPickers& pickers = GetOptionsFieldPickers();
        // The picker stores the chosen fields itself: the frame refreshes even after Cancel.
        if (pickers.propertyPane && m_options &&
            pickers.propertyPane(m_host, m_options->GetGenericOptions(), this) == IDOK) {
            // Where the top-level window is not a COptionsDlg the cast gives null and no change is
            // reported.
            if (auto* dialog = dynamic_cast<COptionsDlg*>(window()))
                dialog->SetSubDialogChanged();
        }
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

} // namespace orquil::options

/*
 * Maps the rows of kBoxes to check boxes and thumbnail options, with the row number also indexing
 * m_values and m_loaded. LoadPage fills both arrays, the exchange edits m_values, and ApplyPage
 * stores the rows that differ. The two line pickers work apart from this, on the file-list
 * options, and notify the owning dialog.
 */
#include "shell/options/COptionsNewThumbnailDisplayDlg.h"

#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsFieldPickers.h"
#include "shell/options/OptionsPageHelpers.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"

namespace orquil::options {

COptionsNewThumbnailDisplayDlg::COptionsNewThumbnailDisplayDlg(COptions* options, void* host)
    : COptionsDlgTemplate(IDD_OPTIONS_THUMBNAIL_DISPLAY, nullptr, options, IDS_OPTIONS_THUMBNAIL_DISPLAY), m_host(host)
{
}

BOOL COptionsNewThumbnailDisplayDlg::OnInitDialog()
{
    COptionsDlgTemplate::OnInitDialog();
    const OptionsFieldPickers& pickers = GetOptionsFieldPickers();
    // Without a tile picker in the program both buttons stay off; RunFieldPicker tests for it
    // again.
    EnablePageControl(*this, IDC_THUMBNAIL_LINES_PICKER, static_cast<bool>(pickers.tiles));
    EnablePageControl(*this, IDC_TILE_LINES_PICKER, static_cast<bool>(pickers.tiles));
    return TRUE;
}

void COptionsNewThumbnailDisplayDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
        orquil::ui::DDX_Check(dx, kBoxes[i].id, m_values[i]);
}

void COptionsNewThumbnailDisplayDlg::LoadPage()
{
    if (m_options) {
        WithOptionGroup(m_options->GetThumbnailOptions(), [this](CThumbnailOptions& thumbnails) {
            for (std::size_t i = 0; i < kBoxes.size(); ++i) {
                const int overlay = kBoxes[i].overlay;
                // A negative overlay selects the label switch, otherwise it is the overlay number:
                // row 0 reads ShowLabels, row 1 reads overlay 2. Either way the result is 0 or 1,
                // as the check box gives.
                m_values[i] = (overlay < 0 ? thumbnails.ShowLabels : DWORD(thumbnails.GetOverlay(overlay))) != 0;
            }
        });
    }
    m_loaded = m_values;
}

void COptionsNewThumbnailDisplayDlg::ApplyPage()
{
    if (!m_options)
        return;
    WithOptionGroup(m_options->GetThumbnailOptions(), [this](CThumbnailOptions& thumbnails) {
        for (std::size_t i = 0; i < kBoxes.size(); ++i) {
            // Skipping equal rows keeps a stored nonzero label value such as 3 from being
            // flattened to 1.
            if (m_values[i] == m_loaded[i])
                continue;
            if (kBoxes[i].overlay < 0)
                thumbnails.ShowLabels = DWORD(m_values[i]);
            else
                thumbnails.SetOverlay(kBoxes[i].overlay, m_values[i]);
            m_changed = 1;
        }
    });
}

void COptionsNewThumbnailDisplayDlg::ResetPage()
{
    // All sixteen boxes on; nothing is stored until ApplyPage.
    m_values.fill(1);
}

void COptionsNewThumbnailDisplayDlg::RunFieldPicker(int mode)
{
    const OptionsFieldPickers& pickers = GetOptionsFieldPickers();
    if (!pickers.tiles || !m_options)
        return;
    // The picker stores its choice itself: the dialog must refresh even when it is cancelled.
    if (pickers.tiles(mode, m_host, m_options->GetFileListOptions(), this) == IDOK) {
        if (auto* dialog = dynamic_cast<COptionsDlg*>(window()))
            dialog->SetSubDialogChanged();
    }
}

bool COptionsNewThumbnailDisplayDlg::OnCommand(int id, int code)
{
    if (id == IDC_THUMBNAIL_LINES_PICKER || id == IDC_TILE_LINES_PICKER) {
        // Mode 0 picks the lines under thumbnails, 1 those on tiles.
        RunFieldPicker(id == IDC_THUMBNAIL_LINES_PICKER ? 0 : 1);
        return true;
    }
    return COptionsDlgTemplate::OnCommand(id, code);
}

} // namespace orquil::options

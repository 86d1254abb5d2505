/*
 * Moves the viewer settings between the option groups and the page's controls. The check boxes run
 * through two parallel tables, kBoxes for control ids and kViewerBoxValues for option members, so
 * one index means the same setting in both and in m_values and m_loaded. LoadPage takes the
 * snapshot that ApplyPage compares with to write only what changed, so it must run first. The
 * radio buttons and the resample box bypass the data exchange and are read straight from the
 * controls.
 */
#include "shell/options/COptionsNewViewerDlg.h"

#include "shell/options/OptionsPageHelpers.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"
#include "options/ViewerOptions.h"

#include <QAbstractButton>

namespace orquil::options {

namespace {

// The values behind the check boxes, in the order of COptionsNewViewerDlg::kBoxes.
constexpr DWORD CViewerOptions::*kViewerBoxValues[] = {
    &CViewerOptions::ViewerViewAll,        &CViewerOptions::ViewerSSCacheBehind,  &CViewerOptions::ViewerSSReadAhead,
    &CViewerOptions::ViewerAlwaysOnTop,    &CViewerOptions::ViewerExitAfterDelete, &CViewerOptions::ViewerFullScreenMode,
    &CViewerOptions::ViewerBlankCursor,    &CViewerOptions::ViewerShowFullPath,   &CViewerOptions::ViewerShowPlaceHolder,
    &CViewerOptions::UseVelquo,            &CViewerOptions::ViewerSharpen,
};
// Checks the lengths only: two members in the wrong order still compile and would tie boxes to the
// wrong options.
static_assert(std::size(kViewerBoxValues) == COptionsNewViewerDlg::kBoxes.size());

} // namespace

COptionsNewViewerDlg::COptionsNewViewerDlg(COptions* options)
    : COptionsDlgTemplate(IDD_OPTIONS_VIEWER, nullptr, options, IDS_OPTIONS_VIEWER)
{
    m_values[9] = m_values[10] = 1; // "UseVelquo" and "ViewerSharpen" start on
    m_loaded = m_values;
}

void COptionsNewViewerDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
        orquil::ui::DDX_Check(dx, kBoxes[i].id, m_values[i]);
}

void COptionsNewViewerDlg::LoadPage()
{
    if (m_options) {
        {
            auto viewer = m_options->GetViewerOptions().GetGuard().Lock();
            // Any non-zero option counts as 1. A stored 5 gives 1 in both m_values and m_loaded,
            // so an untouched box leaves the 5 in place.
            for (std::size_t i = 0; i < kBoxes.size(); ++i)
                m_values[i] = (*viewer).*kViewerBoxValues[i] != 0;
            m_loadedStartup = viewer->ViewerStartupMode;
            m_loadedDrop = viewer->ViewerDropTargetMode;
        }
        m_loadedResample = m_options->GetDisplayOptions().GetGuard().Lock()->ViewingResampleLevel;
    }
    m_loaded = m_values;
    SetPageButtonChecked(*this, IDC_VIEWER_RESAMPLE, m_loadedResample == 1);
    SetPageButtonChecked(*this, IDC_VIEWER_START_FIRST, m_loadedStartup == 0);
    SetPageButtonChecked(*this, IDC_VIEWER_START_SECOND, m_loadedStartup == 1);
    SetPageButtonChecked(*this, IDC_VIEWER_DROP_FIRST, m_loadedDrop == 1);
    SetPageButtonChecked(*this, IDC_VIEWER_DROP_SECOND, m_loadedDrop == 2);
}

void COptionsNewViewerDlg::ApplyPage()
{
    if (!m_options)
        return;
    const DWORD resample = PageButtonChecked(*this, IDC_VIEWER_RESAMPLE) ? 1 : 0;
    const DWORD startup = PageButtonChecked(*this, IDC_VIEWER_START_SECOND) ? 1 : 0;
    // With neither button checked the mode is 0, so a loaded 0, which checks neither, is not
    // rewritten.
    const DWORD drop = PageButtonChecked(*this, IDC_VIEWER_DROP_SECOND)  ? 2
                       : PageButtonChecked(*this, IDC_VIEWER_DROP_FIRST) ? 1
                                                                         : 0;
    {
        auto viewer = m_options->GetViewerOptions().GetGuard().Lock();
        for (std::size_t i = 0; i < kBoxes.size(); ++i) {
            if (m_values[i] != m_loaded[i]) {
                (*viewer).*kViewerBoxValues[i] = static_cast<DWORD>(m_values[i]);
                m_changed = 1;
            }
        }
        if (startup != m_loadedStartup) {
            viewer->ViewerStartupMode = startup;
            m_changed = 1;
        }
        if (drop != m_loadedDrop) {
            viewer->ViewerDropTargetMode = drop;
            m_changed = 1;
        }
    }
    // The resample level belongs to the display options, so it is written apart from the viewer
    // group.
    if (resample != m_loadedResample) {
        m_options->GetDisplayOptions().GetGuard().Lock()->ViewingResampleLevel = resample;
        m_changed = 1;
    }
}

// Changes the page alone. m_loaded keeps the loaded values, so ApplyPage can still tell which
// reset values differ and need writing.
void COptionsNewViewerDlg::ResetPage()
{
    for (std::size_t i = 0; i < kBoxes.size(); ++i)
        m_values[i] = kBoxes[i].reset;
    SetPageButtonChecked(*this, IDC_VIEWER_RESAMPLE, true);
    SetPageButtonChecked(*this, IDC_VIEWER_START_FIRST, false);
    SetPageButtonChecked(*this, IDC_VIEWER_START_SECOND, true);
    SetPageButtonChecked(*this, IDC_VIEWER_DROP_FIRST, false);
    SetPageButtonChecked(*this, IDC_VIEWER_DROP_SECOND, true);
}

} // namespace orquil::options

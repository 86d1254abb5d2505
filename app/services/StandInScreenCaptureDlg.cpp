/*
 * Records the dialog's settings on each DoModal call and answers IDCANCEL without showing a
 * window.
 */
#include "app/services/StandInScreenCaptureDlg.h"

#include "platform/window/PromptService.h"

INT_PTR CScreenCaptureDlg::DoModal()
{
    Runs().push_back(m_settings);
    return IDCANCEL;
}

std::vector<CScreenCaptureDlg::Run>& CScreenCaptureDlg::Runs()
{
    static std::vector<Run> runs;
    return runs;
}

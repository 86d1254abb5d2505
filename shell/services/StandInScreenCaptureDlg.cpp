#include "shell/services/StandInScreenCaptureDlg.h"

#include "platform/window/PromptService.h"

namespace {
CScreenCaptureDlg::Runner& RunnerSlot()
{
    static CScreenCaptureDlg::Runner runner;
    return runner;
}
} // namespace

void CScreenCaptureDlg::SetRunner(Runner runner)
{
    RunnerSlot() = std::move(runner);
}

INT_PTR CScreenCaptureDlg::DoModal()
{
    if (RunnerSlot())
        return RunnerSlot()(m_ownerWidget, m_settings);
    Runs().push_back(m_settings);
    return IDCANCEL;
}

std::vector<CScreenCaptureDlg::Run>& CScreenCaptureDlg::Runs()
{
    static std::vector<Run> runs;
    return runs;
}

// The viewer's own file-association check: 1500 ms after the frame shows, when "VerifyFileAssocs"
// is set, a worker asks the desktop which program opens each picture type; only the frame's
// thread asks the user and changes the defaults. Tools > File Associations runs the same check at
// once.
#include "standalone/viewer/MainFrame.h"

#include "standalone/viewer/ViewerApp.h"
#include "standalone/viewer/ViewerOptions.h"
#include "standalone/viewer/ViewerStrings.h"

#include "core/FileAssociationCheck.h"
#include "core/ThreadLib.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/PlugInManager.h"

#include <atomic>
#include <optional>

namespace orquil::standalone {

AssociationCheckSetup ViewerAssociationSetup()
{
    AssociationCheckSetup setup;
    setup.viewerProgram = ViewerExecutablePath();
    const PlugInManager& plugIns = ThePlugInManager();
    setup.mimeTypes =
        DecoderImageMimeTypes([&](const std::u16string& suffix) { return plugIns.IsDecoderExtension(suffix); });
    setup.displayName = orquil::text::Utf16ToUtf8(orquil::lang::LoadString(kProductString));
    return setup;
}

} // namespace orquil::standalone

using namespace orquil::standalone;

struct CMainFrameWnd::AssociationJob {
    AssociationCheckSetup setup;
    HWND window = nullptr;
    std::atomic<bool> stop{false};
    std::optional<std::vector<std::string>> foreign;
    DWORD thread = 0;
};

namespace {

DWORD AssociationCheckThread(void* data)
{
    // The worker holds its own reference to the job.
    std::unique_ptr<std::shared_ptr<CMainFrameWnd::AssociationJob>> hold(
        static_cast<std::shared_ptr<CMainFrameWnd::AssociationJob>*>(data));
    CMainFrameWnd::AssociationJob& job = **hold;
    job.foreign = FindForeignAssociations(job.setup);
    if (!job.stop.load())
        PostMessageW(job.window, WM_VIEWER_ASSOCIATIONS_CHECKED, 0, 0);
    return 0;
}

int AskAboutAssociations(HWND owner)
{
    return MessageBoxW(owner, orquil::lang::LoadString(kAssociationQuestion).c_str(),
                       orquil::lang::LoadString(kProductString).c_str(), MB_YESNO | MB_ICONQUESTION);
}

} // namespace

void CMainFrameWnd::StartAssociationCheck()
{
    if (m_associations || m_closing || TheVelquoOptions().verifyFileAssocs == 0)
        return;
    auto job = std::make_shared<AssociationJob>();
    job->setup = ViewerAssociationSetup();
    if (job->setup.mimeTypes.empty())
        return;
    job->window = GetHwnd();
    job->setup.stopped = [stop = &job->stop] { return stop->load(); };
    auto* hold = new std::shared_ptr<AssociationJob>(job);
    job->thread = ThreadLib::CreateThread(&AssociationCheckThread, hold, 1);
    if (!job->thread) {
        delete hold;
        return;
    }
    m_associations = job;
    ThreadLib::SetThreadPriority(job->thread, 2);
    ThreadLib::ResumeThread(job->thread);
}

void CMainFrameWnd::StopAssociationCheck()
{
    if (!m_associations)
        return;
    m_associations->stop.store(true);
    ThreadLib::JoinThread(m_associations->thread, INFINITE);
    m_associations.reset();
}

void CMainFrameWnd::OnAssociationsChecked()
{
    if (!m_associations)
        return;
    ThreadLib::JoinThread(m_associations->thread, INFINITE);
    const std::shared_ptr<AssociationJob> job = std::move(m_associations);
    // The desktop could not be asked, or every type is the viewer's already.
    if (!job->foreign || job->foreign->empty() || m_closing)
        return;
    // The main program may have had the No since this viewer read its options.
    if (StoredAssociationCheck() == 0) {
        TheVelquoOptions().verifyFileAssocs = 0;
        return;
    }
    const int answer = AskAboutAssociations(GetHwnd());
    if (answer == IDNO) {
        TheVelquoOptions().verifyFileAssocs = 0;
        StoreAssociationCheck(0);
    } else if (answer == IDYES)
        MakeViewerTheDefault(job->setup);
}

void CMainFrameWnd::PerformFileAssociations()
{
    // A background check still asking the desktop is overtaken by this one.
    StopAssociationCheck();
    AssociationCheckSetup setup = ViewerAssociationSetup();
    if (setup.mimeTypes.empty())
        return;
    std::int32_t verify = static_cast<std::int32_t>(TheVelquoOptions().verifyFileAssocs);
    const HWND self = GetHwnd();
    if (VerifyFileAssociations(setup, verify, [self] { return AskAboutAssociations(self); }) == 0)
        TheVelquoOptions().verifyFileAssocs = static_cast<DWORD>(verify);
}

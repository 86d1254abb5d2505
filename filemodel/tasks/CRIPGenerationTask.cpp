/*
 * Renders one asset's preview on a worker thread and reports progress and outcome to the engine.
 * Start fixes the quit token for the run and creates the thread; ThreadProc runs Generate, and the
 * render calls back into ProgressCallback, which answers 0 once a quit is requested. A paused run
 * leaves the task ready for another Start, while any other outcome is a final report. Save and
 * Load reduce the task to its asset ID.
 */
#include "filemodel/tasks/CRIPGenerationTask.h"

#include "core/RegistrySettings.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"

#include <cstring>

namespace {

/// Shared by every preview render; progress reaches the windows on every fifth call only.
std::atomic<unsigned> g_progressCalls{0};

constexpr char16_t kAssetIdValue[] = u"assetid";

} // namespace

CRIPGenerationTask::CRIPGenerationTask(CBackgroundEngineBase* engine, IBackgroundDataManager* dataManager,
                                       const DirEntryRefCountPtr& entry, CThumbnailCache* cache, SIZE thumbBox,
                                       int largestDisplay)
    : CBackgroundTask(engine, entry, BGTASK_RIP_GENERATION, 0), m_cache(cache), m_largestDisplay(largestDisplay),
      m_thumbBox(thumbBox), m_dataManager(dataManager)
{
    // Called here and not in the base constructor, where the virtual call would reach the empty
    // base version.
    UpdateCaption();
}

CRIPGenerationTask::CRIPGenerationTask(CBackgroundEngineBase* engine, IBackgroundDataManager* dataManager)
    : CBackgroundTask(engine, {}, BGTASK_RIP_GENERATION, 0), m_dataManager(dataManager)
{
}

DWORD CRIPGenerationTask::Start()
{
    m_progress = 0;
    m_paused = 0;
    // Copied before the thread exists, because ThreadProc and ProgressCallback read it without the
    // lock.
    m_runningToken = GetQuitToken();
    // Announced before creation, so the engine counts on the thread before it can possibly end;
    // the failure branch below balances the call.
    if (CBackgroundEngineBase* engine = Engine())
        engine->OnTaskThreadStarting();
    const DWORD id = ThreadLib::CreateThread(&CRIPGenerationTask::ThreadProc, this, 1);
    if (id == 0) {
        if (CBackgroundEngineBase* engine = Engine())
            engine->OnTaskThreadEnded();
        return 0;
    }
    SetThreadID(id);
    ThreadLib::SetThreadName(id, u"RIP Generation Thread");
    return id;
}

BOOL CRIPGenerationTask::Pause()
{
    m_paused = 1;
    return 1;
}

BOOL CRIPGenerationTask::Resume()
{
    m_paused = 0;
    return 1;
}

std::u16string CRIPGenerationTask::GetDescription()
{
    const DirEntryRefCountPtr entry = GetEntry();
    return entry.IsNull() ? GetCaption() : entry->GetPath(true);
}

void CRIPGenerationTask::UpdateCaption()
{
    const DirEntryRefCountPtr entry = GetEntry();
    if (entry.IsNull())
        return;
    SetCaption(orquil::lang::LoadString(IDS_BGE_RIP_CAPTION) + entry->GetName(false));
}

DWORD CRIPGenerationTask::ThreadProc(void* argument)
{
    auto* task = static_cast<CRIPGenerationTask*>(argument);
    CBackgroundEngineBase* engine = task ? task->Engine() : nullptr;
    if (engine == nullptr)
        return 0;
    // Token and ID are kept in locals because they are still needed after a final report, when the
    // task may be gone.
    const QuitToken token = task->m_runningToken;
    const int id = task->GetID();
    engine->OnTaskStatus(id, BGSTATUS_RUNNING);
    const bool result = task->Generate(token);
    // The pause flag is tested before token and result, so a run that was told to quit for a pause
    // reports paused, not cancelled. The thread ID and the token are reset before the report, so
    // whoever reacts to it finds the task ready to start again.
    if (task->m_paused.load()) {
        task->SetThreadID(0);
        task->RenewQuitToken();
        engine->OnTaskStatus(id, BGSTATUS_PAUSED);
    } else {
        // A final report may destroy the task: nothing of it is touched afterwards.
        engine->OnTaskStatus(id, token->IsQuitRequested() ? BGSTATUS_CANCELLED
                                 : result                 ? BGSTATUS_FINISHED
                                                          : BGSTATUS_FAILED);
    }
    token->Unregister();
    engine->OnTaskThreadEnded();
    return 0;
}

bool CRIPGenerationTask::Generate(const QuitToken& token)
{
    if (Engine() == nullptr || m_dataManager == nullptr || token->IsQuitRequested())
        return false;
    return m_dataManager->RenderPreview(GetEntry(), m_cache, m_largestDisplay, m_thumbBox,
                                        &CRIPGenerationTask::ProgressCallback, this);
}

BOOL CRIPGenerationTask::ProgressCallback(void* argument, int done, int total)
{
    auto* task = static_cast<CRIPGenerationTask*>(argument);
    if (task->m_runningToken->IsQuitRequested())
        return 0;
    if (total <= 0 || done <= 0)
        return 1;
    // The counter value before the increment decides: calls 0, 5 and 10 pass, 1 to 4 do not. A
    // call with done at 100 passes whatever the count.
    const unsigned before = g_progressCalls.fetch_add(1);
    if (before % 5 != 0 && done != 100)
        return 1;
    // Computed in floating point, since an integer division would give 0 for any done below total:
    // 30 of 40 gives 75.
    const int percent = static_cast<int>(static_cast<double>(done) / total * 100.0);
    task->m_progress = percent;
    task->Engine()->OnTaskProgress(task->GetID(), percent);
    return 1;
}

BOOL CRIPGenerationTask::Save(CRegistrySettings& key)
{
    const DirEntryRefCountPtr entry = GetEntry();
    // A task without an entry is written as 0, which Load turns down.
    const std::int64_t assetId = entry.IsNull() ? 0 : entry->GetAssetID(1);
    return key.WriteInt64(kAssetIdValue, assetId) == ERROR_SUCCESS ? 1 : 0;
}

BOOL CRIPGenerationTask::Load(CRegistrySettings& key)
{
    if (m_dataManager == nullptr)
        return 0;
    // Older saves hold a REG_DWORD; anything else is not an asset ID.
    DWORD type = 0;
    std::int64_t value = 0;
    DWORD size = sizeof value;
    if (key.ReadTyped(kAssetIdValue, &type, &value, &size) != ERROR_SUCCESS)
        return 0;
    std::int64_t assetId = 0;
    if (type == REG_QWORD && size == 8) {
        assetId = value;
    } else if (type == REG_DWORD && size == 4) {
        std::uint32_t low = 0;
        // Only the first four bytes were filled. Going through an unsigned type keeps high values
        // positive: 0xFFFFFFFF becomes 4294967295, not -1.
        std::memcpy(&low, &value, sizeof low);
        assetId = low;
    } else {
        return 0;
    }
    if (assetId <= 0)
        return 0;
    const DirEntryRefCountPtr entry = m_dataManager->GetDirEntryFromAssetID(assetId);
    if (entry.IsNull() || !m_dataManager->CanRenderPreview(entry))
        return 0;
    // The entry must be set first, because UpdateCaption builds the caption from it. A load that
    // failed above leaves the task unchanged.
    SetEntry(entry);
    UpdateCaption();
    return 1;
}

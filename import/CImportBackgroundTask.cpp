/*
 * Runs one import session on a worker thread for a background engine and decides whether an import
 * command may open a dialog. Start stores the quit token and creates the thread, whose procedure
 * attaches the task to the session as an observer and runs the importer. Notifications come back
 * through Update, which passes progress to the engine and turns a quit request into a cancelled
 * session. The engine may delete the task on the final status, so from there the thread uses only
 * its own copies. The dialog functions share a weak reference to the active session and an open
 * flag.
 */
#include "import/CImportBackgroundTask.h"

#include "core/ThreadLib.h"
#include "import/ImportNaming.h"
#include "import/ImportTypes.h"
#include "platform/window/PromptService.h"

#include <atomic>
#include <mutex>

namespace {


// Guards g_active, which is weak so that the registration alone does not keep a session alive.
std::mutex g_activeLock;
std::weak_ptr<CImportSession> g_active;
std::atomic<bool> g_dialogOpen{false};

} // namespace

CImportBackgroundTask::CImportBackgroundTask(CBackgroundEngineBase* engine, ImportSessionPtr session, IImportHost* host)
    : CBackgroundTask(engine, {}, BGTASK_IMPORT, 0), m_session(std::move(session)), m_host(host)
{
    SetCaption(orquil::import::FormatImportMessage(IDS_IMPORT_TASK_CAPTION, {m_session->sourcePath}));
}

CImportBackgroundTask::~CImportBackgroundTask()
{
    // A task the engine drops before its thread ran must not stay in the session.
    m_session->SetBackgroundTask(nullptr);
}

DWORD CImportBackgroundTask::Start()
{
    // Stored before the thread exists, because ImportThreadProc reads m_runningToken without a
    // lock.
    m_runningToken = GetQuitToken();
    if (CBackgroundEngineBase* engine = Engine())
        engine->OnTaskThreadStarting();
    const DWORD id = ThreadLib::CreateThread(&CImportBackgroundTask::ImportThreadProc, this, 1);
    if (id == 0) {
        // The thread was announced before it was created, so a failed creation must report its end
        // as well to keep the two calls paired.
        if (CBackgroundEngineBase* engine = Engine())
            engine->OnTaskThreadEnded();
        return 0;
    }
    SetThreadID(id);
    ThreadLib::SetThreadName(id, u"Import Thread");
    return id;
}

BOOL CImportBackgroundTask::Pause()
{
    m_gate.Close();
    return 1;
}

BOOL CImportBackgroundTask::Resume()
{
    m_gate.Open();
    return 1;
}

int CImportBackgroundTask::GetProgress()
{
    const std::uint64_t total = m_session->GetBytesTotal();
    if (total == 0)
        return 0;
    // Multiplying first keeps the fraction: 50 of 200 bytes gives 5000 / 200 = 25, while 50 / 200
    // would already be 0.
    return static_cast<int>(m_session->GetBytesDone() * 100 / total);
}

std::u16string CImportBackgroundTask::GetName()
{
    const std::u16string last = m_session->GetLastImportedEntry();
    return last.empty() ? GetCaption() : orquil::import::FileNameOf(last);
}

BOOL CImportBackgroundTask::ShowUI()
{
    if (!m_showUI)
        return 0;
    m_showUI();
    m_session->statusWindowShown = true;
    return 1;
}

bool CImportBackgroundTask::Update(Observable* /*observable*/, void* hint)
{
    const auto* record = static_cast<const ImportHint*>(hint);
    if (record != nullptr && record->code == ImportProgress && record->total != 0) {
        if (CBackgroundEngineBase* engine = Engine())
            engine->OnTaskProgress(GetID(), static_cast<int>(record->done * 100 / record->total));
    }
    // The quit flag is checked on every notification, even one with a null hint or without
    // progress.
    if (m_runningToken && m_runningToken->IsQuitRequested()) {
        m_session->Cancel();
        m_gate.Wake();
    }
    return true;
}

DWORD CImportBackgroundTask::ImportThreadProc(void* argument)
{
    auto* task = static_cast<CImportBackgroundTask*>(argument);
    if (task == nullptr)
        return 1;
    CBackgroundEngineBase* engine = task->Engine();
    const QuitToken token = task->m_runningToken;
    // The engine deletes the task on the final report: the thread keeps what it needs after.
    const ImportSessionPtr session = task->m_session;
    const int id = task->GetID();
    if (engine)
        engine->OnTaskStatus(id, BGSTATUS_RUNNING);
    if (!token->IsQuitRequested()) {
        // A quit while the run waits paused cancels it like one seen at a notification.
        task->m_gate.SetInterrupt([token, session] {
            if (!token->IsQuitRequested())
                return false;
            session->Cancel();
            return true;
        });
        session->AddObserver(task);
        task->m_importer = std::make_unique<CImporter>(session, task->m_host, &task->m_gate);
        // The callback cuts both links from the session to the task, the observer entry and the
        // task pointer, since the engine may delete the task on the final report.
        task->m_importer->Run([&] {
            session->RemoveObserver(task);
            session->SetBackgroundTask(nullptr);
        });
    } else {
        // No importer is made when the quit came first, so this branch has to complete the session
        // itself; FindActiveImport then stops returning it.
        session->SetBackgroundTask(nullptr);
        session->SetComplete();
    }
    // Only the quit token decides the status: a session cancelled in another way is still reported
    // as finished.
    const int status = token->IsQuitRequested() ? BGSTATUS_CANCELLED : BGSTATUS_FINISHED;
    if (engine)
        engine->OnTaskStatus(id, status); // may delete the task
    token->Unregister();
    if (engine)
        engine->OnTaskThreadEnded();
    return 0;
}

namespace orquil::import {

void RegisterActiveImport(const ImportSessionPtr& session)
{
    std::lock_guard lock(g_activeLock);
    g_active = session;
}

ImportSessionPtr FindActiveImport()
{
    std::lock_guard lock(g_activeLock);
    // lock() yields null once the session is gone; a completed one is ignored even while others
    // still hold it.
    ImportSessionPtr session = g_active.lock();
    return session && !session->IsComplete() ? session : nullptr;
}

bool IsImportDialogOpen() { return g_dialogOpen.load(); }

int OpenImportDialog(std::uint32_t sourceKind, const std::u16string* sourcePath, const ImportDialogSteps& steps)
{
    if (const ImportSessionPtr running = FindActiveImport()) {
        running->ShowStatusWindow();
        return 1;
    }
    if (g_dialogOpen.load())
        return 2;
    std::uint32_t kind = sourceKind;
    std::u16string path;
    if (sourcePath != nullptr) {
        path = *sourcePath;
    } else {
        // With a null sourcePath the source has to be chosen; a missing selectSource step counts
        // as cancelled and gives 3.
        const int chosen = steps.selectSource ? steps.selectSource(kind, path) : 0;
        if (chosen == 0)
            return 3;
        if (chosen == 2)
            return 4;
    }
    // A Cancel while the source is listed ends here: no dialog.
    if (!steps.prepare || steps.prepare(kind, path) != IDOK)
        return 0;
    g_dialogOpen = true;
    if (steps.runDialog)
        steps.runDialog();
    g_dialogOpen = false;
    return 0;
}

} // namespace orquil::import

#pragma once
// The background engine's import task: its thread "Import Thread" runs one CImporter over the
// session. The task holds the session by a counted reference, so the status window may go
// first; it clears itself from the session before it reports its end, after which the engine
// may delete it at once.

#include "filemodel/tasks/CBackgroundTask.h"
#include "import/CImporter.h"

#include <functional>
#include <memory>

class CImportBackgroundTask final : public CBackgroundTask, public Observer {
public:
    CImportBackgroundTask(CBackgroundEngineBase* engine, ImportSessionPtr session, IImportHost* host);
    ~CImportBackgroundTask() override;

    DWORD Start() override;
    /// Stopping goes through the quit flag: the next notification of the run cancels it.
    BOOL Stop() override { return 1; }
    /// Shuts the gate: the run stops before its next file.
    BOOL Pause() override;
    BOOL Resume() override;
    /// Bytes done in percent of the total; 0 before the total is known.
    int GetProgress() override;
    /// The last file imported; the caption while none is.
    std::u16string GetName() override;
    BOOL CanPersist() override { return 0; }
    BOOL Save(CRegistrySettings&) override { return 0; }
    BOOL Load(CRegistrySettings&) override { return 0; }

    /// The status window's unfolding; false without one.
    BOOL ShowUI();
    void SetShowUI(std::function<void()> show) { m_showUI = std::move(show); }

    // Observer
    bool Update(Observable* observable, void* hint) override;

    /// 1 for a null task, else 0.
    static DWORD ImportThreadProc(void* task);

private:
    ImportSessionPtr m_session;
    IImportHost* m_host;
    ImportPauseGate m_gate;
    std::unique_ptr<CImporter> m_importer;
    QuitToken m_runningToken;
    std::function<void()> m_showUI;
};

namespace orquil::import {

/// What a second import command finds: the session of the import that is queued or running.
void RegisterActiveImport(const ImportSessionPtr& session);
ImportSessionPtr FindActiveImport();

/// The entry of the import commands (result codes: 0 the dialog ran, 1 a running import's
/// status window came forward, 2 a dialog is open already, 3 source selection was cancelled,
/// 4 the caller takes the acquire road). selectSource fills the path (and may change the
/// kind): 0 cancelled, 1 chosen, 2 acquire; prepare lists the source and answers IDOK or
/// IDCANCEL; runDialog runs the import dialog over the prepared session.
struct ImportDialogSteps {
    std::function<int(std::uint32_t& kind, std::u16string& path)> selectSource;
    std::function<int(std::uint32_t kind, const std::u16string& path)> prepare;
    std::function<void()> runDialog;
};
int OpenImportDialog(std::uint32_t sourceKind, const std::u16string* sourcePath, const ImportDialogSteps& steps);
/// An import dialog is open (set around its modal run).
bool IsImportDialogOpen();

} // namespace orquil::import

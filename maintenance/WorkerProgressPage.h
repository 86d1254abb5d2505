#pragma once
// A wizard page that runs its work once on a worker thread when it is first shown, and on success
// presses Next for the user (it shows no buttons while it runs) or else Cancel. Closing waits for
// the worker while serving events: the worker may be waiting for an answer from this thread.

#include "maintenance/CMapImportedDrivesDlg.h"
#include "ui/CPropertySheet.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace orquil::backup {

class CWorkerProgressPage : public orquil::ui::CPropertyPage {
public:
    bool IsRunning() const { return m_running; }
    /// While work that must not stop halfway runs, Cancel, Escape and the close box are refused.
    bool OnQueryCancel() override { return !(m_keepOpen && m_busy); }

protected:
    /// The work is not to be stopped halfway: the sheet cannot be cancelled or closed while it runs.
    void KeepOpenWhileRunning() { m_keepOpen = true; }
    /// Shows no buttons and starts the work on the first call.
    void StartOnce();
    /// Called on this thread to start the work: prepares the page, then calls RunWorker.
    virtual void Start() = 0;
    void RunWorker(std::function<bool()> work);
    /// The work's result on this thread, before the page moves on.
    virtual void Ran(bool ok) { (void)ok; }
    void WaitForWorker();

    std::atomic<bool> m_cancel{false};

private:
    void Finished(bool ok);

    std::thread m_worker;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    bool m_keepOpen = false;
    bool m_busy = false; ///< from the start until this thread hears the end
};

/// How a step row of a progress page is marked.
enum RowState { Pending, Done, Failed };

/// Shows a progress page's step rows (marks 6284 on, texts 6291 on, seven at most) for these
/// texts, unmarked, and hides the rest.
void ShowStepRows(const QWidget* page, const std::vector<int>& rows);
/// Marks the row of this text: running, done or failed.
void MarkStepRow(const QWidget* page, const std::vector<int>& rows, int rowText, int state);

/// A worker page that lists its steps in rows, with a bar (6254), from the dialog template of
/// this id. Its worker reports to it through posted calls; Cancel stops the work and waits for it.
class CStepRowsPage : public CWorkerProgressPage {
public:
    ~CStepRowsPage() override { WaitForWorker(); }
    bool OnSetActive() override;
    void OnReset() override;

protected:
    explicit CStepRowsPage(int templateId);
    /// The texts of the steps this run shows, in order.
    virtual std::vector<int> StepRows() const = 0;
    /// For the worker: marks a step's row (text, state) on this page's thread.
    std::function<void(int, int)> RowReporter();
    /// For the worker: shows the bar at this percent on this page's thread.
    std::function<void(int)> ProgressReporter();
    /// For the worker: shows the status text (6258) of this string id, or hides it for 0.
    std::function<void(int)> StatusReporter();
    /// For the worker: asks the user on this page's thread where the source's drives go, and
    /// waits for the answer.
    orquil::maintenance::DriveMapper DriveMapping();

private:
    std::vector<int> m_rows;
};

} // namespace orquil::backup

#pragma once
// A wizard page that runs its work once on a worker thread when it is first shown, and on success
// presses Next for the user (it shows no buttons while it runs) or else Cancel. Closing waits for
// the worker while serving events: the worker may be waiting for an answer from this thread.

#include "ui/CPropertySheet.h"

#include <atomic>
#include <functional>
#include <thread>

namespace orquil::backup {

class CWorkerProgressPage : public orquil::ui::CPropertyPage {
public:
    bool IsRunning() const { return m_running; }

protected:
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
};

} // namespace orquil::backup

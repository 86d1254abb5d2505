/*
 * Runs a page's job on a worker thread and moves the wizard on when it ends. The thread only posts
 * the result; Finished receives it through the event queue, so the sheet is not touched from the
 * worker. It then presses Next on success or Cancel on failure, unless the page was cancelled.
 */
#include "catalog/maintenance/WorkerProgressPage.h"

#include <QCoreApplication>
#include <QTimer>

namespace orquil::backup {

void CWorkerProgressPage::StartOnce()
{
    Sheet()->SetWizardButtons(0);
    if (!m_started) {
        m_started = true;
        // The zero timer delays Start until control is back in the event loop.
        QTimer::singleShot(0, this, [this] { Start(); });
    }
}

void CWorkerProgressPage::RunWorker(std::function<bool()> work)
{
    m_running = true;
    m_worker = std::thread([this, work = std::move(work)] {
        const bool ok = work();
        QMetaObject::invokeMethod(this, [this, ok] { Finished(ok); }, Qt::QueuedConnection);
        m_running = false;
    });
}

void CWorkerProgressPage::Finished(bool ok)
{
    // The thread must be joined before m_worker is reassigned or destroyed, as either would
    // terminate the program while it is joinable.
    if (m_worker.joinable())
        m_worker.join();
    Ran(ok);
    if (!Sheet() || m_cancel)
        return;
    if (ok) {
        Sheet()->SetWizardButtons(ui::PSWIZB_NEXT);
        Sheet()->PressButton(ui::PSBTN_NEXT);
    } else {
        Sheet()->PressButton(ui::PSBTN_CANCEL);
    }
}

void CWorkerProgressPage::WaitForWorker()
{
    // Processing events here can run Finished, which may already have joined the thread; hence the
    // check below.
    while (m_running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace orquil::backup

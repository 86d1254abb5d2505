#pragma once
// The wait before the import dialog: a worker lists the source while a busy bar moves, and
// Cancel stops the listing. A Cancel is kept even when it comes before the worker has made the
// session, so the dialog then ends cancelled as well.

#include "import/CImportSession.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class QLabel;

namespace orquil::importdialog {

class CImportPrepareDlg final : public QDialog {
public:
    /// Runs on the worker: makes the session (handing it over with SetSession first) and lists it.
    using Prepare = std::function<void(CImportPrepareDlg& dialog)>;

    CImportPrepareDlg(QWidget* parent, Prepare prepare);
    ~CImportPrepareDlg() override;

    /// IDOK when the source was listed, IDCANCEL when the user cancelled (or the listing failed).
    int Run();
    /// The worker's session: a Cancel that came before it cancels it at once.
    void SetSession(ImportSessionPtr session);
    bool IsCancelRequested() const { return m_cancelRequested.load(); }
    QLabel* Text() const { return m_text; }

    /// Cancel: stops the listing and waits for the worker.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Finish(bool failed);
    void Join();

    Prepare m_prepare;
    QLabel* m_text = nullptr;
    std::thread m_worker;
    std::mutex m_lock;
    ImportSessionPtr m_session;
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<bool> m_failed{false};
    bool m_started = false;
};

} // namespace orquil::importdialog

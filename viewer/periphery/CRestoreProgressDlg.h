#pragma once
// The two dialogs of putting edited files back from their originals: the warning that asks
// first, and the progress dialog that runs while a worker thread restores the files and drives
// it through IOriginalsRestoreProgress (and IProgress, which the restore worker reports to).

#include "core/IProgress.h"
#include "platform/base/WinTypes.h"
#include "platform/kernel/Synch.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;
struct OriginalsRestoreJob;

class IOriginalsRestoreProgress {
public:
    virtual void SetRange(int total, int position, int step) = 0;
    virtual void Step(const std::u16string& text) = 0;
    virtual QWidget* GetWindow() = 0;

protected:
    ~IOriginalsRestoreProgress() = default;
};

/// The warning before originals are put back (OK goes on).
class COriginalsConfirmDlg : public QDialog {
public:
    static constexpr int kTemplateId = 21487;
    static constexpr int kIconId = 21481;
    explicit COriginalsConfirmDlg(QWidget* parent);
    /// True when the user answers OK.
    bool DoModal();
};

class CRestoreProgressDlg : public QDialog, public IOriginalsRestoreProgress, public IProgress {
public:
    static constexpr int kTemplateId = 21560;
    static constexpr int kProgressBarId = 21565;
    static constexpr int kStatusTextId = 21564;
    enum State { Running = 0, Finished = 1, Cancelled = 2 };

    /// thread: the worker, created suspended, resumed when the dialog is up (not owned);
    /// keepRunning: the job's flag, cleared by a cancel.
    CRestoreProgressDlg(QWidget* parent, HANDLE thread, std::atomic<std::uint32_t>* keepRunning);
    ~CRestoreProgressDlg() override;

    void SetThread(HANDLE thread) { m_hThread = thread; }
    /// Looks up the controls and lets the worker start; false when the dialog cannot be made.
    bool OnInitDialog();
    /// The close box or the worker's close: a cancel while the worker runs, else done (OK).
    void OnClose();
    void OnCancel();
    /// Posted by the worker when it is done.
    void PostClose();

    // IOriginalsRestoreProgress (any thread).
    void SetRange(int total, int position, int step) override;
    void Step(const std::u16string& text) override;
    QWidget* GetWindow() override { return this; }

    // IProgress, as the restore worker reports.
    void Begin(const CString& title, int start, int end, int step, const CString& text, BOOL showCancel) override;
    BOOL SetText(const CString& text) override;
    BOOL SetTextAndStep(const CString& text, int steps) override;
    BOOL Step(int steps) override;
    BOOL SetPosition(int position) override;
    double GetFraction() override;
    BOOL IsCancelled() override { return m_nState == Cancelled; }
    void Show() override {}
    void Hide() override {}
    BOOL Finish() override;

    int GetState() const { return m_nState; }
    int GetPosition() const;
    int GetTotal() const;
    QProgressBar* ProgressBar() const { return m_pProgressBar; }
    QLabel* StatusText() const { return m_pStatusText; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override { OnCancel(); }

private:
    void ShowState(const std::u16string& text, bool withText);

    QProgressBar* m_pProgressBar = nullptr;
    QLabel* m_pStatusText = nullptr;
    int m_nTotal = 0;
    int m_nPosition = 0;
    int m_nStep = 1;
    std::atomic<int> m_nState{Running};
    HANDLE m_hThread = nullptr;
    std::atomic<std::uint32_t>* m_pKeepRunning = nullptr;
    mutable std::recursive_mutex m_lock;
    std::u16string m_lastText;
};

namespace orquil::viewer {

/// Runs the restore worker on its own thread under the progress dialog: the job's result when
/// the dialog ends with OK, else 0. Waits for the thread before it returns; 0 at once without a
/// thread function or job, and 0 without the dialog when the thread cannot be made.
int RunRestoreWithProgress(int (*threadFunction)(void*), OriginalsRestoreJob* job, QWidget* parent);
/// The confirmation service: true for OK.
bool ConfirmRestoreOriginals(QWidget* parent);

/// Runs a dialog modally (tests drive it instead); QDialog::exec when empty.
using RestoreDialogRunner = std::function<int(QDialog& dialog)>;
void SetRestoreDialogRunner(RestoreDialogRunner runner);

} // namespace orquil::viewer

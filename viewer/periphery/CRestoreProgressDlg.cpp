/*
 * Asks before edited files are put back, then runs the restore on a worker thread under a modal
 * progress dialog. RunRestoreWithProgress creates the worker suspended, hooks the dialog into the
 * job and lets OnInitDialog resume the thread. The worker's reports change the numbers under
 * m_lock, and the controls follow through queued calls. The job's running flag links both sides: a
 * cancel clears it, and the worker clears it at its end so that the posted close counts as
 * success. Dialog and thread record live on the caller's stack until the worker has been joined.
 */
#include "viewer/periphery/CRestoreProgressDlg.h"

#include "imageio/COriginalsController.h"
#include "platform/kernel/Thread.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

constexpr UINT kConfirmText = 21487;
// Titles the progress dialog as well as the confirmation.
constexpr UINT kConfirmCaption = 21482;

std::u16string Text(UINT id, const char16_t* fallback)
{
    std::u16string text = orquil::lang::LoadString(id);
    return text.empty() ? std::u16string(fallback) : text;
}

// Starts out empty, which makes RunDialog fall back to QDialog::exec; SetRestoreDialogRunner
// assigns through the returned reference.
orquil::viewer::RestoreDialogRunner& DialogRunner()
{
    static orquil::viewer::RestoreDialogRunner runner;
    return runner;
}

int RunDialog(QDialog& dialog)
{
    return DialogRunner() ? DialogRunner()(dialog) : dialog.exec();
}

QLabel* WarningIcon(QWidget* parent, int id)
{
    auto* icon = new QLabel(parent);
    icon->setPixmap(parent->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setProperty("controlId", id);
    return icon;
}

/// What the worker thread runs: the restore, then the word to the dialog that it is done.
struct RestoreThreadRecord {
    int (*threadFunction)(void*) = nullptr;
    OriginalsRestoreJob* job = nullptr;
    CRestoreProgressDlg* dialog = nullptr;
    /// Set once the worker has nothing left to ask of the interface thread.
    std::atomic<bool> finished{false};
};

DWORD RestoreThread(void* parameter)
{
    auto* record = static_cast<RestoreThreadRecord*>(parameter);
    const int result = record->threadFunction(record->job);
    // A worker that ended early (a fault) still closes the dialog: the flag tells it is not running.
    record->job->running = 0;
    // Set before the close is posted: that event wakes the wait in RunRestoreWithProgress, which
    // must then find the flag set. The other way round it could wake, see false and sleep again
    // with no further event to come.
    record->finished = true;
    // Also wakes the wait for the worker once the dialog has ended.
    record->dialog->PostClose();
    return static_cast<DWORD>(result);
}

} // namespace

// ---- The confirmation ----

COriginalsConfirmDlg::COriginalsConfirmDlg(QWidget* parent) : QDialog(parent)
{
    setProperty("controlId", kTemplateId);
    setWindowTitle(QString::fromStdU16String(Text(kConfirmCaption, u"Restore Originals")));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(WarningIcon(this, kIconId), 0, Qt::AlignTop);
    auto* text = new QLabel(QString::fromStdU16String(
                                Text(kConfirmText, u"The edited files will be replaced by their originals. Edits made "
                                                   u"since cannot be taken back.")),
                            this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty("controlId", IDOK);
    buttons->button(QDialogButtonBox::Cancel)->setProperty("controlId", IDCANCEL);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool COriginalsConfirmDlg::DoModal()
{
    return RunDialog(*this) == QDialog::Accepted;
}

// ---- The progress dialog ----

CRestoreProgressDlg::CRestoreProgressDlg(QWidget* parent, HANDLE thread, std::atomic<std::uint32_t>* keepRunning)
    : QDialog(parent), m_hThread(thread), m_pKeepRunning(keepRunning)
{
    setProperty("controlId", kTemplateId);
    setWindowTitle(QString::fromStdU16String(Text(kConfirmCaption, u"Restore Originals")));
    auto* layout = new QVBoxLayout(this);
    auto* status = new QLabel(this);
    status->setProperty("controlId", kStatusTextId);
    status->setMinimumWidth(320);
    layout->addWidget(status);
    auto* bar = new QProgressBar(this);
    bar->setProperty("controlId", kProgressBarId);
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setProperty("controlId", IDCANCEL);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    layout->addWidget(buttons);
}

CRestoreProgressDlg::~CRestoreProgressDlg() = default;

bool CRestoreProgressDlg::OnInitDialog()
{
    m_nState = Running;
    // Only direct children are searched, so the bar and the status line must keep the dialog
    // itself as parent. A child without the property reads as 0, which matches neither id.
    for (QObject* child : children()) {
        if (child->property("controlId").toInt() == kProgressBarId)
            m_pProgressBar = qobject_cast<QProgressBar*>(child);
        if (child->property("controlId").toInt() == kStatusTextId)
            m_pStatusText = qobject_cast<QLabel*>(child);
    }
    if (!m_pProgressBar || !m_pStatusText)
        return false;
    // The work starts only now that the dialog is there to follow it.
    if (m_hThread)
        ResumeThread(m_hThread);
    return true;
}

// Serves both the close box and the worker's posted close, told apart by the running flag. While
// it is nonzero the close is a cancel; once the worker has cleared it, the dialog ends with
// Accepted. After an earlier cancel the state is no longer Running, so the late posted close does
// nothing.
void CRestoreProgressDlg::OnClose()
{
    if (m_pKeepRunning && m_pKeepRunning->load() != 0) {
        OnCancel();
        return;
    }
    if (m_nState == Running) {
        m_nState = Finished;
        done(QDialog::Accepted);
    }
}

void CRestoreProgressDlg::OnCancel()
{
    if (m_pKeepRunning)
        m_pKeepRunning->store(0);
    if (m_nState == Running)
        m_nState = Cancelled;
    // Not reject(), which is overridden to call this method again.
    done(QDialog::Rejected);
}

// Callable from the worker: OnClose runs later in the dialog's thread, behind the control updates
// already queued.
void CRestoreProgressDlg::PostClose()
{
    QMetaObject::invokeMethod(
        this, [this] { OnClose(); }, Qt::QueuedConnection);
}

void CRestoreProgressDlg::closeEvent(QCloseEvent* event)
{
    // Qt must not close the window by itself; OnClose ends the dialog with the fitting answer.
    event->ignore();
    OnClose();
}

// Called with m_lock held. Total and position are copied because the members may have moved on by
// the time the queued call runs.
void CRestoreProgressDlg::ShowState(const std::u16string& text, bool withText)
{
    const int total = m_nTotal;
    const int position = m_nPosition;
    const QString shown = QString::fromStdU16String(text);
    // The controls belong to the dialog's thread: the worker's changes travel as queued calls.
    QMetaObject::invokeMethod(
        this,
        [this, total, position, shown, withText] {
            if (m_pProgressBar) {
                // A negative total counts as 0, which also keeps the bounds of std::clamp in
                // order.
                m_pProgressBar->setRange(0, std::max(total, 0));
                m_pProgressBar->setValue(std::clamp(position, 0, std::max(total, 0)));
            }
            if (withText && m_pStatusText)
                m_pStatusText->setText(shown);
        },
        Qt::QueuedConnection);
}

void CRestoreProgressDlg::SetRange(int total, int position, int step)
{
    std::lock_guard lock(m_lock);
    m_nTotal = total;
    m_nPosition = position;
    m_nStep = step;
    ShowState({}, false);
}

// With total 10 and step 3 the position runs 3, 6, 9, 10 and stays there. Once the dialog is
// cancelled or finished, a step changes neither the position nor the stored text.
void CRestoreProgressDlg::Step(const std::u16string& text)
{
    std::lock_guard lock(m_lock);
    if (m_nState != Running)
        return;
    // Steps past the total keep the bar full.
    m_nPosition = std::min(m_nPosition + m_nStep, m_nTotal);
    m_lastText = text;
    ShowState(text, true);
}

int CRestoreProgressDlg::GetPosition() const
{
    std::lock_guard lock(m_lock);
    return m_nPosition;
}

int CRestoreProgressDlg::GetTotal() const
{
    std::lock_guard lock(m_lock);
    return m_nTotal;
}

// The end becomes the total and the start the position, so 0 to 12 begins as 0 of 12. A step of
// zero or less is taken as 1.
void CRestoreProgressDlg::Begin(const CString&, int start, int end, int step, const CString& text, BOOL)
{
    SetRange(end, start, step > 0 ? step : 1);
    SetText(text);
}

// Stores the text in any state but shows it only while running. FALSE tells the worker that the
// user has cancelled.
BOOL CRestoreProgressDlg::SetText(const CString& text)
{
    std::lock_guard lock(m_lock);
    m_lastText = text.Str();
    if (m_nState == Running)
        ShowState(m_lastText, true);
    return m_nState != Cancelled;
}

BOOL CRestoreProgressDlg::SetTextAndStep(const CString& text, int steps)
{
    // The nested Step locks again, which works because m_lock is recursive.
    std::lock_guard lock(m_lock);
    for (int i = 0; i < steps; ++i)
        Step(text.Str());
    return m_nState != Cancelled;
}

BOOL CRestoreProgressDlg::Step(int steps)
{
    std::lock_guard lock(m_lock);
    for (int i = 0; i < steps; ++i)
        Step(m_lastText);
    return m_nState != Cancelled;
}

// Can also move the bar back, and leaves the label alone. With total 10, a position of 15 becomes
// 10 and -2 becomes 0.
BOOL CRestoreProgressDlg::SetPosition(int position)
{
    std::lock_guard lock(m_lock);
    m_nPosition = std::clamp(position, 0, std::max(m_nTotal, 0));
    ShowState(m_lastText, false);
    return m_nState != Cancelled;
}

// Position 3 of 12 gives 0.25; a total of zero or less gives 0 instead of a division.
double CRestoreProgressDlg::GetFraction()
{
    std::lock_guard lock(m_lock);
    return m_nTotal > 0 ? static_cast<double>(m_nPosition) / m_nTotal : 0.0;
}

BOOL CRestoreProgressDlg::Finish()
{
    PostClose();
    return TRUE;
}

// ---- The services ----

namespace orquil::viewer {

void SetRestoreDialogRunner(RestoreDialogRunner runner)
{
    DialogRunner() = std::move(runner);
}

bool ConfirmRestoreOriginals(QWidget* parent)
{
    COriginalsConfirmDlg dialog(parent);
    return dialog.DoModal();
}

int RunRestoreWithProgress(int (*threadFunction)(void*), OriginalsRestoreJob* job, QWidget* parent)
{
    if (!threadFunction || !job)
        return 0;
    // Built without its thread because the thread's record needs the dialog's address first;
    // SetThread fills the gap.
    CRestoreProgressDlg dialog(parent, nullptr, &job->running);
    RestoreThreadRecord record{threadFunction, job, &dialog};
    // Suspended, so that the worker cannot run before job->progress points to the dialog.
    HANDLE thread = CreateThread(nullptr, 0, &RestoreThread, &record, CREATE_SUSPENDED, nullptr);
    if (!thread)
        return 0;
    dialog.SetThread(thread);
    job->progress = &dialog;
    int answer = QDialog::Rejected;
    if (dialog.OnInitDialog()) {
        answer = RunDialog(dialog);
    } else {
        // OnInitDialog failed before its resume. The worker must still run to its end, with the
        // flag cleared, because a suspended thread would never set finished and the wait below
        // would not return.
        job->running = 0;
        ResumeThread(thread);
    }
    // The dialog outlives the worker, so no step reaches it once it is gone. After a cancel the
    // worker may still finish the file in hand and report its failure through the interface
    // thread, so that thread goes on answering until the worker is through.
    while (!record.finished.load())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // The worker posts its close after setting finished, so it may still be using dialog and
    // record here. Both must stay alive until the thread has ended.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    job->progress = nullptr;
    // The result is read only after the join. A cancel answers 0 whatever the job holds.
    return answer == QDialog::Accepted ? static_cast<int>(job->result) : 0;
}

} // namespace orquil::viewer

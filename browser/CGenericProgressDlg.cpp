/*
 * Runs a worker on its own thread while a modal dialog shows either a progress bar or a moving
 * snake. Reports from the worker are posted or queued to the dialog, so the widgets change only on
 * the user-interface thread, most of them through OnProgressMessage. Run starts the thread, enters
 * the modal loop and joins the thread once the loop has ended, so the dialog outlives its worker.
 * Cancel merely sets the quit token; an end message is what closes the dialog and fixes the
 * answer.
 */
#include "browser/CGenericProgressDlg.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>
#include <utility>

namespace {

std::function<void(CGenericProgressDlg&)>& ProgressShowHook()
{
    // One hook shared by all dialogs of the process, built on first use.
    static std::function<void(CGenericProgressDlg&)> hook;
    return hook;
}

// One event type carries every message and the message number travels inside the event.
// QEvent::User is 1000, so the type is 11143, within Qt's user range that ends at 65535.
const QEvent::Type kProgressMessageEvent = static_cast<QEvent::Type>(QEvent::User + WM_PROGRESS_DONE);
constexpr int kSnakePeriodMs = 30;

class ProgressMessageEvent : public QEvent {
public:
    ProgressMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(kProgressMessageEvent), message(message), wParam(wParam), lParam(lParam)
    {
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

COLORREF ToColorRef(const QColor& colour)
{
    return RGB(colour.red(), colour.green(), colour.blue());
}

/// The colour halfway towards white, as the snake's tail.
COLORREF HalfwayToWhite(const QColor& colour)
{
    // Integer halves keep the channel in range: 0 becomes 127, 200 becomes 227 and 255 stays 255.
    const auto lift = [](int channel) { return channel + (255 - channel) / 2; };
    return RGB(lift(colour.red()), lift(colour.green()), lift(colour.blue()));
}

} // namespace

// The mode is fixed here: a range of zero or below builds the snake and its timer and leaves m_bar
// null, any other range builds the bar and leaves m_snake and m_timer null. A later GPDM_SET_RANGE
// does not switch it.
CGenericProgressDlg::CGenericProgressDlg(QWidget* owner, std::u16string caption, std::u16string text,
                                         CThreadStore::QuitThreadPtr quit, int range)
    : QDialog(owner), m_quit(std::move(quit)), m_range(range > 0 ? range : 0), m_barMode(range > 0)
{
    setWindowTitle(QString::fromStdU16String(caption.empty() ? orquil::lang::LoadString(57344) : caption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QString::fromStdU16String(text), this);
    m_text->setProperty("controlId", 4040);
    layout->addWidget(m_text);
    if (m_barMode) {
        m_bar = new QProgressBar(this);
        m_bar->setProperty("controlId", 4041);
        m_bar->setRange(0, m_range);
        m_bar->setValue(0);
        layout->addWidget(m_bar);
    } else {
        m_snake = new CEZSnakeCtrl(this);
        m_snake->setProperty("controlId", 4039);
        m_snake->setMinimumSize(240, 16);
        const QPalette colours = palette();
        const QColor highlight = colours.color(QPalette::Highlight);
        m_snake->SetBkColor(ToColorRef(colours.color(QPalette::Button)));
        m_snake->SetGradientColors(HalfwayToWhite(highlight), ToColorRef(highlight));
        m_snake->SetSnakeSize(40);
        m_snake->SetMax(150);
        m_snake->SetStep(1);
        layout->addWidget(m_snake);
        m_timer = new QTimer(this);
        m_timer->setInterval(kSnakePeriodMs);
        connect(m_timer, &QTimer::timeout, this, &CGenericProgressDlg::OnTimer);
    }
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &CGenericProgressDlg::reject);
    layout->addWidget(cancel, 0, Qt::AlignRight);
}

CGenericProgressDlg::~CGenericProgressDlg() = default;

void CGenericProgressDlg::SetShowHook(std::function<void(CGenericProgressDlg&)> hook)
{
    ProgressShowHook() = std::move(hook);
}

int CGenericProgressDlg::Run(Worker worker)
{
    // The ticks are delivered by the event loop, so the snake moves once exec runs.
    if (m_timer)
        m_timer->start();
    // The thread captures the bare dialog pointer; the join below is what keeps that pointer valid
    // for the worker's whole life.
    std::thread thread([this, worker = std::move(worker)]() mutable {
        worker(*this);
        // The worker's last act, also when it stopped early.
        PostDone();
    });
    if (ProgressShowHook())
        ProgressShowHook()(*this);
    // The end message may already have been handled if the show hook pumped events or called
    // OnProgressMessage. Entering exec then would wait for an end that has come and gone.
    const int answer = m_done ? m_answer : exec();
    // A worker that posted GPDM_CANCELLED may still be running after the dialog closed. Joining
    // before the posted events are removed means that no new one can arrive afterwards.
    thread.join();
    if (m_timer)
        m_timer->stop();
    // Messages posted after exec returned must not reach a deleted dialog.
    QCoreApplication::removePostedEvents(this, kProgressMessageEvent);
    return answer;
}

void CGenericProgressDlg::SetProgress(int done, int total)
{
    // The values are copied into the call, which runs later on the dialog's thread. With the
    // dialog as context, Qt drops a pending call if the dialog is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, done, total] {
            if (!m_bar)
                return;
            // A total of zero or less gives the range 0 to 0, which QProgressBar shows as a busy
            // indicator.
            m_bar->setRange(0, total > 0 ? total : 0);
            m_bar->setValue(done);
        },
        Qt::QueuedConnection);
}

void CGenericProgressDlg::PostDone()
{
    PostProgressMessage(GPDM_DONE);
}

void CGenericProgressDlg::PostProgressMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // postEvent may be called from any thread and takes ownership of the event, deleting it after
    // delivery, so the event must come from new.
    QCoreApplication::postEvent(this, new ProgressMessageEvent(message, wParam, lParam));
}

LRESULT CGenericProgressDlg::OnProgressMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case GPDM_DONE:
    case GPDM_CANCELLED:
        // The first end counts; the worker's closing 10143 after a 10146 changes nothing.
        if (!m_done) {
            m_done = true;
            m_answer = message == GPDM_DONE ? QDialog::Accepted : QDialog::Rejected;
            // The base method is called by name because accept and reject are overridden here so
            // that they do not close the dialog.
            QDialog::done(m_answer);
        }
        return 1;
    case GPDM_STEP:
    case GPDM_STEP_BY:
        if (m_barMode && m_bar) {
            // GPDM_STEP moves by one whatever wParam holds, and GPDM_STEP_BY with 0 does the same.
            // At 98 of 100 a step of 5 stops at 100.
            const int count = message == GPDM_STEP || wParam == 0 ? 1 : static_cast<int>(wParam);
            m_bar->setValue(std::min(m_bar->maximum(), m_bar->value() + count));
        }
        return 1;
    case GPDM_SET_TEXT:
        m_textString = static_cast<UINT>(wParam);
        // Id 0 is remembered but leaves the shown text as it is.
        if (m_textString != 0) {
            m_text->setText(QString::fromStdU16String(orquil::lang::LoadString(m_textString)));
            m_text->repaint();
        }
        return 1;
    case GPDM_SET_RANGE:
        m_range = static_cast<int>(wParam);
        // The range is stored in snake mode too, where only GetRange reflects it.
        if (m_barMode && m_bar) {
            m_bar->setRange(0, m_range);
            m_bar->setValue(0);
        }
        return 1;
    case GPDM_CUSTOM:
        OnCustomProgress(wParam, lParam);
        return 1;
    default:
        return 0;
    }
}

void CGenericProgressDlg::OnTimer()
{
    if (m_snake)
        m_snake->StepIt();
}

int CGenericProgressDlg::GetBarPosition() const
{
    return m_bar ? m_bar->value() : -1;
}

QString CGenericProgressDlg::GetText() const
{
    return m_text->text();
}

int CGenericProgressDlg::GetSnakePosition() const
{
    return m_snake ? m_snake->GetPos() : -1;
}

void CGenericProgressDlg::OnCustomProgress(WPARAM, LPARAM) {}

bool CGenericProgressDlg::event(QEvent* event)
{
    if (event->type() == kProgressMessageEvent) {
        const auto* message = static_cast<ProgressMessageEvent*>(event);
        OnProgressMessage(message->message, message->wParam, message->lParam);
        return true;
    }
    return QDialog::event(event);
}

void CGenericProgressDlg::accept()
{
    // Enter does nothing: only the worker closes the dialog.
}

void CGenericProgressDlg::reject()
{
    // Cancel only asks the worker to stop; its 10143 or 10146 closes the dialog.
    if (m_quit)
        m_quit->SetQuit(1);
}

// A null dialog turns this and the posting functions below into no-ops, so a worker can call them
// without having a dialog.
void PostProgressCustom(CGenericProgressDlg* dialog, WPARAM wParam, LPARAM lParam)
{
    if (dialog)
        dialog->PostProgressMessage(GPDM_CUSTOM, wParam, lParam);
}

void PostProgressRange(CGenericProgressDlg* dialog, int range)
{
    if (dialog)
        dialog->PostProgressMessage(GPDM_SET_RANGE, static_cast<WPARAM>(range), 0);
}

void PostProgressText(CGenericProgressDlg* dialog, UINT stringId)
{
    if (dialog)
        dialog->PostProgressMessage(GPDM_SET_TEXT, stringId, 0);
}

void PostProgressCancelled(CGenericProgressDlg* dialog)
{
    if (dialog)
        dialog->PostProgressMessage(GPDM_CANCELLED);
}

// A count of 0 still moves the bar by one, since OnProgressMessage reads 0 as a single step.
void PostProgressStep(CGenericProgressDlg* dialog, int count)
{
    if (dialog)
        dialog->PostProgressMessage(GPDM_STEP_BY, static_cast<WPARAM>(count), 0);
}

#include "browser/CGenericProgressDlg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>
#include <utility>

namespace {

std::function<void(CGenericProgressDlg&)>& ProgressShowHook()
{
    static std::function<void(CGenericProgressDlg&)> hook;
    return hook;
}

const QEvent::Type kProgressDoneEvent = static_cast<QEvent::Type>(QEvent::User + WM_PROGRESS_DONE);

} // namespace

CGenericProgressDlg::CGenericProgressDlg(QWidget* owner, std::u16string caption, std::u16string text,
                                         CThreadStore::QuitThreadPtr quit)
    : QDialog(owner), m_quit(std::move(quit))
{
    setWindowTitle(QString::fromStdU16String(caption));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(QString::fromStdU16String(text), this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &CGenericProgressDlg::reject);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
}

CGenericProgressDlg::~CGenericProgressDlg() = default;

void CGenericProgressDlg::SetShowHook(std::function<void(CGenericProgressDlg&)> hook)
{
    ProgressShowHook() = std::move(hook);
}

int CGenericProgressDlg::Run(Worker worker)
{
    std::thread thread([this, worker = std::move(worker)]() mutable {
        worker(*this);
        // The worker's last act, also when it stopped early.
        PostDone();
    });
    if (ProgressShowHook())
        ProgressShowHook()(*this);
    const int answer = m_done ? QDialog::Accepted : exec();
    thread.join();
    // A close posted after exec returned must not reach a deleted dialog.
    QCoreApplication::removePostedEvents(this, kProgressDoneEvent);
    return answer;
}

void CGenericProgressDlg::SetProgress(int done, int total)
{
    QMetaObject::invokeMethod(
        this,
        [this, done, total] {
            m_bar->setRange(0, total > 0 ? total : 0);
            m_bar->setValue(done);
        },
        Qt::QueuedConnection);
}

void CGenericProgressDlg::PostDone()
{
    QCoreApplication::postEvent(this, new QEvent(kProgressDoneEvent));
}

bool CGenericProgressDlg::event(QEvent* event)
{
    if (event->type() == kProgressDoneEvent) {
        m_done = true;
        QDialog::done(QDialog::Accepted);
        return true;
    }
    return QDialog::event(event);
}

void CGenericProgressDlg::reject()
{
    // Cancel only asks the worker to stop; its 10143 closes the dialog.
    if (m_quit)
        m_quit->SetQuit(1);
    if (m_done)
        QDialog::reject();
}

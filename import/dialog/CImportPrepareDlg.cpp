/*
 * Runs a slow preparation on a worker thread behind a modal dialog and turns the outcome into IDOK
 * or IDCANCEL. Run enters the dialog's loop, the first showEvent starts the worker, and the
 * worker's end is queued back as Finish, which joins the thread and closes the dialog. A cancel
 * only sets a flag and cancels the session, so the dialog stays up until the worker returns. The
 * session pointer is shared by both threads under m_lock; the cancel and failure flags are atomic.
 */
#include "import/dialog/CImportPrepareDlg.h"

#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orquil::importdialog {

namespace preparedetail {
namespace {
constexpr UINT IDS_PREPARE_CAPTION = 2;
constexpr UINT IDS_PREPARING = 220;
constexpr UINT IDS_STOPPING = 283;
constexpr UINT IDS_PREPARE_CANCEL = 21745;

QString PrepareText(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}
} // namespace
} // namespace preparedetail
using namespace preparedetail;

CImportPrepareDlg::CImportPrepareDlg(QWidget* parent, Prepare prepare) : QDialog(parent), m_prepare(std::move(prepare))
{
    setObjectName(QStringLiteral("ImportPrepare"));
    setWindowTitle(PrepareText(IDS_PREPARE_CAPTION));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(PrepareText(IDS_PREPARING), this);
    layout->addWidget(m_text);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // a moving bar: how long a listing takes is not known
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* cancel = new QPushButton(QString::fromStdU16String(orquil::lang::LoadString(IDS_PREPARE_CANCEL)), this);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, &CImportPrepareDlg::reject);
    setMinimumWidth(320);
}

CImportPrepareDlg::~CImportPrepareDlg()
{
    Join();
}

int CImportPrepareDlg::Run()
{
    const int result = exec();
    Join();
    return result == QDialog::Accepted && !m_cancelRequested.load() && !m_failed.load() ? IDOK : IDCANCEL;
}

void CImportPrepareDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, and assigning to a std::thread that is still joinable
    // would end the program.
    if (m_started)
        return;
    m_started = true;
    m_worker = std::thread([this] {
        bool failed = false;
        try {
            if (m_prepare)
                m_prepare(*this);
        } catch (...) {
            failed = true;
        }
        // The end reaches the dialog on its own thread; dropped if the dialog has gone.
        QMetaObject::invokeMethod(this, [this, failed] { Finish(failed); }, Qt::QueuedConnection);
    });
}

void CImportPrepareDlg::SetSession(ImportSessionPtr session)
{
    // reject sets its flag before it takes this lock, so whichever side comes second sees the
    // other's work and the session is cancelled in either order.
    std::lock_guard lock(m_lock);
    m_session = std::move(session);
    if (m_session && m_cancelRequested.load())
        m_session->Cancel();
}

void CImportPrepareDlg::Finish(bool failed)
{
    if (failed)
        m_failed = true;
    Join();
    bool cancelled = m_cancelRequested.load() || failed;
    {
        std::lock_guard lock(m_lock);
        cancelled = cancelled || (m_session && m_session->IsCancelled());
    }
    QDialog::done(cancelled ? QDialog::Rejected : QDialog::Accepted);
}

void CImportPrepareDlg::reject()
{
    // Escape and the window's close button arrive here too; exchange lets only the first request
    // act.
    if (m_cancelRequested.exchange(true))
        return;
    m_text->setText(PrepareText(IDS_STOPPING));
    {
        std::lock_guard lock(m_lock);
        if (m_session)
            m_session->Cancel();
    }
    // The listing stops between two files; the worker's end then closes the dialog.
    if (!m_worker.joinable())
        QDialog::done(QDialog::Rejected);
}

void CImportPrepareDlg::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

} // namespace orquil::importdialog

/*
 * Runs a worker thread behind a modal progress dialog. DoModal calls OnInitDialog, which puts the
 * window handle into the shared context before it resumes the thread, then runs the event loop
 * until WindowProc receives a final message. Progress arrives two ways: step messages raise
 * m_steps, while the context's progress object is polled on a timer, and ShowPosition adds the
 * two. Closing is a round trip, since reject only requests a stop and the worker's last message
 * calls done.
 */
#include "properties/CApplyingMetadataChangesDlg.h"

#include "platform/base/TextFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdarg>

namespace {

constexpr UINT IDS_TITLE = 22175;
constexpr UINT IDS_COUNT = 21593;
constexpr UINT IDS_WRITING = 22181;
constexpr DWORD kApplyJoinForever = 0xFFFFFFFF;

// The arguments must match the inserts of the loaded text. Strings go in as c_str() pointers,
// because a class object such as std::u16string cannot be passed portably through the ellipsis.
std::u16string FormatApplyText(UINT id, ...)
{
    std::u16string text;
    va_list args;
    va_start(args, id);
    orquil::text::FormatV(text, orquil::lang::LoadString(id).c_str(), args);
    va_end(args);
    return text;
}

} // namespace

CApplyingMetadataChangesDlg::CApplyingMetadataChangesDlg(QWidget* parent, ThreadLib::ThreadFunction worker,
                                                         MetadataApplyContext* context, int itemCount)
    : QDialog(parent), m_worker(worker), m_context(context), m_itemCount(itemCount)
{
    auto* layout = new QVBoxLayout(this);
    m_fileText = new QLabel(this);
    m_fileText->setProperty("controlId", kFileText);
    m_fileText->setMinimumWidth(320);
    m_progress = new QProgressBar(this);
    m_progress->setProperty("controlId", kProgress);
    m_progress->setTextVisible(false);
    m_countText = new QLabel(this);
    m_countText->setProperty("controlId", kCountText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CApplyingMetadataChangesDlg::reject);
    layout->addWidget(m_fileText);
    layout->addWidget(m_progress);
    layout->addWidget(m_countText);
    layout->addWidget(buttons);
    setModal(true);
}

CApplyingMetadataChangesDlg::~CApplyingMetadataChangesDlg()
{
    // A thread is still held here when OnInitDialog ran without DoModal, which joins and clears
    // it. The join precedes DestroyHandle so that the handle in the context stays valid while the
    // worker may still use it.
    if (m_thread != 0)
        ThreadLib::JoinThread(m_thread, kApplyJoinForever);
    DestroyHandle();
}

void CApplyingMetadataChangesDlg::SetCountText(int position)
{
    // Whole percent, rounded down: 1 of 3 gives 100 / 3 = 33. An item count of 0 or less gives 0
    // instead of a division by zero.
    const unsigned percent =
        m_itemCount > 0 ? static_cast<unsigned>(position) * 100u / static_cast<unsigned>(m_itemCount) : 0u;
    // A message-format text: its inserts by number.
    m_countText->setText(QString::fromStdU16String(orquil::lang::LoadString(IDS_COUNT))
                             .arg(position)
                             .arg(m_itemCount)
                             .arg(percent));
}

bool CApplyingMetadataChangesDlg::OnInitDialog()
{
    if (!GetSafeHwnd())
        CreateHandle({}, {}, this);
    const std::u16string product = orquil::lang::LoadString(IDS_TITLE);
    setWindowTitle(product.empty() ? QApplication::applicationDisplayName() : QString::fromStdU16String(product));
    m_progress->setRange(0, std::max(0, m_itemCount));
    m_progress->setValue(0);
    // ShowPosition skips the text when the bar already stands at the position, so the opening 0 is
    // written directly.
    SetCountText(0);
    if (m_context)
        m_context->dialog = GetSafeHwnd();
    if (m_context && m_context->progress)
        SetTimer(GetSafeHwnd(), kProgressTimer, kProgressPeriod);
    if (!m_worker)
        return true;
    // The thread is created suspended and resumed last, so the worker cannot run before the
    // context holds the dialog's handle.
    m_thread = CreateWorkerThread();
    if (m_thread == 0) {
        KillTimer(GetSafeHwnd(), kProgressTimer);
        return false;
    }
    ThreadLib::SetThreadName(m_thread, u"ApplyingMetadataChanges");
    ThreadLib::ResumeThread(m_thread);
    return true;
}

DWORD CApplyingMetadataChangesDlg::CreateWorkerThread()
{
    return ThreadLib::CreateThread(m_worker, m_context);
}

int CApplyingMetadataChangesDlg::DoModal()
{
    m_result = 0;
    if (!OnInitDialog())
        return IDCANCEL; // no worker, so nothing would ever close the dialog
    exec();
    if (m_thread != 0) {
        // The final message can arrive before the worker function has returned. The zero
        // afterwards keeps the destructor from joining again.
        ThreadLib::JoinThread(m_thread, kApplyJoinForever);
        m_thread = 0;
    }
    return m_result;
}

// Cancel, Escape and the window's close button all arrive here; QDialog::reject is not called, so
// the dialog stays open. Without a quit object the request has no effect.
void CApplyingMetadataChangesDlg::reject()
{
    // A stop request: the worker answers with its final message, which closes the dialog.
    if (m_context && m_context->quit && !m_context->quit->IsNull())
        (*m_context->quit)->SetQuit(1);
}

LRESULT CApplyingMetadataChangesDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APPLY_DONE:
    case WM_APPLY_STOPPED:
        // The worker has counted everything by now: the last state is shown as it ended.
        ShowProgress();
        if (m_context && m_context->progress)
            KillTimer(GetSafeHwnd(), kProgressTimer);
        m_result = message == WM_APPLY_DONE ? IDOK : IDCANCEL;
        // done closes the dialog directly; reject would only send another stop request.
        done(m_result);
        return 1;
    case WM_APPLY_FILE:
        if (auto name = orquil::window::TakeOwnedPayload<std::u16string>(lParam))
            SetFileText(*name);
        return 1;
    case WM_APPLY_STEP:
        ++m_steps;
        ShowPosition();
        return 1;
    case WM_TIMER:
        if (wParam != kProgressTimer)
            return CWindowBase::WindowProc(message, wParam, lParam);
        ShowProgress();
        return 1;
    default:
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

void CApplyingMetadataChangesDlg::SetFileText(const std::u16string& name)
{
    m_fileText->setText(QString::fromStdU16String(FormatApplyText(IDS_WRITING, name.c_str())));
}

void CApplyingMetadataChangesDlg::ShowPosition()
{
    const int counted = m_context && m_context->progress ? m_context->progress->Steps() : 0;
    // Capped at the bar's maximum: 3 steps by message and 4 counted against a maximum of 5 show 5.
    const int position = std::min(m_progress->maximum(), m_steps + counted);
    if (position == m_progress->value())
        return; // the text already says so
    m_progress->setValue(position);
    SetCountText(position);
}

void CApplyingMetadataChangesDlg::ShowProgress()
{
    if (!m_context || !m_context->progress)
        return;
    std::u16string name;
    if (m_context->progress->TakeFile(name))
        SetFileText(name);
    ShowPosition();
}

QString CApplyingMetadataChangesDlg::GetFileText() const { return m_fileText->text(); }
QString CApplyingMetadataChangesDlg::GetCountText() const { return m_countText->text(); }
int CApplyingMetadataChangesDlg::GetPosition() const { return m_progress->value(); }

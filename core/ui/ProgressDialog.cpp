/*
 * Runs a modeless progress dialog from the same thread as the work it reports on. The worker sets
 * a position, SetProgress maps it into an optional sub-range and updates the bar, and PumpMessages
 * then delivers timer and button events. Cancelling only sets a flag, which the worker learns from
 * the return values and must act on itself. CBasicProgress wraps this record and converts
 * positions between its start and end. Create comes before use, and Destroy ends the dialog and
 * enables the owner.
 */
#include "core/ui/ProgressDialog.h"

#include "core/SystemVersion.h"
#include "core/ui/DialogTemplates.h"
#include "core/ui/WindowControlFunctions.h"
#include "platform/base/WinMath.h"
#include "platform/lang/LanguageBundle.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>

namespace {

QString ToQString(const CString& text)
{
    return QString::fromUtf16(text.GetString(), text.GetLength());
}

CString ResourceText(UINT id)
{
    // The resource texts of this dialog are read into 80-character buffers.
    char16_t buffer[80] = {};
    const int length = LoadStringW(nullptr, id, buffer, 80);
    return CString(buffer, length);
}

} // namespace

// The flag b takes precedence over a, and c chooses between the two templates of the selected
// pair. With a and b set and c clear the result is 3008.
int ProgressDialog::TemplateFor(BOOL a, BOOL b, BOOL c)
{
    if (b)
        return c ? 3014 : 3008;
    if (a)
        return c ? 3016 : 3007;
    return c ? 3013 : 3003;
}

BOOL ProgressDialog::Create(HINSTANCE moduleInstance, QWidget* ownerWindow, UINT delay, std::int32_t reservedValue,
                            BOOL a, BOOL b, BOOL c)
{
    cancelled = 0;
    instance = moduleInstance;
    owner = ownerWindow;
    showDelay = delay;
    reserved = reservedValue;
    lastPosition = 0;
    lastRange = 100;
    ClearSubRange();
    smoothUpdate = IsWindowsVersionAtLeast(8) ? TRUE : FALSE;

    // Not a child of the owner: disabling the owner would disable the dialog with it. The window
    // system still keeps it above the owner.
    std::unique_ptr<QDialog> created = orquil::ui::LoadDialogTemplate(instance, TemplateFor(a, b, c), nullptr);
    if (!created)
        return FALSE;
    dialog = created.release();
    dialog->setModal(false);
    if (owner) {
        // Asking for winId forces the native window into existence. Before that windowHandle can
        // be null, and there would be nothing to attach to the owner.
        dialog->winId();
        if (QWindow* handle = dialog->windowHandle(); handle && owner->window()->windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    bar = qobject_cast<QProgressBar*>(Control(kProgressBarId));
    timer = new QTimer(dialog);
    timer->setSingleShot(true);
    // The dialog is the context object of these connections, so they end when it is deleted. The
    // lambdas hold the address of this record, which therefore must not move or be destroyed while
    // the dialog exists.
    QObject::connect(timer, &QTimer::timeout, dialog, [this] { OnTimer(); });
    if (auto* cancel = qobject_cast<QAbstractButton*>(Control(kProgressCancelId)))
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, [this] { OnCancel(); });
    // Closing the window is the same as Cancel.
    QObject::connect(dialog, &QDialog::rejected, dialog, [this] { OnCancel(); });

    dialog->adjustSize();
    CenterWindowOnParent(dialog, owner);
    // With a delay, the timer can fire only while events are processed, so the worker has to pump
    // for the dialog to appear. Work that is destroyed or cancelled before the delay ends does not
    // show it. Until then the owner stays enabled.
    if (showDelay) {
        Hide();
        if (owner)
            owner->update();
        timer->start(static_cast<int>(showDelay));
    } else {
        Show();
    }
    return TRUE;
}

void ProgressDialog::Destroy()
{
    if (owner)
        owner->setEnabled(true);
    // The timer and the bar belong to the dialog and go with it, so their pointers are cleared
    // too. A second call finds null and deletes nothing.
    delete dialog;
    dialog = nullptr;
    bar = nullptr;
    timer = nullptr;
}

QWidget* ProgressDialog::Control(int id) const
{
    return orquil::ui::FindDialogControl(dialog, id);
}

void ProgressDialog::SetTitle(const CString& text)
{
    if (dialog)
        dialog->setWindowTitle(ToQString(text));
}

void ProgressDialog::SetTitleFromResource(UINT id)
{
    SetTitle(ResourceText(id));
}

void ProgressDialog::SetMessageText(const CString& text)
{
    if (auto* label = qobject_cast<QLabel*>(Control(kProgressMessageId)))
        label->setText(ToQString(text));
}

void ProgressDialog::SetMessageFromResource(UINT id)
{
    SetMessageText(ResourceText(id));
}

void ProgressDialog::SetDetailText(const CString& text)
{
    if (auto* label = qobject_cast<QLabel*>(Control(kProgressDetailId)))
        label->setText(ToQString(text));
}

void ProgressDialog::SetDetailFromResource(UINT id)
{
    SetDetailText(ResourceText(id));
}

void ProgressDialog::SetCancelButtonText(const CString& text)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Control(kProgressCancelId)))
        button->setText(ToQString(text));
}

void ProgressDialog::ShowCancelButton(BOOL on)
{
    if (QWidget* button = Control(kProgressCancelId)) {
        button->setEnabled(on);
        button->setVisible(on);
    }
}

void ProgressDialog::ShowProgressBar(BOOL on)
{
    if (bar) {
        bar->setEnabled(on);
        bar->setVisible(on);
    }
}

void ProgressDialog::SetSmooth(BOOL on)
{
    barStyle = on ? (barStyle | PBS_SMOOTH) : (barStyle & ~PBS_SMOOTH);
}

void ProgressDialog::SetSubRange(int from, int to, int total)
{
    subRangeFrom = from;
    subRangeTo = to;
    subRangeTotal = total;
}

void ProgressDialog::ClearSubRange()
{
    SetSubRange(0, 0, 0);
}

void ProgressDialog::SetProgress(int position, int maximum)
{
    if (subRangeTotal != 0) {
        // The caller's progress is scaled into its share of a larger job. With sub-range 20 to 60
        // of 100, a report of 1 out of 4 becomes 20 + 40 * 1 / 4 = 30 of 100.
        position = subRangeFrom + MulDiv(subRangeTo - subRangeFrom, position, maximum);
        maximum = subRangeTotal;
    }
    if (!bar)
        return;
    if (maximum != lastRange) {
        bar->setRange(0, maximum);
        lastRange = maximum;
    }
    if (position == lastPosition)
        return;
    // The bar shows a new position at once: no animation to work around, only keep it in range.
    bar->setValue(std::clamp(position, 0, std::max(maximum, 0)));
    // repaint draws immediately, so the bar moves even when the caller does not pump events after
    // this call.
    if (dialog && dialog->isVisible())
        dialog->repaint();
    lastPosition = position;
}

void ProgressDialog::GetBarRangeAndPosition(int* position, int* range) const
{
    if (position)
        *position = bar ? bar->value() : 0;
    if (range)
        *range = bar ? bar->maximum() : 0;
}

void ProgressDialog::Show()
{
    // A manual Show or Hide overrides a pending delay; otherwise the timer could bring the dialog
    // up after it was hidden.
    if (timer)
        timer->stop();
    if (dialog)
        dialog->show();
    if (owner)
        owner->setEnabled(false);
}

void ProgressDialog::Hide()
{
    if (timer)
        timer->stop();
    if (owner)
        owner->setEnabled(true);
    if (dialog)
        dialog->hide();
}

BOOL ProgressDialog::PumpMessages()
{
    QCoreApplication::sendPostedEvents();
    // This can run any handler of the thread, including OnTimer and OnCancel, so callers must be
    // ready for their own windows to react in the middle of the work. The flag is read afterwards
    // so that a click handled just now already counts.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return cancelled ? FALSE : TRUE;
}

BOOL ProgressDialog::UpdateAndPump(int position, int maximum)
{
    SetProgress(position, maximum);
    return PumpMessages();
}

int ProgressDialog::StepCallback(void* object, int done, int total)
{
    auto* dialog = static_cast<ProgressDialog*>(object);
    if (dialog == nullptr)
        return 1;
    // A total of zero or less is replaced by 1, which keeps the scaling in SetProgress from
    // dividing by zero. A null object above means work without a dialog, which goes on.
    dialog->SetProgress(done, total > 0 ? total : 1);
    return dialog->PumpMessages() ? 1 : 0;
}

void ProgressDialog::OnTimer()
{
    // Cancel sets the flag without stopping the timer, so a timeout can still arrive after it and
    // must not show the dialog.
    if (!dialog || cancelled)
        return;
    Show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (timer)
        timer->stop();
}

void ProgressDialog::OnCancel()
{
    // The owner is still disabled after this. It becomes usable again when the worker notices the
    // flag and calls Hide or Destroy.
    cancelled = 1;
    if (timer)
        timer->stop();
    if (dialog)
        dialog->hide();
}

CBasicProgress::CBasicProgress(HINSTANCE instance, QWidget* owner) : m_owner(owner), m_instance(instance)
{
    // The delay of 0 shows the dialog, and disables the owner, as soon as the object is
    // constructed.
    m_dialog.Create(instance, owner, 0, 0, FALSE, FALSE, FALSE);
}

CBasicProgress::~CBasicProgress()
{
    m_dialog.Hide();
    // Pumping lets the hiding and the enabled owner take effect on screen before the dialog is
    // deleted.
    m_dialog.PumpMessages();
    m_dialog.Destroy();
}

void CBasicProgress::Begin(const CString& title, int start, int end, int step, const CString& text, BOOL showCancel)
{
    m_dialog.SetTitle(title);
    SetText(text);
    m_step = step;
    m_start = start;
    m_end = end;
    m_position = start;
    // The total is end + 1, so the bar stays just short of full at the end. For 10 to 50 with step
    // 5, Step(2) moves to 20, MoveBar passes 10 of 40, and SetProgress turns that into 20 of 51.
    m_dialog.SetSubRange(start, end, end + 1);
    m_dialog.ShowCancelButton(showCancel);
    MoveBar();
}

BOOL CBasicProgress::SetText(const CString& text)
{
    m_dialog.SetMessageText(text);
    return IsCancelled() ? FALSE : TRUE;
}

BOOL CBasicProgress::SetTextAndStep(const CString& text, int steps)
{
    SetText(text);
    return Step(steps);
}

void CBasicProgress::MoveBar()
{
    // With the sub-range start..end, handing over (position - start) of (end - start) puts the
    // bar at the position itself.
    const int span = m_end - m_start;
    // An empty or reversed range is reported as 0 of 1, which leaves the bar at the start value
    // and avoids a zero divisor.
    m_dialog.SetProgress(span > 0 ? m_position - m_start : 0, span > 0 ? span : 1);
}

BOOL CBasicProgress::Step(int steps)
{
    // The count is in steps, not positions, and a negative one moves the bar back. m_position
    // itself is not limited to the range; SetProgress clamps what the bar shows.
    m_position += steps * m_step;
    MoveBar();
    return IsCancelled() ? FALSE : TRUE;
}

BOOL CBasicProgress::SetPosition(int position)
{
    m_position = position;
    MoveBar();
    return IsCancelled() ? FALSE : TRUE;
}

double CBasicProgress::GetFraction()
{
    // A real fraction: whole-number division would answer 0 until the very end.
    return m_end != 0 ? static_cast<double>(m_position) / m_end : 0.0;
}

BOOL CBasicProgress::IsCancelled()
{
    // The question itself processes events, so SetText, Step and SetPosition, which end with it,
    // also keep the windows responsive.
    m_dialog.PumpMessages();
    return m_dialog.cancelled ? TRUE : FALSE;
}

void CBasicProgress::Show()
{
    m_dialog.Show();
    m_dialog.PumpMessages();
}

void CBasicProgress::Hide()
{
    m_dialog.Hide();
    m_dialog.PumpMessages();
}

BOOL CBasicProgress::Finish()
{
    // The dialog remains visible at the end position until Hide or the destructor.
    return SetPosition(m_end);
}

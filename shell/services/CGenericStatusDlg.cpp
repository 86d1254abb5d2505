/*
 * Shows a waiting dialog whose snake is moved by a Qt timer. OnInitDialog fills in the texts,
 * swaps the template's placeholder for the snake and starts the timer, and each of its events then
 * moves the snake one step. Both done and the destructor go through StopTimer, so the timer ends
 * whichever way the dialog does.
 */
#include "shell/services/CGenericStatusDlg.h"
#include "core/ui/DialogTemplates.h"

#include "core/ui/BitmapFunctions.h"
#include "platform/gdi/GdiPaint.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QLabel>
#include <QLayout>
#include <QTimerEvent>

namespace orquil::options {

CGenericStatusDlg::CGenericStatusDlg(QWidget* parent) : CDialog(IDD_GENERIC_STATUS, parent) {}

CGenericStatusDlg::~CGenericStatusDlg()
{
    StopTimer();
}

BOOL CGenericStatusDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_textId != 0) {
        if (auto* text = qobject_cast<QLabel*>(GetDlgItem(IDC_GENERIC_STATUS_TEXT)))
            text->setText(QString::fromStdU16String(orquil::lang::LoadString(static_cast<UINT>(m_textId))));
    }
    const UINT caption = m_captionId != 0 ? static_cast<UINT>(m_captionId) : IDS_APPLICATION_TITLE;
    setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(caption)));

    // The template keeps a placeholder where the snake goes.
    QWidget* placeholder = GetDlgItem(IDC_GENERIC_STATUS_SNAKE);
    // The snake needs the placeholder's own parent, because the layout to swap it into and the
    // geometry it may copy both belong to that widget.
    QWidget* host = placeholder && placeholder->parentWidget() ? placeholder->parentWidget() : this;
    m_snake = new CEZSnakeCtrl(host);
    // A placeholder minimum of 60 by 20 gives 100 by 20, as each dimension takes the larger value.
    m_snake->setMinimumSize(placeholder ? placeholder->minimumSize().expandedTo(QSize(100, 12)) : QSize(200, 12));
    if (placeholder) {
        if (!orquil::ui::ReplaceInLayout(host->layout(), placeholder, m_snake))
            m_snake->setGeometry(placeholder->geometry());
        placeholder->hide();
        // deleteLater keeps the placeholder alive until the event loop runs, so its id is cleared
        // here; otherwise two children would carry the same id for a while.
        placeholder->setProperty("controlId", QVariant());
        placeholder->deleteLater();
    }
    m_snake->setProperty("controlId", IDC_GENERIC_STATUS_SNAKE);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    m_snake->SetBkColor(GetSysColor(COLOR_BTNFACE));
    m_snake->SetGradientColors(LightenColor(highlight, 0.5), highlight);
    m_snake->show();
    m_snake->update();
    // The dialog's own message loop serves the timer, so the snake moves while the owner works.
    m_timerId = startTimer(kGenericStatusTimerMs);
    return TRUE;
}

void CGenericStatusDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && m_snake) {
        m_snake->StepIt();
        return;
    }
    CDialog::timerEvent(event);
}

void CGenericStatusDlg::StopTimer()
{
    // Zero means no timer is running, which makes the destructor's call harmless after done has
    // already stopped it.
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void CGenericStatusDlg::done(int result)
{
    StopTimer();
    CDialog::done(result);
}

} // namespace orquil::options

#include "maintenance/WorkerProgressPage.h"

#include "maintenance/PageControls.h"
#include "core/ui/DialogTemplates.h"
#include "platform/lang/LanguageBundle.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace orquil::backup {

void CWorkerProgressPage::StartOnce()
{
    Sheet()->SetWizardButtons(0);
    if (!m_started) {
        m_started = true;
        if (m_keepOpen) {
            m_busy = true;
            Sheet()->CancelButton()->setEnabled(false);
        }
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
    if (m_worker.joinable())
        m_worker.join();
    m_busy = false;
    if (m_keepOpen && Sheet())
        Sheet()->CancelButton()->setEnabled(true);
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
    while (m_running)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (m_worker.joinable())
        m_worker.join();
}

void ShowStepRows(const QWidget* page, const std::vector<int>& rows)
{
    using pagecontrols::SetText;
    using pagecontrols::ShowControl;
    for (int row = 0; row < 7; ++row) {
        const bool used = row < static_cast<int>(rows.size());
        ShowControl(page, 6284 + row, used);
        ShowControl(page, 6291 + row, used);
        SetText(page, 6284 + row, QString());
        if (used)
            SetText(page, 6291 + row,
                    QString::fromStdU16String(lang::LoadString(static_cast<UINT>(rows[static_cast<std::size_t>(row)]))));
    }
}

void MarkStepRow(const QWidget* page, const std::vector<int>& rows, int rowText, int state)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == rowText)
            pagecontrols::SetText(page, 6284 + static_cast<int>(i),
                                  state == Pending ? QStringLiteral("\u25B6")
                                  : state == Done  ? QStringLiteral("\u2713")
                                                   : QStringLiteral("\u2717"));
}

CStepRowsPage::CStepRowsPage(int templateId)
{
    SetContent(ui::LoadDialogTemplate(nullptr, templateId, nullptr));
    pagecontrols::ShowControl(this, 6258, false);
    pagecontrols::ShowControl(this, 6254, false);
}

bool CStepRowsPage::OnSetActive()
{
    m_rows = StepRows();
    ShowStepRows(this, m_rows);
    StartOnce();
    return true;
}

void CStepRowsPage::OnReset()
{
    m_cancel = true;
    WaitForWorker();
}

std::function<void(int, int)> CStepRowsPage::RowReporter()
{
    return [this](int rowText, int rowState) {
        QMetaObject::invokeMethod(this, [this, rowText, rowState] { MarkStepRow(this, m_rows, rowText, rowState); },
                                  Qt::QueuedConnection);
    };
}

std::function<void(int)> CStepRowsPage::ProgressReporter()
{
    return [this](int percent) {
        QMetaObject::invokeMethod(
            this,
            [this, percent] {
                pagecontrols::ShowControl(this, 6254, true);
                if (auto* bar = pagecontrols::Control<QProgressBar>(this, 6254))
                    bar->setValue(std::clamp(percent, 0, 100));
            },
            Qt::QueuedConnection);
    };
}

std::function<void(int)> CStepRowsPage::StatusReporter()
{
    return [this](int textId) {
        QMetaObject::invokeMethod(
            this,
            [this, textId] {
                pagecontrols::ShowControl(this, 6258, textId != 0);
                pagecontrols::SetText(this, 6258,
                                      textId ? QString::fromStdU16String(lang::LoadString(static_cast<UINT>(textId)))
                                             : QString());
            },
            Qt::QueuedConnection);
    };
}

orquil::maintenance::DriveMapper CStepRowsPage::DriveMapping()
{
    return [this](const std::vector<CDBFolderRootRec>& roots, const std::vector<CDBFolderRootRec>& drives,
                  std::map<std::u16string, std::int64_t>& map) {
        bool accepted = false;
        QMetaObject::invokeMethod(
            this, [&] { accepted = orquil::maintenance::RunDriveMapping(this, roots, drives, map, true); },
            Qt::BlockingQueuedConnection);
        return accepted;
    };
}

} // namespace orquil::backup

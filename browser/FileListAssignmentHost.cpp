/*
 * Gives assignment code its owner window, data manager, options, progress dialog, questions and
 * change notices by passing each request to the browser or to a dialog. The browser may be null:
 * the data manager and options then come back null and the notices do nothing. The removal
 * question can be answered by a function shared by all hosts instead of a message box.
 */
#include "browser/FileListAssignmentHost.h"

#include "browser/CFileListControllerBase.h"
#include "browser/CGenericProgressDlg.h"
#include "browser/IBrowser.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "ui/dialogs/CNoShowMessageBox.h"

namespace {

constexpr UINT kRemovalTitle = 853;
constexpr UINT kRemovalOk = 31004;
constexpr UINT kRemovalCancel = 31005;
constexpr int kQuestionIcon = 32514;

CFileListAssignmentHost::RemovalConfirmation& RemovalConfirmationSlot()
{
    static CFileListAssignmentHost::RemovalConfirmation confirmation;
    return confirmation;
}

} // namespace

CFileListAssignmentHost::CFileListAssignmentHost(IBrowser* browser, QWidget* owner) : m_browser(browser), m_owner(owner)
{
}

void CFileListAssignmentHost::SetRemovalConfirmation(RemovalConfirmation confirmation)
{
    // Applies to every host in the process; an empty function brings the message box back.
    RemovalConfirmationSlot() = std::move(confirmation);
}

HWND CFileListAssignmentHost::GetOwnerWindow()
{
    if (m_owner)
        if (HWND handle = orquil::widgets::HandleFromWidget(m_owner))
            return handle;
    // Reached when there is no owner widget or no handle was found for it.
    return m_browser ? m_browser->GetFrameWindow() : nullptr;
}

CDataManager* CFileListAssignmentHost::GetDataManager()
{
    return m_browser ? m_browser->GetDataManager() : nullptr;
}

COptions* CFileListAssignmentHost::GetOptions()
{
    return m_browser ? m_browser->GetOptions() : nullptr;
}

void CFileListAssignmentHost::RunWithProgress(UINT caption, UINT text, AssignmentJob& job,
                                              const std::function<void()>& work)
{
    CGenericProgressDlg dialog(m_owner, orquil::lang::LoadString(caption), orquil::lang::LoadString(text), job.cancel);
    dialog.Run([&job, &work](CGenericProgressDlg& self) {
        // Set before the work starts, so the job can use the dialog's window while it runs; the
        // handle is cleared after Run because the dialog ends with this function.
        job.progressWindow = orquil::widgets::HandleFromWidget(&self);
        work();
    });
    job.progressWindow = nullptr;
}

int CFileListAssignmentHost::AskFolderHandling()
{
    return CFileListControllerBase::ChooseFolderHandling(m_owner);
}

int CFileListAssignmentHost::AskRemovalConfirmation(UINT text, bool& dontShowAgain)
{
    if (const RemovalConfirmation& scripted = RemovalConfirmationSlot())
        return scripted(text, dontShowAgain);
    COkCancelNoShowMessageBox box(text, 0, kRemovalTitle, kQuestionIcon, FALSE, m_owner, kRemovalOk, kRemovalCancel, FALSE);
    const INT_PTR answer = box.DoModal();
    // Stored whatever the answer was, so a caller sees the tick even after Cancel.
    dontShowAgain = box.IsDontShowChecked() != FALSE;
    return static_cast<int>(answer);
}

void CFileListAssignmentHost::SetBusy(bool busy)
{
    if (m_browser)
        m_browser->SetCustomValue(busy ? 1 : 0);
}

void CFileListAssignmentHost::NotifyEntriesChanged(const CDirRefTable& entries)
{
    if (m_browser)
        m_browser->OnDirEntriesChanged(entries);
}

void CFileListAssignmentHost::NotifyAssignmentsChanged()
{
    if (m_browser)
        m_browser->NotifyCategoryAssignmentsChanged();
}

void CFileListAssignmentHost::NotifyCategoriesRefresh()
{
    if (m_browser)
        m_browser->NotifyCategoriesRefresh(0);
}

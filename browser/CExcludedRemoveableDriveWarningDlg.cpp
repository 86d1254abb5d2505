/*
 * Turns the user's answer about an excluded removable drive into option changes and, when the
 * exclusion stops, a request to the browser. Both buttons come in through OnCommand; each reads
 * the check box with UpdateData and stores the inform option before it ends the dialog. Stopping
 * also clears the exclusion option and passes the catalogue's removable roots to the browser.
 */
#include "browser/CExcludedRemoveableDriveWarningDlg.h"

#include "browser/IBrowser.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"

CExcludedRemoveableDriveWarningDlg::CExcludedRemoveableDriveWarningDlg(IBrowser* browser, QWidget* parent)
    : CDialog(kTemplateId, parent), m_browser(browser)
{
}

void CExcludedRemoveableDriveWarningDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Check(dx, kDontAskId, m_dontAsk);
}

bool CExcludedRemoveableDriveWarningDlg::OnCommand(int id, int code)
{
    if (id == kStopExcludingId) {
        OnStopExcluding();
        return true;
    }
    if (id == kKeepExcludingId) {
        OnKeepExcluding();
        return true;
    }
    return CDialog::OnCommand(id, code);
}

bool CExcludedRemoveableDriveWarningDlg::GetFolderRoots(std::vector<FolderRootRecord>& roots)
{
    // With no browser, data manager or catalogue the answer is false, which OnStopExcluding takes
    // as no roots to pass on.
    CDataManager* data = m_browser ? m_browser->GetDataManager() : nullptr;
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    return catalog && catalog->GetFolderRootList(roots);
}

DirEntryRefCountPtr CExcludedRemoveableDriveWarningDlg::GetFolderRootEntry(const FolderRootRecord& root)
{
    CDataManager* data = m_browser ? m_browser->GetDataManager() : nullptr;
    return data && !root.SYS_PATH.empty() ? data->GetDirEntryFromPath(root.SYS_PATH, {}) : DirEntryRefCountPtr();
}

void CExcludedRemoveableDriveWarningDlg::SetInformAboutDrives()
{
    // Needs m_dontAsk filled by UpdateData(TRUE) first. The option has the opposite sense of the
    // box: ticked (1) stores 0, clear (0) stores 1.
    if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr) {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (CBrowserOptions* values = guard.Lock())
            values->InformAboutRemoveableDrives = m_dontAsk ? 0 : 1;
    }
}

void CExcludedRemoveableDriveWarningDlg::OnStopExcluding()
{
    // When the exchange fails the dialog stays open and no option has been touched.
    if (!UpdateData(TRUE))
        return;
    if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr) {
        auto group = options->GetFileListOptions();
        // The guard ends with this block, before SetInformAboutDrives takes one on the other
        // option group, so the two are not held together.
        auto guard = group.GetGuard();
        if (CFileListOptions* values = guard.Lock())
            values->AlwaysExcludeRemovableDrives = 0;
    }
    SetInformAboutDrives();
    // Every removable root the catalogue knows is taken in again.
    CDirRefTable drives;
    std::vector<FolderRootRecord> roots;
    if (GetFolderRoots(roots)) {
        for (const FolderRootRecord& root : roots) {
            if (!orquil::text::EqualsNoCase(root.ROOT_TYPE, u"Removable"))
                continue;
            if (DirEntryRefCountPtr entry = GetFolderRootEntry(root); !entry.IsNull())
                drives.Add(entry);
        }
    }
    // The call is made even when no removable root was found and the table is empty.
    if (m_browser)
        m_browser->ExcludeFolders(orquil::widgets::HandleFromWidget(GetDlgItem(kStopExcludingId)), 0, drives, 0, 1);
    EndDialog(IDOK);
}

void CExcludedRemoveableDriveWarningDlg::OnKeepExcluding()
{
    if (!UpdateData(TRUE))
        return;
    SetInformAboutDrives();
    EndDialog(IDCANCEL);
}

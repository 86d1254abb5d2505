/*
 * Asks what to do about excluded disc drives and carries out the choice when OK is pressed. The
 * radio choice and the check box are exchanged with m_choice and m_dontAsk, and FollowChoice keeps
 * the check box enabled only where it has an effect. OnOK then stores an option, sets a result for
 * the caller or has the disc folders included again.
 */
#include "browser/CExcludedCDDriveWarningDlg.h"

#include "browser/IBrowser.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"
#include "options/BrowserOptions.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"

#include <QAbstractButton>

// The browser may be null: options are then left alone and no folder is looked up.
CExcludedCDDriveWarningDlg::CExcludedCDDriveWarningDlg(IBrowser* browser, QWidget* parent)
    : CDialog(kTemplateId, parent), m_browser(browser)
{
}

BOOL CExcludedCDDriveWarningDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // No click has happened yet, so the check box is matched to the initial choice here. Choice 0
    // gives kBrowseChoiceId itself, the one id that enables it.
    FollowChoice(kBrowseChoiceId + m_choice);
    return TRUE;
}

void CExcludedCDDriveWarningDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    orquil::ui::DDX_Radio(dx, kBrowseChoiceId, m_choice);
    orquil::ui::DDX_Check(dx, kDontAskId, m_dontAsk);
}

void CExcludedCDDriveWarningDlg::FollowChoice(int choiceId)
{
    // OnOK reads the check box for the first choice only.
    if (QWidget* dontAsk = GetDlgItem(kDontAskId))
        dontAsk->setEnabled(choiceId == kBrowseChoiceId);
}

bool CExcludedCDDriveWarningDlg::OnCommand(int id, int code)
{
    if (id == kBrowseChoiceId || id == kCatalogueChoiceId || id == kIncludeChoiceId) {
        FollowChoice(id);
        return true;
    }
    return CDialog::OnCommand(id, code);
}

bool CExcludedCDDriveWarningDlg::GetFolderRoots(std::vector<FolderRootRecord>& roots)
{
    CDataManager* data = m_browser ? m_browser->GetDataManager() : nullptr;
    CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
    // False when any link of the chain from browser to catalogue is absent, so callers need no
    // checks of their own.
    return catalog && catalog->GetFolderRootList(roots);
}

DirEntryRefCountPtr CExcludedCDDriveWarningDlg::GetFolderRootEntry(const FolderRootRecord& root)
{
    CDataManager* data = m_browser ? m_browser->GetDataManager() : nullptr;
    // A root without a path gives a null entry, which IncludeDiscFolders skips.
    return data && !root.SYS_PATH.empty() ? data->GetDirEntryFromPath(root.SYS_PATH, {}) : DirEntryRefCountPtr();
}

void CExcludedCDDriveWarningDlg::IncludeDiscFolders()
{
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    if (options) {
        auto group = options->GetFileListOptions();
        auto guard = group.GetGuard();
        // The lock may yield nothing, and then the option keeps its value. The guard ends with
        // this block, so it is no longer held when the browser is called below.
        if (CFileListOptions* values = guard.Lock())
            values->AlwaysExcludeCDDrives = 0;
    }
    // Every disc folder the catalogue knows is taken in again; without one the table is empty.
    CDirRefTable discs;
    std::vector<FolderRootRecord> roots;
    if (GetFolderRoots(roots)) {
        for (const FolderRootRecord& root : roots) {
            if (!orquil::text::EqualsNoCase(root.ROOT_TYPE, u"CD/DVD"))
                continue;
            if (DirEntryRefCountPtr entry = GetFolderRootEntry(root); !entry.IsNull())
                discs.Add(entry);
        }
    }
    if (m_browser)
        m_browser->ExcludeFolders(orquil::widgets::HandleFromWidget(GetDlgItem(IDOK)), 0, discs, 0, 1);
}

void CExcludedCDDriveWarningDlg::OnOK()
{
    // When the controls cannot be read, the dialog stays open and nothing is changed.
    if (!UpdateData(TRUE))
        return;
    switch (m_choice) {
    case 0:
        if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr) {
            auto group = options->GetBrowserOptions();
            auto guard = group.GetGuard();
            // Written both ways: a ticked box stores 0, an unticked one stores 1.
            if (CBrowserOptions* values = guard.Lock())
                values->InformAboutVaultrines = m_dontAsk ? 0 : 1;
        }
        break;
    // Changes no option and no folder; only m_result records this choice.
    case 1: m_result = 1; break;
    case 2: IncludeDiscFolders(); break;
    default: break;
    }
    EndDialog(IDOK);
}

/*
 * Keeps a list of excluded folders in step with the exclusion service: adding, removing and
 * restoring defaults go to the service first, and the lines then follow what it accepted. The list
 * box takes the place of the template's placeholder in OnInitDialog, and FirstShow fills it at the
 * first show event, noting the same paths in m_initialPaths. The two drive rules live as loaded
 * and edited pairs read from the file list options at construction. ApplyPage compares both
 * starting points with the present state and raises m_changed on a difference.
 */
#include "shell/options/COptionsExclusionListDlg.h"
#include "core/ui/DialogTemplates.h"

#include "core/ShellItemList.h"
#include "core/ui/ShellLibraryHelper.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/OptionValueTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/edits/CHScrollListBox.h"

#include <QAbstractButton>
#include <QLayout>
#include <QShowEvent>

namespace orquil::options {

namespace {

/// True when path is the folder or lies below it (paths compare exactly).
bool ExclusionIsSameOrBelow(const std::u16string& path, const std::u16string& folder)
{
    // An empty folder is a prefix of everything, so it is refused first. The character after the
    // prefix then decides: for "/a/b", "/a/b/c" matches but "/a/bc" does not. A folder ending in a
    // slash, such as "/", needs no further slash.
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == u'/' || folder.back() == u'/';
}

// Cuts at the last slash: "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an
// empty string. A trailing slash would be cut instead of the last name, so callers pass paths
// without one.
std::u16string ExclusionParentOf(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

} // namespace

COptionsExclusionListDlg::COptionsExclusionListDlg(COptions* options, IBrowser* host)
    : COptionsExclusionListDlg(options, MakeBrowserService(host))
{
}

COptionsExclusionListDlg::COptionsExclusionListDlg(COptions* options, std::shared_ptr<IFolderExclusionService> service)
    : COptionsDlgTemplate(IDD_OPTIONS_EXCLUSIONS, nullptr, options, IDS_OPTIONS_EXCLUSIONS),
      m_service(std::move(service))
{
    // Without options, or when the group cannot be locked, both rules keep their member default of
    // 1.
    if (m_options) {
        auto guard = m_options->GetFileListOptions().GetGuard();
        if (const CFileListOptions* list = guard.Lock()) {
            m_loadedRemovable = list->AlwaysExcludeRemovableDrives != 0;
            m_loadedCD = list->AlwaysExcludeCDDrives != 0;
        }
    }
    // Edited and loaded start equal, so ApplyPage sees no difference until a box changes.
    m_editedRemovable = m_loadedRemovable;
    m_editedCD = m_loadedCD;
}

COptionsExclusionListDlg::~COptionsExclusionListDlg() = default;

BOOL COptionsExclusionListDlg::OnInitDialog()
{
    // The template's list becomes a list box that scrolls sideways to its longest path.
    if (QWidget* placeholder = GetDlgItem(IDC_EXCLUSIONS_LIST)) {
        QWidget* host = placeholder->parentWidget() ? placeholder->parentWidget() : this;
        m_list = new CHScrollListBox(host, IDC_EXCLUSIONS_LIST);
        // Without a layout slot to take over, the new list copies the placeholder's position and
        // size.
        if (!orquil::ui::ReplaceInLayout(host->layout(), placeholder, m_list))
            m_list->setGeometry(placeholder->geometry());
        // deleteLater keeps the placeholder alive until the event loop runs, so its id is cleared
        // here; otherwise two widgets would carry the list's id in the meantime.
        placeholder->setProperty("controlId", QVariant());
        placeholder->hide();
        placeholder->deleteLater();
        m_list->setProperty("controlId", IDC_EXCLUSIONS_LIST);
        m_list->show();
    }
    setWindowTitle(m_caption);
    COptionsDlgTemplate::OnInitDialog();
    return TRUE;
}

void COptionsExclusionListDlg::DoDataExchange(orquil::ui::CDataExchange* dx)
{
    // Only the drive boxes are exchanged. The folder list is filled by FirstShow and read back
    // through GetListedPaths.
    orquil::ui::DDX_Check(dx, IDC_EXCLUSIONS_REMOVABLE, m_editedRemovable);
    orquil::ui::DDX_Check(dx, IDC_EXCLUSIONS_CD, m_editedCD);
}

void COptionsExclusionListDlg::showEvent(QShowEvent* event)
{
    COptionsDlgTemplate::showEvent(event);
    // A dialog can receive several show events; filling again would list each folder twice.
    if (!m_firstShow)
        FirstShow();
}

void COptionsExclusionListDlg::FirstShow()
{
    m_firstShow = 1;
    if (!m_list)
        return;
    const std::u16string ownData = DataFolderPath(u"ZEL Systems/data");
    if (m_service) {
        for (const ExcludedFolderCandidate& folder : m_service->GetExcludedFolders()) {
            // Leaves out folders that are gone, archives, unreachable ones and those flagged as
            // originals or developed. They remain excluded; they just get no line here.
            if (!folder.exists || folder.archive || !folder.reachable || folder.originalsOrDeveloped)
                continue;
            if (ExclusionIsSameOrBelow(folder.path, ownData))
                continue;
            m_list->AddString(folder.path);
            // Only folders that got a line are noted, so the hidden ones do not look like removals
            // in ApplyPage.
            m_initialPaths << QString::fromStdU16String(folder.path);
        }
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    EnableRemove();
}

// Depends on the number of lines, not on the selection, so it is called after each change to the
// list. OnRemove checks the selection itself.
void COptionsExclusionListDlg::EnableRemove()
{
    if (QWidget* remove = GetDlgItem(IDC_EXCLUSIONS_REMOVE))
        remove->setEnabled(m_list && m_list->count() > 0);
}

QStringList COptionsExclusionListDlg::GetListedPaths() const
{
    QStringList paths;
    // The null test sits in the loop condition: without a list box the result is empty.
    for (int i = 0; m_list && i < m_list->count(); ++i)
        paths << QString::fromStdU16String(m_list->GetText(i));
    return paths;
}

// Returns the id of the pressed button, which callers compare with IDNO. The strings stay in
// locals because the box uses their buffers while it is open.
int COptionsExclusionListDlg::Ask(unsigned textId, unsigned captionId)
{
    const std::u16string text = orquil::lang::LoadString(textId);
    const std::u16string caption = orquil::lang::LoadString(captionId);
    return MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(),
                       MB_YESNO | MB_ICONWARNING);
}

bool COptionsExclusionListDlg::OnCommand(int id, int code)
{
    switch (id) {
    case IDC_EXCLUSIONS_REMOVABLE:
    case IDC_EXCLUSIONS_CD: OnDriveRule(id); return true;
    case IDC_EXCLUSIONS_ADD: OnAdd(); return true;
    case IDC_EXCLUSIONS_REMOVE: OnRemove(); return true;
    case IDC_EXCLUSIONS_DEFAULTS: OnDefaults(); return true;
    default: return COptionsDlgTemplate::OnCommand(id, code);
    }
}

void COptionsExclusionListDlg::OnDriveRule(int id)
{
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    if (!box)
        return;
    const bool removable = id == IDC_EXCLUSIONS_REMOVABLE;
    int& member = removable ? m_editedRemovable : m_editedCD;
    // The rule is set before the question is asked; answering No takes back both the tick and the
    // value and leaves the service alone. Clearing a box asks nothing.
    member = box->isChecked() ? 1 : 0;
    if (member &&
        Ask(removable ? IDS_EXCLUSIONS_REMOVABLE_CONFIRM : IDS_EXCLUSIONS_CD_CONFIRM, IDS_OPTIONS_EXCLUSIONS) == IDNO) {
        box->setChecked(false);
        member = 0;
        return;
    }
    if (!m_service)
        return;
    // The rule acts on the present roots at once: ticking the removable box excludes the
    // "Removable" roots with 1, clearing it includes them again with 0. Storing the rule itself
    // waits for ApplyPage.
    const std::vector<std::u16string> roots = m_service->GetRootsOfDriveType(removable ? u"Removable" : u"CD/DVD");
    m_service->ExcludeFolders(this, member, roots, 0, 1);
}

bool COptionsExclusionListDlg::ChooseFolder(const QString& title, QString& chosen)
{
    std::string path;
    if (!BrowseForFolderPath(this, CString(title.toStdU16String()), nullptr, FALSE, path))
        return false;
    chosen = QString::fromStdString(path);
    return true;
}

void COptionsExclusionListDlg::OnAdd()
{
    QString chosen;
    if (!m_list || !m_service ||
        !ChooseFolder(QString::fromStdU16String(orquil::lang::LoadString(IDS_EXCLUSIONS_BROWSE_TITLE)), chosen))
        return;
    std::u16string path = chosen.toStdU16String();
    // "/a/b/" becomes "/a/b", so that comparisons and ExclusionParentOf work on the bare name. The
    // size test keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == u'/')
        path.pop_back();
    if (path.empty() || !m_service->ExcludeFolders(this, 1, {path}, 1, 0))
        return;
    // Folders below the new one are excluded with it: their own lines go.
    for (int i = m_list->count() - 1; i >= 0; --i) {
        // The parent is asked because a listed folder already counts as excluded itself. After
        // adding "/a", the line "/a/b" goes since "/a" is excluded. Walking backwards keeps the
        // remaining indexes valid after a deletion.
        const std::u16string listed = m_list->GetText(i);
        if (listed != path && m_service->IsFolderExcluded(ExclusionParentOf(listed)))
            m_list->DeleteString(i);
    }
    m_list->AddString(path);
    if (m_list->count() == 1)
        m_list->setCurrentRow(0);
    EnableRemove();
}

void COptionsExclusionListDlg::OnRemove()
{
    if (!m_list || m_list->currentRow() < 0)
        return;
    // The row is copied because deleting the line can move the current row.
    const int row = m_list->currentRow();
    const std::u16string path = m_list->GetText(row);
    // A folder that could not be included again stays listed: it is still excluded (the service
    // has reported why).
    if (!m_service || !m_service->ExcludeFolders(this, 0, {path}, 1, 0))
        return;
    m_list->DeleteString(row);
    // Selects the line above the removed one, or the first: removing row 3 selects row 2, removing
    // row 1 or 0 selects row 0.
    if (m_list->count() > 0)
        m_list->setCurrentRow(row >= 2 ? row - 1 : 0);
    EnableRemove();
}

void COptionsExclusionListDlg::OnDefaults()
{
    if (Ask(IDS_EXCLUSIONS_DEFAULTS_CONFIRM, IDS_OPTIONS_EXCLUSIONS) == IDNO || !m_list || !m_service)
        return;
    // All lines are included again in one call; if that fails, the list stays as it was and no
    // default is touched.
    std::vector<std::u16string> listed;
    for (const QString& path : GetListedPaths())
        listed.push_back(path.toStdU16String());
    if (!m_service->ExcludeFolders(this, 0, listed, 0, 0))
        return;
    // The listed folders are included already: a default that cannot be excluded (gone, or
    // without an entry) is left out and named instead of failing the whole restore.
    std::vector<std::u16string> excluded;
    std::u16string skipped;
    // One call for each path, so a failure can be tied to the folder that caused it.
    for (const std::u16string& path : m_service->GetDefaultExcludedFolders()) {
        if (m_service->ExcludeFolders(this, 1, {path}, 0, 0))
            excluded.push_back(path);
        else
            skipped += u"\n" + path;
    }
    m_list->ResetContent();
    // With the starting paths emptied, three restored defaults compare as 3 against 0 in ApplyPage
    // and count as a change.
    m_initialPaths.clear();
    for (const std::u16string& path : excluded)
        m_list->AddString(path);
    if (!skipped.empty()) {
        const std::u16string text = orquil::lang::LoadString(IDS_EXCLUSIONS_DEFAULTS_SKIPPED) + skipped;
        const std::u16string caption = orquil::lang::LoadString(IDS_OPTIONS_EXCLUSIONS);
        MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    EnableRemove();
}

void COptionsExclusionListDlg::ApplyPage()
{
    // Brings the boxes into the edited members before they are compared.
    UpdateData(TRUE);
    if (m_options) {
        auto guard = m_options->GetFileListOptions().GetGuard();
        if (CFileListOptions* list = guard.Lock()) {
            if (m_editedRemovable != m_loadedRemovable) {
                list->AlwaysExcludeRemovableDrives = static_cast<DWORD>(m_editedRemovable);
                m_changed = 1;
            }
            if (m_editedCD != m_loadedCD) {
                list->AlwaysExcludeCDDrives = static_cast<DWORD>(m_editedCD);
                m_changed = 1;
            }
        }
    }
    const QStringList lines = GetListedPaths();
    // The count reveals additions such as two lines becoming three. The loop below catches swaps
    // of equal size: {a, b} turned into {a, c} lacks b. The order of the lines does not matter.
    if (lines.size() != m_initialPaths.size())
        m_changed = 1;
    for (const QString& initial : m_initialPaths)
        if (!lines.contains(initial, Qt::CaseSensitive))
            m_changed = 1;
}

void COptionsExclusionListDlg::OnOK()
{
    // Runs before the dialog ends, so the options and m_changed are settled when the caller
    // continues.
    ApplyPage();
    EndDialog(IDOK);
}

} // namespace orquil::options

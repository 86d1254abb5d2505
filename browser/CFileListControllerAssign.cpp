// A category or keyword dropped on files of a list: the entries are filtered, folders among them
// asked about, and the assignment runs on a worker, behind a progress dialog when the job is large.
// The worker ends its dialog on every way out, so the modal dialog never waits for nothing.
#include "browser/CFileListControllerBase.h"
#include "filemodel/CKeywordManager.h"

#include "browser/CGenericProgressDlg.h"
#include "filemodel/CCategoryManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CKeywordManager.h"
#include "filemodel/data/CDataManager.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

/// More entries than this, or any folder, run behind the progress dialog.
constexpr int kLargeAssignment = 50;
constexpr UINT kKeywordFolderQuestion = 43;
constexpr UINT kCategoryProgressText = 1499;
constexpr UINT kCategoryProgressTitle = 1498;
constexpr UINT kKeywordProgressText = 1506;
constexpr UINT kKeywordProgressTitle = 1513;
constexpr UINT kAddFolderDialogTitle = 228;
/// The category flags of a sub-category made from a folder.
constexpr std::uint32_t kFolderCategoryFlags = 17216;

CFileListControllerBase::AddFolderChooser& AddFolderChooserSlot()
{
    static CFileListControllerBase::AddFolderChooser chooser;
    return chooser;
}

CFileListControllerBase::AssignmentServices& AssignmentServicesSlot()
{
    static CFileListControllerBase::AssignmentServices services;
    return services;
}

/// The folder question of a category drop: its three choices (the third checked at first).
int RunAddFolderDialog(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QString::fromStdU16String(orquil::lang::LoadString(kAddFolderDialogTitle)));
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QButtonGroup(&dialog);
    const std::pair<int, const char*> choices[] = {
        {3814, "Assign the category to the files in the folders"},
        {3816, "Add the folders as new categories"},
        {3817, "Add the folders and their sub-folders as new categories"},
    };
    for (int mode = 0; mode < 3; ++mode) {
        auto* button = new QRadioButton(QDialog::tr(choices[mode].second), &dialog);
        button->setProperty("controlId", choices[mode].first);
        group->addButton(button, mode);
        layout->addWidget(button);
    }
    group->button(2)->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted ? group->checkedId() : -1;
}

/// The folder's files and folders, as entries of the data manager.
CDirRefTable ListFolder(CDataManager* manager, const DirEntryRefCountPtr& folder)
{
    CDirRefTable items;
    if (!manager || folder.IsNull())
        return items;
    const DirEntryRefCountPtr target = folder->IsShortcut() ? folder->GetShortcutTarget() : folder;
    if (target.IsNull())
        return items;
    std::error_code error;
    const std::filesystem::path path(target->GetPath());
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        if (const DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(it->path().u16string(), target);
            !entry.IsNull())
            items.Add(entry);
    return items;
}

} // namespace

struct CFileListControllerBase::AssignmentJob {
    CThreadStore::QuitThreadPtr quit;
    CDataManager* manager = nullptr;
    std::int64_t target = 0;
    CDirRefTable entries;
    int folderMode = 0;
    bool keyword = false;
    CGenericProgressDlg* progress = nullptr;
};

void CFileListControllerBase::SetAddFolderChooser(AddFolderChooser chooser)
{
    AddFolderChooserSlot() = std::move(chooser);
}

int CFileListControllerBase::ChooseFolderHandling(QWidget* parent)
{
    const AddFolderChooser& chooser = AddFolderChooserSlot();
    return chooser ? chooser(parent) : RunAddFolderDialog(parent);
}

void CFileListControllerBase::SetAssignmentServices(AssignmentServices services)
{
    AssignmentServicesSlot() = std::move(services);
}

void CFileListControllerBase::AssignCategoryToEntries(std::int64_t category, const CDirRefTable& entries)
{
    AssignToEntries(category, entries, false);
}

void CFileListControllerBase::AssignKeywordToEntries(std::int64_t keyword, const CDirRefTable& entries)
{
    AssignToEntries(keyword, entries, true);
}

void CFileListControllerBase::AssignToEntries(std::int64_t target, const CDirRefTable& entries, bool keyword)
{
    AssignmentJob job;
    job.quit = CThreadStore::QuitThreadPtr(new CThreadStore::CQuitThread);
    job.manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    job.target = target;
    job.keyword = keyword;
    bool large = entries.GetCount() > kLargeAssignment;
    bool hasFolder = false;
    for (int i = 0; i < entries.GetCount(); ++i) {
        DirEntryRefCountPtr entry = entries.GetAt(i);
        if (entry.IsNull() || entry->IsOutsideCatalog(1, true))
            continue;
        if (entry->IsShortcut()) {
            // A shortcut stands for its target while that still exists.
            const DirEntryRefCountPtr resolved = entry->GetShortcutTarget(true);
            if (resolved.IsNull() || !resolved->Exists(false))
                continue;
            entry = resolved;
        }
        job.entries.Add(entry);
        if (!hasFolder && entry->IsFolder(1)) {
            hasFolder = true;
            large = true;
        }
    }
    QWidget* list = orquil::widgets::WidgetFromHandle(GetListWnd());
    if (hasFolder) {
        if (!keyword) {
            const AddFolderChooser& chooser = AddFolderChooserSlot();
            const int mode = chooser ? chooser(list) : RunAddFolderDialog(list);
            if (mode < 0 || mode > 2)
                return;
            job.folderMode = mode;
        } else {
            const std::u16string text = orquil::lang::LoadString(kKeywordFolderQuestion);
            const int answer = MessageBoxW(m_pBrowser ? m_pBrowser->GetFrameWindow() : nullptr, text.c_str(), nullptr,
                                           MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDYES)
                job.folderMode = 0;
            else if (answer == IDNO)
                job.folderMode = 3;
            else
                return;
        }
    }
    if (m_pBrowser)
        m_pBrowser->SetCustomValue(1);
    if (large) {
        CGenericProgressDlg dialog(list, orquil::lang::LoadString(keyword ? kKeywordProgressTitle : kCategoryProgressTitle),
                                   orquil::lang::LoadString(keyword ? kKeywordProgressText : kCategoryProgressText),
                                   job.quit);
        job.progress = &dialog;
        dialog.Run([this, &job](CGenericProgressDlg&) { RunAssignmentWorker(job); });
        job.progress = nullptr;
    } else {
        RunAssignmentWorker(job);
    }
    if (m_pBrowser) {
        m_pBrowser->SetCustomValue(0);
        if (hasFolder && (job.folderMode == 1 || job.folderMode == 2))
            m_pBrowser->NotifyCategoriesRefresh(0);
        m_pBrowser->OnDirEntriesChanged(job.entries);
        m_pBrowser->NotifyCategoryAssignmentsChanged();
    }
}

int CFileListControllerBase::RunAssignmentWorker(AssignmentJob& job)
{
    // The dialog waits for this on every way out, the early ones too.
    struct EndProgress {
        AssignmentJob& job;
        ~EndProgress()
        {
            if (job.progress)
                job.progress->PostDone();
        }
    } end{job};
    if (job.target <= 0)
        return 1;
    CDirRefTable result;
    bool stopped = false;
    for (int i = 0; i < job.entries.GetCount(); ++i) {
        if (job.quit && job.quit->IsQuitRequested()) {
            stopped = true;
            break;
        }
        const DirEntryRefCountPtr entry = job.entries.GetAt(i);
        if (entry->IsFolder(1, true))
            CollectFolderForAssignment(job, entry, result);
        else
            result.Add(entry);
    }
    if (stopped || result.GetCount() == 0)
        return 1;
    const AssignmentServices& services = AssignmentServicesSlot();
    EntryList list;
    for (int i = 0; i < result.GetCount(); ++i)
        list.push_back(result.GetAt(i));
    if (job.keyword) {
        if (services.assignKeyword)
            services.assignKeyword(job.target, result);
        else if (CKeywordManager* keywords = job.manager ? job.manager->GetKeywordManager() : nullptr)
            keywords->AssignKeywordsToEntries({job.target}, list, job.quit.Get(), false);
        return 1;
    }
    if (services.assignCategory) {
        services.assignCategory(job.target, result);
    } else if (CCategoryManager* categories = job.manager ? job.manager->GetCategoryManager() : nullptr) {
        categories->AddEntriesToCategory(job.target, list, job.quit.Get());
    }
    return 1;
}

void CFileListControllerBase::CollectFolderForAssignment(AssignmentJob& job, const DirEntryRefCountPtr& folder,
                                                         CDirRefTable& result)
{
    if (job.folderMode == 0) {
        const CDirRefTable items = ListFolder(job.manager, folder);
        for (int i = 0; i < items.GetCount(); ++i) {
            if (job.quit && job.quit->IsQuitRequested())
                return;
            if (!items.GetAt(i)->IsFolder(1, true))
                result.Add(items.GetAt(i));
        }
    } else if (job.folderMode == 1 || job.folderMode == 2) {
        const AssignmentServices& services = AssignmentServicesSlot();
        // Without a category tree there is nothing to add the folder to.
        if (!services.addCategory || (job.quit && job.quit->IsQuitRequested()))
            return;
        AddFolderTreeToCategory(job, job.target, folder);
    }
}

void CFileListControllerBase::AddFolderTreeToCategory(AssignmentJob& job, std::int64_t parent,
                                                      const DirEntryRefCountPtr& folder)
{
    const AssignmentServices& services = AssignmentServicesSlot();
    if ((job.quit && job.quit->IsQuitRequested()) || !services.addCategory)
        return;
    std::u16string name;
    if (!folder->GetDisplayName(0, name) || name.empty())
        name = folder->GetName();
    if (services.makeUniqueChildName)
        name = services.makeUniqueChildName(parent, name);
    const std::int64_t node = services.addCategory(parent, name, kFolderCategoryFlags);
    if (node <= 0)
        return;
    CDirRefTable files;
    const CDirRefTable items = ListFolder(job.manager, folder);
    for (int i = 0; i < items.GetCount(); ++i) {
        if (job.quit && job.quit->IsQuitRequested())
            return;
        DirEntryRefCountPtr item = items.GetAt(i);
        if (item->IsOutsideCatalog(1, true))
            continue;
        if (item->IsFolder(1)) {
            // Mode 2 follows the sub-folders too.
            if (job.folderMode == 2)
                AddFolderTreeToCategory(job, node, item);
            continue;
        }
        if (item->IsShortcut()) {
            item = item->GetShortcutTarget(true);
            if (item.IsNull() || !item->Exists(false))
                continue;
        }
        files.Add(item);
    }
    if (files.GetCount() > 0 && services.assignCategory && !(job.quit && job.quit->IsQuitRequested()))
        services.assignCategory(node, files);
}

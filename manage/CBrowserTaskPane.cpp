// Keeping the Manage frame in step with what the user looks at: the context of the task pane, and a
// folder listed again after its contents changed outside the list.
#include "manage/CBrowser.h"

#include "shell/services/IShellDataManager.h"
#include "browser/CFileListController.h"
#include "browser/CFolderTreeCtrl.h"
#include "browser/CViewFilter.h"
#include "browser/PrivateFolderEntries.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "manage/CFramePaneBar.h"
#include "manage/CTaskPaneBar.h"
#include "manage/IBrowserFrameHost.h"
#include "browser/scope/ScopeFiling.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <filesystem>
#include <set>

namespace {
namespace taskpane {

using Selection = CBrowser::TaskPaneSelection;

/// The originals and developed folders the program makes beside the pictures.
constexpr UINT kOriginalsFolderName = 17116;
constexpr UINT kDevelopedFolderName = 17304;

int FolderTreeContext(const Selection& selection)
{
    switch (selection.folder) {
    case Selection::Folder::None:
    case Selection::Folder::Missing: return 3;
    case Selection::Folder::NotFolder: return 2;
    case Selection::Folder::OfflineDisc: return 1;
    case Selection::Folder::Plain: return 0;
    }
    return 3;
}

int CategoryTreeContext(const Selection& selection)
{
    switch (selection.category) {
    case Selection::Category::Special: return 7;
    case Selection::Category::Normal: return 6;
    case Selection::Category::LockedCanAddSubCategories: return 5;
    case Selection::Category::Locked: return 4;
    }
    return 4;
}

int CalendarContext(const Selection& selection)
{
    // "CalendarViewMode": 0 events, 1 year, 2 month, 3 day, 4 expanded month.
    constexpr int kContexts[] = {12, 11, 10, 9, 8};
    // Any other mode keeps what the pane shows.
    return selection.calendarView >= 0 && selection.calendarView < 5 ? kContexts[selection.calendarView] : -1;
}

int ImageBasketContext(const Selection& s)
{
    if (s.count == 0)
        return 22;
    if (s.count == 1) {
        if (s.isPrivate)
            return 28;
        if (s.inArchive)
            return s.hasNonEncodable ? 29 : 27;
        if (s.onCatalogedDisc)
            return s.hasNonEncodable ? 26 : 25;
        return s.hasNonEncodable ? 24 : 23;
    }
    if (s.isPrivate)
        return 35;
    if (s.inArchive)
        return 34;
    if (s.onCatalogedDisc)
        return 33;
    return s.hasNonEncodable ? 32 : 31;
}

int FileListContext(const Selection& s)
{
    if (s.count == 0)
        return 39;
    if (s.count == 1 && s.allImages) {
        if (s.isPrivate)
            return 45;
        if (s.inArchive)
            return s.hasNonEncodable ? 46 : 44;
        if (s.onCatalogedDisc)
            return s.hasNonEncodable ? 43 : 42;
        return s.hasNonEncodable ? 41 : 40;
    }
    if (s.count == 1 && s.hasFolders) {
        if (s.isPrivate)
            return 55;
        if (s.inArchive)
            return 54;
        return s.onCatalogedDisc ? 53 : 52;
    }
    if (s.count > 1 && s.allImages) {
        if (s.isPrivate)
            return 51;
        if (s.inArchive)
            return 50;
        if (s.onCatalogedDisc)
            return 49;
        return s.hasNonEncodable ? 48 : 47;
    }
    if (s.allArchives)
        return 60;
    if (s.isPrivate)
        return 59;
    if (s.inArchive)
        return 58;
    return s.onCatalogedDisc ? 57 : 56;
}

int PropertiesContext(const Selection& s)
{
    const bool held = s.inArchive || s.onCatalogedDisc;
    if (s.count == 0)
        return 13;
    if (s.count == 1 && s.allImages) {
        if (held)
            return s.hasNonEncodable ? 16 : 15;
        return s.hasNonEncodable ? 17 : 14;
    }
    if (s.allImages)
        return held ? 19 : 18;
    return held ? 21 : 20;
}

/// The folder pane's selected item as the task pane tells them apart.
Selection::Folder FolderOf(CBaseFolderTreeCtrl* tree)
{
    // A tree whose selection was cleared (the list shows something else) keeps its caret row.
    if (!tree || tree->GetSelectedItems().empty())
        return Selection::Folder::None;
    HTREEITEM item = tree->GetSelectedItem();
    if (!item || !tree->GetSelectedItems().count(item))
        item = tree->GetSelectedItems().begin()->first;
    const DirEntryRefCountPtr entry = tree->GetItemEntry(item);
    if (entry.IsNull())
        return Selection::Folder::Missing;
    if (entry->IsShortcut() || !entry->IsFolder(0, false, true))
        return Selection::Folder::NotFolder;
    if (entry->IsOfflineMediaRoot())
        return Selection::Folder::OfflineDisc;
    for (DirEntryRefCountPtr at = entry; !at.IsNull(); at = at->GetParent())
        if (at->IsOfflineDiscFolder())
            return Selection::Folder::OfflineDisc;
    return Selection::Folder::Plain;
}

/// The category pane's drop-highlighted, else selected, row.
class CategoryTreeQueries : public CBrowser::TaskPaneCategoryQueries {
public:
    explicit CategoryTreeQueries(CBaseCategoryTreeCtrl& tree) : m_tree(tree) {}
    bool IsImageWellSelected() const override { return m_tree.IsImageWellCurrent() != FALSE; }
    bool IsNormalCategorySelected() const override { return m_tree.GetCurrentCategory() != nullptr; }
    /// The head of the categories takes new categories, though it is no category itself.
    bool CanAddSubCategories() const override
    {
        const HTREEITEM row = m_tree.GetCurrentRow();
        return row && row == m_tree.GetHeadRow(kCatStyleCategories);
    }

private:
    CBaseCategoryTreeCtrl& m_tree;
};

/// The name of a folder the program makes: its bundle text, the English one when that is empty.
std::u16string MadeFolderName(UINT id, const char16_t* fallback)
{
    std::u16string name = orquil::lang::LoadString(id);
    return name.empty() ? std::u16string(fallback) : name;
}

/// A new item that must never be selected for the user: a sidecar, or a folder the program made.
bool IsQuietAddition(const DirEntryRefCountPtr& entry)
{
    const std::u16string name = entry->GetName();
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && orquil::text::EqualsNoCase(std::u16string_view(name).substr(dot + 1), u"xmp"))
        return true;
    if (!entry->IsFolder(0))
        return false;
    return orquil::text::EqualsNoCase(name, MadeFolderName(kOriginalsFolderName, u"[Originals]")) ||
           orquil::text::EqualsNoCase(name, MadeFolderName(kDevelopedFolderName, u"[Developed]"));
}

/// The folder of a path, as text: a name that is not UTF-8 keeps bytes the standard path
/// conversions refuse.
std::u16string ParentPathOf(const std::u16string& path)
{
    const std::size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos)
        return {};
    return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

} // namespace taskpane
} // namespace

// ---- The task-pane context ----

CBrowser::TaskPaneSelection CBrowser::SummariseSelection(const CDirRefTable& selected)
{
    TaskPaneSelection summary;
    summary.allImages = true;
    summary.allArchives = true;
    for (const DirEntryRefCountPtr& entry : selected) {
        if (entry.IsNull())
            continue;
        ++summary.count;
        const bool folder = entry->IsFolder(0);
        const bool image = !folder && entry->IsImage() && !entry->IsVideo();
        summary.allImages = summary.allImages && image;
        summary.hasFolders = summary.hasFolders || folder;
        summary.hasNonEncodable = summary.hasNonEncodable || (image && !entry->HasEncoderPlugIn());
        const DirEntryRefCountPtr parent = entry->GetParent();
        summary.inArchive = summary.inArchive || (!parent.IsNull() && parent->IsArchiveFolder());
        summary.onCatalogedDisc = summary.onCatalogedDisc || (!parent.IsNull() && parent->IsOfflineDiscFolder());
        summary.isPrivate = summary.isPrivate || IsUnderPrivateFolders(entry);
        summary.allArchives = summary.allArchives && entry->IsArchive();
    }
    if (summary.count == 0)
        summary.allImages = summary.allArchives = false;
    return summary;
}

CBrowser::TaskPaneSelection::Category CBrowser::CategoryOf(const TaskPaneCategoryQueries& tree)
{
    using Category = TaskPaneSelection::Category;
    if (tree.IsImageWellSelected())
        return Category::Special;
    if (tree.IsNormalCategorySelected())
        return Category::Normal;
    return tree.CanAddSubCategories() ? Category::LockedCanAddSubCategories : Category::Locked;
}

int CBrowser::ChooseTaskPaneContext(int pane, const TaskPaneSelection& selection)
{
    switch (pane) {
    case kPaneFolderTree: return taskpane::FolderTreeContext(selection);
    case kPaneCategories: return taskpane::CategoryTreeContext(selection);
    case kPaneCalendar: return taskpane::CalendarContext(selection);
    case kPaneImageBasket: return taskpane::ImageBasketContext(selection);
    case kPaneFileList: return taskpane::FileListContext(selection);
    case kPaneSearch: return 38;
    case kPaneProperties: return taskpane::PropertiesContext(selection);
    case kPaneBurnBasket:
    case kPaneFavorites:
    case kPanePrivateFolders: return 39;
    default: return -1;
    }
}

void CBrowser::UpdateTaskPaneContext()
{
    const int pane = GetFocusedPane();
    TaskPaneSelection selection;
    CDirRefTable selected;
    if (pane == kPaneImageBasket && m_imageBasket) {
        for (const DirEntryRefCountPtr& entry : m_imageBasket->GetEntries())
            if (m_imageBasket->Selection().IsSelected(entry))
                selected.Add(entry);
    } else if ((pane == kPaneFileList || pane == kPaneProperties) && m_fileList) {
        m_fileList->GetSelectedEntries(selected);
    }
    if (pane == kPaneImageBasket || pane == kPaneFileList || pane == kPaneProperties) {
        // The timer runs every 200 ms: a selection summarised before is not read again.
        std::vector<std::int32_t> ids;
        ids.reserve(static_cast<std::size_t>(selected.GetCount()));
        for (const DirEntryRefCountPtr& entry : selected)
            ids.push_back(entry.IsNull() ? 0 : entry->GetUniqueID());
        if (pane != m_taskPaneSummaryPane || ids != m_taskPaneSummaryIds) {
            m_taskPaneSummary = SummariseSelection(selected);
            m_taskPaneSummaryPane = pane;
            m_taskPaneSummaryIds = std::move(ids);
        }
        selection = m_taskPaneSummary;
    } else if (pane == kPaneCalendar) {
        if (COptions* options = GetFrameOptions()) {
            auto group = options->GetCalendarViewOptions();
            if (auto guard = group.GetGuard(); const CCalendarViewOptions* values = guard.Lock())
                selection.calendarView = static_cast<int>(values->CalendarViewMode);
        }
    } else if (pane == kPaneFolderTree) {
        selection.folder = taskpane::FolderOf(m_folderTree ? m_folderTree->GetFolderTreeCtrl() : nullptr);
    } else if (pane == kPaneCategories) {
        CCategoryTreeCtrl* tree = m_categoryTree ? m_categoryTree->GetCategoryTreeCtrl() : nullptr;
        if (tree)
            selection.category = CategoryOf(taskpane::CategoryTreeQueries(*tree));
    }
    // A category pane without its tree keeps what the task pane shows.
    const bool keep = pane == kPaneCategories && !(m_categoryTree && m_categoryTree->GetCategoryTreeCtrl());
    const int context = keep ? -1 : ChooseTaskPaneContext(pane, selection);
    if (m_taskPane && context >= 0)
        m_taskPane->SetContext(context);
    if (m_taskPane && !ArePrivateFoldersAllowed())
        for (UINT command : {GOTO_PRIVATEFOLDERSPANE, ID_PRIVATE_ADD, ID_PRIVATE_OPEN})
            m_taskPane->RemoveTask(command);
    UpdateTitle();
}

// ---- A folder that changed outside the list ----

bool CBrowser::RefreshChangedFolder(const DirEntryRefCountPtr& folder, bool autoSelect, bool* done)
{
    IShellDataManager* data = GetFrameDataManager();
    if (!data || !m_fileList || folder.IsNull() || !data->GetDataManager())
        return false;
    std::u16string folderPath = folder->GetPath();
    while (folderPath.size() > 1 && folderPath.back() == u'/')
        folderPath.pop_back();
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator items(fs::path(orquil::text::Utf16ToUtf8(folderPath)), error);
    if (error)
        return false;
    // The names on disk now, read as a browse reads them (every name but "." and "..", bytes that
    // are not UTF-8 kept as escapes), or a hidden file or a Latin-1 name would be taken for
    // deleted. Names compare exactly: a.jpg and A.JPG are two files.
    std::set<std::u16string> now;
    for (fs::directory_iterator end; items != end; items.increment(error)) {
        if (error)
            return false;
        const std::u16string name = orquil::text::Utf8ToUtf16Lossless(items->path().filename().string());
        if (!name.empty())
            now.insert(name);
    }
    // What is known of the folder: the list's entries, with those a view filter keeps out of it
    // (under a rating filter every unrated file would otherwise be taken for new, and selected,
    // and one deleted meanwhile would come back with the next filter).
    CDirRefTable listed;
    m_fileList->GetGroups().CollectAllEntries(listed);
    m_fileList->GetGroups().CollectHeldBackEntries(listed);
    std::set<std::u16string> known;
    std::set<std::int32_t> goneIds;
    CDirRefTable deleted;
    for (int i = 0; i < listed.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = listed.GetAt(i);
        if (entry.IsNull())
            continue;
        // Split as text: a name that is not UTF-8 keeps its bytes in a form the standard
        // library's path conversions refuse.
        const std::u16string path = entry->GetPath();
        if (taskpane::ParentPathOf(path) != folderPath)
            continue;
        const std::u16string name = path.substr(path.rfind(u'/') + 1);
        known.insert(name);
        if (!now.count(name) && goneIds.insert(entry->GetUniqueID()).second)
            deleted.Add(entry);
    }
    CDirRefTable added;
    for (const std::u16string& name : now) {
        if (known.count(name))
            continue;
        const std::u16string itemPath = folderPath == u"/" ? u"/" + name : folderPath + u"/" + name;
        if (const DirEntryRefCountPtr entry = data->GetDataManager()->GetDirEntryFromPath(itemPath, folder);
            !entry.IsNull())
            added.Add(entry);
    }

    // A file the list's filters leave out (a hidden one, a sidecar) is not new to it: it would
    // otherwise join the list at every change of its folder.
    if (m_viewFilter && added.GetCount() > 0) {
        CDirRefTable shownKinds;
        CDirRefTable leftOut;
        orquil::scope::ApplyFileTypeFilter(m_viewFilter->ReadFileTypeOptions(), added, shownKinds, leftOut, true);
        added = shownKinds;
    }
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    if (added.GetCount() > 0) {
        for (const DirEntryRefCountPtr& entry : added)
            if (taskpane::IsQuietAddition(entry))
                autoSelect = false;
        if (autoSelect) {
            bool optionOn = true;
            if (COptions* options = GetFrameOptions()) {
                auto group = options->GetFileListOptions();
                if (auto guard = group.GetGuard(); const CFileListOptions* values = guard.Lock())
                    optionOn = values->AutoSelectNewFiles != 0;
            }
            autoSelect = optionOn;
        }
        SelectionSnapshot before;
        m_fileList->SaveSelectionTo(&before);
        if (host)
            host->BroadcastDirEntriesAdded(folder, added, autoSelect ? 1 : 0);
        else
            OnDirEntriesAdded(folder, added, autoSelect ? 1 : 0);
        if (!autoSelect && before.valid)
            m_fileList->SelectByIDs(before.ids, before.focus, false);
    }
    if (deleted.GetCount() > 0) {
        if (orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager())
            for (const DirEntryRefCountPtr& entry : deleted)
                manager->RemoveEntry(entry);
        if (host)
            host->BroadcastDirEntriesDeleted(deleted);
        else
            OnDirEntriesDeleted(deleted);
    }
    // The change stopped every job, the scope's scan too: without a scan started again, a
    // picture that joined the list since the last browse would never get its thumbnail.
    ScanScope();
    if (done && (added.GetCount() > 0 || deleted.GetCount() > 0))
        *done = true;
    return true;
}

/*
 * Holds the categories and folders a search is limited to, with the options for subcategories,
 * subfolders and catalogue-only searching. Each list widget runs parallel to a vector (row n shows
 * element n) and to a set that catches duplicates, so additions go through AddCategory and
 * AddFolder, and removals change all three together. Those two never set m_changed; their callers
 * decide whether an addition counts as an edit. Content arrives from the choosers, the browser's
 * scope, a saved search or a form snapshot, and leaves through FillRequest, StoreSavedSearch and
 * SaveState.
 */
#include "manage/search/CSearchBasicDlg.h"

#include "browser/categories/CategoryDialogs.h"

#include "browser/CFolderTreeDialogs.h"
#include "browser/CViewFilter.h"
#include "browser/FolderTreeEntries.h"
#include "browser/categories/CategoryTreeIcons.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CategoryDialogs.h"
#include "manage/search/SavedSearchRun.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/buttons/CChoiceWindowBtn.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/window/PromptService.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr UINT kSubFoldersText = 1219;
constexpr UINT kSubCategoriesText = 1220;
constexpr UINT kCatalogueOnlyText = 1490;
constexpr UINT kAlreadyListed = 1236;
constexpr UINT kOnExcludedDrive = 1482;
constexpr UINT kCategoryCountText = 23956;
constexpr UINT kFolderCountText = 23957;
constexpr UINT kAddText = 23958;
constexpr UINT kRemoveText = 23959;

// The result can be null, so code that walks the tree from its root tests it first.
CCategoryTree* SharedCategoryTree()
{
    return GetCategoryTreeHolder().GetTree(static_cast<CCategoryManager*>(nullptr), false);
}

} // namespace

CSearchBasicDlg::CSearchBasicDlg(IBrowser* browser, ISearchActionSink* sink, QWidget* parent)
    : QWidget(parent), m_browser(browser), m_sink(sink), m_categoryList(new QListWidget(this)),
      m_folderList(new QListWidget(this)), m_categoryCount(new QLabel(this)), m_folderCount(new QLabel(this)),
      m_addCategory(new QPushButton(SearchText(kAddText), this)),
      m_addFolder(new QPushButton(SearchText(kAddText), this)),
      m_removeCategory(new QPushButton(SearchText(kRemoveText), this)),
      m_removeFolder(new QPushButton(SearchText(kRemoveText), this)), m_categoryOptions(new CChoiceWindowBtn(this)),
      m_folderOptions(new CChoiceWindowBtn(this))
{
    setObjectName(QStringLiteral("SearchBasicDlg"));
    // The task pane paints its groups in the scheme\'s light colours; the form keeps its own.
    setAutoFillBackground(true);
    m_categoryList->setProperty("controlId", kCategoryListId);
    m_folderList->setProperty("controlId", kFolderListId);
    m_addCategory->setProperty("controlId", kAddCategoryId);
    m_addFolder->setProperty("controlId", kAddFolderId);
    m_removeCategory->setProperty("controlId", kRemoveCategoryId);
    m_removeFolder->setProperty("controlId", kRemoveFolderId);
    m_categoryCount->setProperty("controlId", kCategoryCountId);
    m_folderCount->setProperty("controlId", kFolderCountId);
    // The event filter on both lists is what lets Enter start the search while a list has the
    // focus.
    for (QListWidget* list : {m_categoryList, m_folderList}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setMinimumHeight(60);
        list->installEventFilter(this);
    }
    // Nothing is selected yet, and itemSelectionChanged fires only on a change, so the buttons'
    // first state is set by hand.
    m_removeCategory->setEnabled(false);
    m_removeFolder->setEnabled(false);
    connect(m_categoryList, &QListWidget::itemSelectionChanged, this,
            [this] { m_removeCategory->setEnabled(!m_categoryList->selectedItems().isEmpty()); });
    connect(m_folderList, &QListWidget::itemSelectionChanged, this,
            [this] { m_removeFolder->setEnabled(!m_folderList->selectedItems().isEmpty()); });
    connect(m_removeCategory, &QPushButton::clicked, this, [this] { RemoveSelectedCategories(); });
    connect(m_removeFolder, &QPushButton::clicked, this, [this] { RemoveSelectedFolders(); });
    connect(m_addFolder, &QPushButton::clicked, this, [this] { OnAddFolder(); });
    connect(m_addCategory, &QPushButton::clicked, this, [this] { OnAddCategory(); });

    SetUpSearchChoiceButton(m_categoryOptions, this, kCategoryOptionsId, kSearchOptionsButtonText);
    SetUpSearchChoiceButton(m_folderOptions, this, kFolderOptionsId, kSearchOptionsButtonText);
    m_categoryOptions->AddChoice(SearchText(kSubCategoriesText).toStdU16String(), 0);
    // The order of these calls fixes the choice indices: 0 is subfolders and 1 is catalogue-only.
    // GetOptionFlags, SetOptionFlags and the destructor rely on those numbers.
    m_folderOptions->AddChoice(SearchText(kSubFoldersText).toStdU16String(), 0);
    m_folderOptions->AddChoice(SearchText(kCatalogueOnlyText).toStdU16String(), 0);

    // Must be loaded before the first ShowCounts, which builds both labels from these formats.
    m_categoryFormat = SearchText(kCategoryCountText);
    m_folderFormat = SearchText(kFolderCountText);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(m_categoryCount, 0, 0);
    grid->addWidget(m_categoryOptions, 0, 1);
    grid->addWidget(m_categoryList, 1, 0, 2, 1);
    grid->addWidget(m_addCategory, 1, 1);
    grid->addWidget(m_removeCategory, 2, 1, Qt::AlignTop);
    grid->addWidget(m_folderCount, 3, 0);
    grid->addWidget(m_folderOptions, 3, 1);
    grid->addWidget(m_folderList, 4, 0, 2, 1);
    grid->addWidget(m_addFolder, 4, 1);
    grid->addWidget(m_removeFolder, 5, 1, Qt::AlignTop);
    grid->setColumnStretch(0, 1);

    // These values stand when WithSearchOptions does not run the callback.
    DWORD bits = 3;
    bool catalogueOnly = true;
    WithSearchOptions(m_browser, [&](CSearchOptions& values) {
        // The catalogue-only choice has its own setting, SearchFastDBSearch, so its bit is masked
        // out of the general flags here and merged back in below.
        bits = values.SearchBasicFlags & ~kBasicCatalogueOnly;
        catalogueOnly = values.SearchFastDBSearch != 0;
    });
    SetOptionFlags(bits | (catalogueOnly ? kBasicCatalogueOnly : 0));
    ShowCounts();
    // What the constructor has set up counts as the unmodified form.
    m_changed = false;
    m_referenceBits = GetOptionFlags();
}

CSearchBasicDlg::~CSearchBasicDlg()
{
    // The choice button is a child widget, and children are destroyed by the QWidget base
    // destructor after this body, so it can still be read here. This is where the catalogue-only
    // choice is saved; FillRequest saves the other options.
    const bool catalogueOnly = m_folderOptions->GetChoiceValue(1) != 0;
    WithSearchOptions(m_browser, [&](CSearchOptions& values) {
        values.SearchFastDBSearch = catalogueOnly ? kBasicCatalogueOnly : 0;
    });
}

DWORD CSearchBasicDlg::GetOptionFlags() const
{
    DWORD bits = 0;
    if (m_categoryOptions->GetChoiceValue(0))
        bits |= kBasicSubCategories;
    if (m_folderOptions->GetChoiceValue(0))
        bits |= kBasicSubFolders;
    if (m_folderOptions->GetChoiceValue(1))
        bits |= kBasicCatalogueOnly;
    return bits;
}

// Sets all three choices, so a bit missing from flags switches its choice off. Neither m_changed
// nor m_referenceBits is touched; callers update them where needed.
void CSearchBasicDlg::SetOptionFlags(DWORD flags)
{
    m_categoryOptions->SetChoiceValue(0, (flags & kBasicSubCategories) != 0);
    m_folderOptions->SetChoiceValue(0, (flags & kBasicSubFolders) != 0);
    m_folderOptions->SetChoiceValue(1, (flags & kBasicCatalogueOnly) != 0);
}

void CSearchBasicDlg::ShowCounts()
{
    // A format without a %d placeholder gives the bare number: with a count of 3, "Items: %d"
    // becomes "Items: 3", while "Items" becomes just "3".
    auto shown = [](const QString& format, int count) {
        return format.contains(QLatin1String("%d"))
                   ? QString(format).replace(QLatin1String("%d"), QString::number(count))
                   : QString::number(count);
    };
    m_categoryCount->setText(shown(m_categoryFormat, GetCategoryCount()));
    m_folderCount->setText(shown(m_folderFormat, GetFolderCount()));
}

// Returns the new row, or -1 for a null category or one already listed. Duplicates are judged by
// identifier, not by name; interactive only decides whether the user is told.
int CSearchBasicDlg::AddCategory(const CCategory* category, bool interactive)
{
    if (!category)
        return -1;
    if (m_categoryIds.count(category->GetID())) {
        if (interactive)
            SearchMessageBox(this, kAlreadyListed, MB_OK | MB_ICONWARNING);
        return -1;
    }
    // Stores a copy, so the caller's object may go away afterwards; FillFromScope passes a local
    // one. It must come before ShowCategoryIcon, which reads the vector at the new row.
    m_categories.push_back(*category);
    m_categoryIds.insert(category->GetID());
    m_categoryList->addItem(QString::fromStdU16String(category->GetName()));
    ShowCategoryIcon(m_categoryList->count() - 1);
    m_categoryList->scrollToBottom();
    ShowCounts();
    return GetCategoryCount() - 1;
}

// Returns the new row, or -1 when there is no folder to add, its drive is excluded or its path is
// already listed.
int CSearchBasicDlg::AddFolder(DirEntryRefCountPtr entry, bool interactive)
{
    if (entry.IsNull())
        return -1;
    // Resolved before the other checks, so a shortcut and its target count as the same folder and
    // the excluded drive test applies to the target.
    if (entry->IsShortcut()) {
        entry = entry->GetShortcutTarget();
        if (entry.IsNull())
            return -1;
    }
    // The catalogue holds nothing of a drive it keeps out, so there is nothing to find there.
    if (orquil::trees::IsOnExcludedDrive(entry, m_browser ? m_browser->GetOptions() : nullptr)) {
        if (interactive)
            SearchMessageBox(this, kOnExcludedDrive, MB_OK | MB_ICONINFORMATION);
        return -1;
    }
    // The display path is both the duplicate key and the row's text. RemoveSelectedFolders erases
    // the key by reading that text back, so the two must stay identical.
    const std::u16string path = entry->GetDisplayPath();
    if (m_folderPaths.count(path)) {
        if (interactive)
            SearchMessageBox(this, kAlreadyListed, MB_OK | MB_ICONWARNING);
        return -1;
    }
    m_folders.push_back(entry);
    m_folderPaths.insert(path);
    // Passing the list to the constructor already inserts the item, so no addItem call follows.
    auto* item = new QListWidgetItem(QString::fromStdU16String(path), m_folderList);
    // The folder trees' icon, the style's folder where the icon theme has none.
    item->setIcon(CTreeCtrl::IconForIndex(orquil::trees::GetTreeIconIndex(entry)));
    m_folderList->scrollToBottom();
    ShowCounts();
    return GetFolderCount() - 1;
}

void CSearchBasicDlg::SetShowCategoryIcons(bool show)
{
    m_showCategoryIcons = show;
    for (int row = 0; row < m_categoryList->count(); ++row)
        ShowCategoryIcon(row);
}

void CSearchBasicDlg::ShowCategoryIcon(int row)
{
    QListWidgetItem* item = m_categoryList->item(row);
    if (!item)
        return;
    // An identifier of 0 means no icon. The row must already have its entry in m_categories.
    const std::uint32_t icon =
        m_showCategoryIcons ? SharedCategoryIconId(m_categories[static_cast<std::size_t>(row)].GetID()) : 0;
    item->setIcon(icon != 0 ? LoadCategoryTreeIcon(icon) : QIcon());
}

void CSearchBasicDlg::OnAddCategory()
{
    CCategoryTree* tree = SharedCategoryTree();
    if (!tree)
        return;
    CCategoryTreeChooserDlg chooser(m_browser, tree, window());
    // A category that is already listed gives -1, so choosing it again shows the message but does
    // not mark the form as changed.
    if (chooser.exec() == QDialog::Accepted && chooser.GetResult() && AddCategory(chooser.GetResult(), true) >= 0)
        m_changed = true;
    setFocus(Qt::OtherFocusReason);
}

void CSearchBasicDlg::OnAddFolder()
{
    CFolderTreeChooserDlg chooser(m_browser, window());
    if (chooser.DoModal() == IDOK && AddFolder(chooser.GetChosenFolder(), true) >= 0)
        m_changed = true;
    setFocus(Qt::OtherFocusReason);
}

void CSearchBasicDlg::RemoveSelectedCategories()
{
    int last = -1;
    // The selection is queried afresh on each pass because every removal shifts the rows below it,
    // and row numbers collected beforehand would point at the wrong entries.
    while (!m_categoryList->selectedItems().isEmpty()) {
        const int row = m_categoryList->row(m_categoryList->selectedItems().front());
        // The identifier is read from the vector element, so it has to leave the set before the
        // element is erased.
        m_categoryIds.erase(m_categories[static_cast<std::size_t>(row)].GetID());
        m_categories.erase(m_categories.begin() + row);
        // takeItem only detaches the item and hands over its ownership, hence the delete.
        delete m_categoryList->takeItem(row);
        last = row;
    }
    // With nothing selected the loop never ran, and the form stays unmodified.
    if (last < 0)
        return;
    m_changed = true;
    ShowCounts();
    // Selects the row that moved into the last gap, or the new last row. Removing rows 1 and 3 of
    // five, in that order, takes the second one at row 2, so last is 2 and the former row 4
    // becomes current.
    if (m_categoryList->count() > 0)
        m_categoryList->setCurrentRow(std::min(last, m_categoryList->count() - 1));
    m_categoryList->setFocus(Qt::OtherFocusReason);
}

void CSearchBasicDlg::RemoveSelectedFolders()
{
    int last = -1;
    while (!m_folderList->selectedItems().isEmpty()) {
        const int row = m_folderList->row(m_folderList->selectedItems().front());
        // Must run before takeItem, since the key comes from the item's text.
        m_folderPaths.erase(m_folderList->item(row)->text().toStdU16String());
        m_folders.erase(m_folders.begin() + row);
        delete m_folderList->takeItem(row);
        last = row;
    }
    if (last < 0)
        return;
    m_changed = true;
    ShowCounts();
    if (m_folderList->count() > 0)
        m_folderList->setCurrentRow(std::min(last, m_folderList->count() - 1));
    m_folderList->setFocus(Qt::OtherFocusReason);
}

// Adds the form's restrictions to the request and returns whether any category or folder is
// listed. As a side effect it saves the subfolder and subcategory choices to the search options.
bool CSearchBasicDlg::FillRequest(SearchUpdatedUT& request)
{
    const DWORD bits = GetOptionFlags();
    WithSearchOptions(m_browser,
                      [&](CSearchOptions& values) { values.SearchBasicFlags = bits & ~kBasicCatalogueOnly; });
    // The request numbers its flags separately from the form's option bits, so they are translated
    // one by one; flags already set in the request stay.
    if (bits & kBasicSubCategories)
        request.m_flags |= 0x0002;
    if (bits & kBasicSubFolders)
        request.m_flags |= 0x0001;
    for (CCategory& category : m_categories)
        request.m_categories.Add(&category);
    for (const DirEntryRefCountPtr& folder : m_folders) {
        // "Offline Media" holds no pictures of its own: searching it searches its discs.
        if (folder->HasFolderObject() && folder->GetFolderKind() == kFolderOffline) {
            CDirRefTable discs;
            orquil::trees::ListFolderContents(folder, discs);
            for (const DirEntryRefCountPtr& disc : discs)
                request.m_folders.Add(disc);
            // The discs take the place of the entry, which is not added itself.
            continue;
        }
        request.m_folders.Add(folder);
    }
    return !m_categories.empty() || !m_folders.empty();
}

// Empties the vectors, the sets and the widgets together, since a key left in a set would block
// adding that entry again. Options and m_changed stay as they are.
void CSearchBasicDlg::Clear()
{
    m_categories.clear();
    m_folders.clear();
    m_categoryIds.clear();
    m_folderPaths.clear();
    m_categoryList->clear();
    m_folderList->clear();
    ShowCounts();
}

// Unlike Clear, also switches every option on and makes the result the new unmodified state.
void CSearchBasicDlg::Reset()
{
    SetOptionFlags(kBasicSubCategories | kBasicSubFolders | kBasicCatalogueOnly);
    Clear();
    m_changed = false;
    m_referenceBits = GetOptionFlags();
}

// Adds to what is listed without clearing it first, and skips duplicates silently. Kind 4 takes
// the folders selected in the file list, 2 the scope's categories, 1 its folders and 5 both; other
// kinds add nothing.
void CSearchBasicDlg::FillFromScope(int kind)
{
    bool added = false;
    if (kind == 4) {
        CDirRefTable selected;
        if (m_browser)
            m_browser->GetEntries(kSourceFileList, selected, 1);
        for (int i = 0; i < selected.GetCount(); ++i) {
            DirEntryRefCountPtr entry = selected.GetAt(i);
            // The selection may include files, which are skipped.
            if (!entry.IsNull() && entry->IsFolder(0))
                added |= AddFolder(entry, false) >= 0;
        }
    } else if (m_browser) {
        const CViewFilter* scope = m_browser->GetViewFilter();
        const std::uint32_t scopeKind = scope ? scope->GetKind() : 0;
        // The scope must really hold categories (bit 2), just as the folder branch asks for bit 1.
        // With kind 5 and a scope kind of 3, both branches run.
        if ((kind == 2 || kind == 5) && (scopeKind & 2)) {
            CCategoryTree* tree = SharedCategoryTree();
            for (const ViewFilterCategory& shown : scope->GetCategories()) {
                CBaseCategoryTree::Node* node = tree ? tree->FindByID(tree->GetRoot(), shown.id, true) : nullptr;
                // Stands in when the tree is absent or does not know the identifier, so the
                // category is still listed under the name the filter carries.
                const CCategory fallback(shown.name, 0, shown.id, 0);
                added |= AddCategory(node ? CCategoryTree::GetItem(node) : &fallback, false) >= 0;
            }
        }
        if ((kind == 1 || kind == 5) && (scopeKind & 1)) {
            CDirRefTable folders;
            m_browser->GetScopeFolders(folders, 0);
            for (int i = 0; i < folders.GetCount(); ++i)
                added |= AddFolder(folders.GetAt(i), false) >= 0;
        }
    }
    if (added)
        m_changed = true;
}

void CSearchBasicDlg::LoadSavedSearch(const SavedSearchState& record)
{
    // Goes first because it overwrites the options; the record's own flags are applied after the
    // lists are filled.
    Reset();
    CCategoryTree* tree = SharedCategoryTree();
    for (const std::u16string& path : record.CategoryPaths)
        if (!path.empty())
            AddCategory(FindCategoryByPath(tree, path), false);
    // Stored folder paths can only be resolved through the data manager, so without a browser no
    // folders are loaded.
    CDataManager* data = m_browser ? m_browser->GetDataManager() : nullptr;
    for (const std::u16string& path : record.Folders)
        if (!path.empty() && data)
            AddFolder(data->GetDirEntryFromPathString(path, {}), false);
    SetOptionFlags(record.BasicFlags);
    // A search just loaded counts as unmodified.
    m_changed = false;
    m_referenceBits = GetOptionFlags();
}

// Appends to the record's lists and merges the option bits into its flags, so whatever the record
// already holds is kept. Afterwards the form counts as unmodified. Returns whether any category or
// folder is listed.
bool CSearchBasicDlg::StoreSavedSearch(SavedSearchState& record)
{
    record.BasicFlags |= GetOptionFlags();
    CCategoryTree* tree = SharedCategoryTree();
    for (const CCategory& category : m_categories) {
        // A category whose path comes back empty although the tree exists is left out of the
        // record.
        std::u16string path = CategoryPathOf(tree, category.GetID());
        // Without the shared tree a top-level name is the best path there is.
        if (path.empty() && !tree)
            path = category.GetName();
        if (!path.empty())
            record.CategoryPaths.push_back(path);
    }
    for (const DirEntryRefCountPtr& folder : m_folders)
        record.Folders.push_back(folder->GetPath());
    m_changed = false;
    m_referenceBits = GetOptionFlags();
    return !m_categories.empty() || !m_folders.empty();
}

void CSearchBasicDlg::SaveState(BasicSearchFormState& state) const
{
    // An unmodified form stores only this flag, and RestoreState then leaves the lists alone.
    state.present = IsModified();
    if (!state.present)
        return;
    state.optionBits = GetOptionFlags();
    // Row i of the widget belongs to element i of the vector, which is how each entry finds its
    // selection state.
    for (std::size_t i = 0; i < m_categories.size(); ++i)
        state.categories.emplace_back(m_categories[i].GetID(), m_categoryList->item(static_cast<int>(i))->isSelected());
    for (std::size_t i = 0; i < m_folders.size(); ++i)
        state.folders.emplace_back(m_folders[i], m_folderList->item(static_cast<int>(i))->isSelected());
}

void CSearchBasicDlg::RestoreState(const BasicSearchFormState& state)
{
    if (state.present) {
        SetOptionFlags(state.optionBits);
        Clear();
        CCategoryTree* tree = SharedCategoryTree();
        for (const auto& [id, selected] : state.categories) {
            CBaseCategoryTree::Node* node = tree ? tree->FindByID(tree->GetRoot(), id, true) : nullptr;
            // Selection goes by the row AddCategory returns, not by the saved position, because
            // categories no longer in the tree are dropped. If 7, 8 and 9 were saved and 8 is
            // gone, 9 lands on row 1.
            const int row = node ? AddCategory(CCategoryTree::GetItem(node), false) : -1;
            if (row >= 0 && selected)
                m_categoryList->item(row)->setSelected(true);
        }
        for (const auto& [folder, selected] : state.folders) {
            const int row = AddFolder(folder, false);
            if (row >= 0 && selected)
                m_folderList->item(row)->setSelected(true);
        }
    } else {
        m_referenceBits = GetOptionFlags();
    }
    // Set last and directly, since adding the rows does not mark the form; a restored snapshot
    // came from a modified form and stays modified.
    m_changed = state.present;
}

bool CSearchBasicDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_sink)
                m_sink->PostAction(SearchAction::Start);
            // The key is consumed even without a sink, so the list never handles Enter itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Lets the user collect images into an ordered list: a folder tree or a category tree fills a
 * browse list, and commands or drops carry images from there, or from other programs, into the
 * chosen list. Each list widget has a vector of items beside it, and a row number means the same
 * item in both, so the two must change together. Buttons act through RunCommand, which first asks
 * IsCommandEnabled. Pictures are read later, one per turn of the event loop. The request's variant
 * sets the start folder and the preselection, runs the dialog and writes the chosen paths back on
 * OK.
 */
#include "tools/fileops/CSelectItemsDialog.h"

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "browser/CFolderTreeDialogs.h"
#include "browser/CViewFilter.h"
#include "browser/IBrowser.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CKeywordTreeDBCache.h"
#include "browser/scope/ScopeRequests.h"
#include "filemodel/browse/BrowseParams.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/EntryServices.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace orquil::fileops {

namespace {

constexpr UINT IDS_SELECT_FOLDER_TAB = 984;
constexpr UINT IDS_SELECT_CATEGORY_TAB = 985;
// Categories, keywords, ratings, labels, the special rows and metadata values; several rows
// combine. No check boxes: the picker assigns nothing.
constexpr DWORD kPickerCategoryTreeStyle = kCatStyleMetadata | kCatStyleSpecial | kCatStyleCategories |
                                           kCatStyleRatings | kCatStyleTallHeads | kCatStyleIcons |
                                           kCatStyleMultiSelect | kCatStyleLabels | kCatStyleKeywords;
constexpr UINT IDS_SELECT_TITLE = 989;
constexpr UINT IDS_SELECT_ADD = 990;
constexpr UINT IDS_SELECT_REMOVE = 991;
constexpr UINT IDS_SELECT_UP = 992;
constexpr UINT IDS_SELECT_DOWN = 993;
constexpr UINT IDS_SELECT_ALL = 994;
constexpr UINT IDS_SELECT_PREVIEW = 997;
constexpr UINT IDS_SELECT_BROWSE_LABEL = 22148;
constexpr UINT IDS_SELECT_CHOSEN_LABEL = 22149;
constexpr int kThumbnailWidth = 80;
constexpr int kSpacing = 5;
constexpr int kPathRole = Qt::UserRole;
// Turns true once a row's picture has been tried, whether or not it could be read, so
// LoadNextThumbnail takes each row once.
constexpr int kThumbnailRole = Qt::UserRole + 1;

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Gives the last part of a path: /a/b becomes b. A path that ends in a slash, such as the root,
// has nothing behind it and is shown whole.
QString Name(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
    return QString::fromStdU16String(orquil::text::NameForDisplay(name));
}

void SetUpThumbnailList(QListWidget* list)
{
    // A fixed thumbnail look: no captions below the pictures, whatever the file list shows.
    list->setViewMode(QListView::IconMode);
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setIconSize(QSize(kThumbnailWidth, kThumbnailWidth));
    // A cell is 80 + 2 * 5 = 90 pixels each way. DropPlaceAt derives its search distance from this
    // grid size.
    list->setGridSize(QSize(kThumbnailWidth + 2 * kSpacing, kThumbnailWidth + 2 * kSpacing));
    list->setSpacing(kSpacing);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

// Reads folder contents from the file system but lets the data manager's entry decide what each
// path is, so a path without an entry is left out.
class EntrySource final : public ISelectItemsSource {
public:
    explicit EntrySource(IEntryDataManager* data) : m_data(data) {}

    std::vector<SelectItem> ListFolder(const std::u16string& folder) override
    {
        std::vector<SelectItem> folders;
        std::vector<SelectItem> files;
        std::error_code error;
        std::filesystem::directory_iterator it(std::filesystem::path(orquil::text::Utf16ToUtf8(folder)), error);
        // The error code overloads keep a missing or unreadable folder from throwing. The loop
        // ends at the first error and what was read until then is returned, which is nothing when
        // the folder could not be opened.
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            const std::u16string path = orquil::text::Utf8ToUtf16Lossless(it->path().string());
            const std::string name = it->path().filename().string();
            if (!name.empty() && name.front() == '.')
                continue;
            if (std::optional<SelectItem> item = ItemOf(path))
                (item->folder ? folders : files).push_back(std::move(*item));
        }
        // The listed paths share one parent folder, so comparing whole paths orders them by name,
        // without regard to case. Folders and files are sorted apart and then joined, folders
        // first.
        const auto byName = [](const SelectItem& a, const SelectItem& b) {
            return orquil::text::CompareNoCase(a.path, b.path) < 0;
        };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        folders.insert(folders.end(), files.begin(), files.end());
        return folders;
    }

    std::optional<SelectItem> ItemOf(const std::u16string& path) override
    {
        if (!m_data || path.empty())
            return std::nullopt;
        DirEntryRefCountPtr entry = m_data->GetDirEntryFromPathString(path, {});
        if (entry.IsNull())
            return std::nullopt;
        SelectItem item;
        item.path = entry->GetPath();
        item.root = entry->IsRootPath();
        // The folder test shuts out the file test, and only a file can be an image, so folder and
        // image are never both true. The drop checks rely on this: testing image alone also
        // refuses folders.
        item.folder = entry->IsFolder(0, true);
        item.file = !item.folder && entry->IsFile(true);
        item.image = item.file && entry->IsImage();
        item.readOnly = entry->IsReadOnly();
        item.archive = entry->IsArchive(true);
        item.media = entry->IsVideoOrAudio();
        item.encodable = entry->HasEncoderPlugIn();
        return item;
    }

    QImage Thumbnail(const SelectItem& item, QSize box) override
    {
        if (!item.image)
            return {};
        QImageReader reader(QString::fromStdString(orquil::text::Utf16ToUtf8(item.path)));
        reader.setAutoTransform(true);
        // The size is asked before decoding, so the picture can be read small at once: 4000 x 3000
        // in an 80 x 80 box is read as 80 x 60. Smaller pictures are enlarged the same way. If the
        // size is not known, the picture comes back unscaled.
        const QSize size = reader.size();
        if (size.isValid())
            reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
        return reader.read();
    }

private:
    IEntryDataManager* m_data;
};

/// The paths the catalogue holds for a request, asked on this thread: the picker lists them at
/// once, with no frame's browse behind it.
std::vector<std::u16string> RunCatalogueRequest(CDataManager& data, const orquil::browse::CBrowseParam& param)
{
    using namespace orquil::browse;
    IBrowseCatalog* catalog = data.GetBrowseCatalog();
    std::vector<AssetHit> hits;
    if (!catalog)
        return {};
    // The first branch that fits decides what is asked: the first category, then the tagged
    // images, then a query by criteria. A parameter that fits none of them leaves the hits empty
    // and so gives an empty list.
    if (param.subKind == orquil::scope::kSelectorCategory && !param.categories.empty()) {
        if (catalog->GetCategoryAssets(param.categories.front().GetID(), 0, hits) != kCatalogSuccess)
            hits.clear();
    } else if (param.subKind == orquil::scope::kSelectorTagged) {
        if (catalog->GetTaggedAssets(0, hits) != kCatalogSuccess)
            hits.clear();
    } else if (param.HasQueryCriterion()) {
        // The answer may come on the catalogue's thread; a late one finds its state still there.
        struct Answer {
            std::mutex lock;
            std::condition_variable ready;
            std::vector<AssetHit> hits;
            bool done = false;
        };
        auto answer = std::make_shared<Answer>();
        const int started = catalog->StartAssetQuery(
            MakeAssetQuery(param), [answer](int code, std::vector<AssetHit>& chunk, bool last, int) {
                // Chunks gather under the lock until the last one. A chunk with a failure code
                // adds no hits, but if it is marked last it still ends the wait, so a failed query
                // need not run into the timeout.
                std::lock_guard guard(answer->lock);
                if (code == kCatalogSuccess)
                    answer->hits.insert(answer->hits.end(), chunk.begin(), chunk.end());
                if (last) {
                    answer->done = true;
                    answer->ready.notify_all();
                }
                return false;
            });
        if (started != kCatalogSuccess)
            return {};
        // The lock is taken only after the query has started, so an answer delivered inside
        // StartAssetQuery can take it too; the predicate then finds done already set and there is
        // no wait. After 60 seconds without the last chunk the result is empty, even if some hits
        // have arrived.
        std::unique_lock guard(answer->lock);
        if (!answer->ready.wait_for(guard, std::chrono::seconds(60), [&] { return answer->done; }))
            return {};
        hits = std::move(answer->hits);
    }
    std::vector<std::u16string> paths;
    for (const AssetHit& hit : hits)
        paths.push_back(hit.path);
    return paths;
}

} // namespace

// The source keeps the pointer without owning it, so the data manager must outlive the source.
// With null each item lookup fails and folders list as empty.
std::unique_ptr<ISelectItemsSource> MakeEntrySelectItemsSource(IEntryDataManager* dataManager)
{
    return std::make_unique<EntrySource>(dataManager);
}

/// The picker as the category tree's browse host: the frame's options, data manager, caches and
/// metadata fields; a selection comes back to the picker, and every frame operation does nothing.
class CSelectItemsDialog::PickerBrowser final : public IBrowser {
public:
    explicit PickerBrowser(IBrowser& frame) : m_frame(frame) {}

    void SetNotificationHandlers(CDBNotificationHandlers*) override {}
    CDBNotificationHandlers* GetNotificationHandlers() override { return nullptr; }
    void InvokeHistory(CHistoryRecord*) override {}
    void BrowseFolders(const CDirRefTable&, int, int) override {}
    void BrowseCategories(const Table<CCategory>&, const Table<CKeyword>&, int, const CCriteriaTable&, int,
                          const CCriteriaTable&, const CCriteriaTable&) override
    {
    }
    void BrowseCalendarDates(const Table<CCalendarDateRange>&) override {}
    void OnDirEntriesUpdated(const CDirRefTable&) override {}
    void OnDirEntrySwapped(DirEntryRefCountPtr, DirEntryRefCountPtr) override {}
    void OnDirEntriesAdded(DirEntryRefCountPtr, const CDirRefTable&, std::uint32_t) override {}
    void OnDirEntriesDeleted(const CDirRefTable&) override {}
    void OnDirEntriesReplaced(const CDirRefTable&, std::int32_t*) override {}
    void OnDirEntriesChanged(const CDirRefTable&) override {}
    void NotifyScopeChanging(UpdateType*) override {}
    int EndSearch() override { return 0; }
    void NotifyUpdate39() override {}
    void NotifyCategoryTreeReload() override {}
    void NotifyOptionsUpdated(DWORD, BOOL) override {}
    void SelectEntries(const CDirRefTable&) override {}
    void ComputeSelectionProperties(const CDirRefTable&, int, int) override {}
    CSelectionProperties* GetSelectionProperties(int) override { return nullptr; }
    bool CanUseUserSortOrder() override { return false; }
    void WatchCutClipboard(const std::u16string&) override {}
    void OnPasteCompleted(int, int) override {}
    void UpdateThumbnailLayout() override {}
    void SortScope(int) override {}
    // No images are the tree's targets: it assigns nothing here.
    void GetEntries(int, CDirRefTable&, int) override {}
    void GetSelectedCount(int, int& count, int) override { count = 0; }
    // Clears the caller's entry as well as returning an empty one, so nothing it held before can
    // pass for a focused image.
    DirEntryRefCountPtr GetFocusedEntry(DirEntryRefCountPtr& entry, int) override
    {
        entry = DirEntryRefCountPtr();
        return entry;
    }
    void IsCalendarScope(int& calendar) override { calendar = 0; }
    void ShowOptionsPage() override {}
    void RescanEntries(CDirRefTable, int) override {}
    void ScanScope() override {}
    void OpenViewer(CDirRefTable, int, int, int, int, int, int) override {}
    void Refresh() override {}
    void ResetScopeView() override {}
    int PostOptimizeCommand() override { return 0; }
    int OnComparatorClosed() override { return 0; }
    HWND GetFrameWindow() override { return m_frame.GetFrameWindow(); }
    COptions* GetOptions() override { return m_frame.GetOptions(); }
    CDataManager* GetDataManager() override { return m_frame.GetDataManager(); }
    CCmdExtInfoList* GetCmdExtInfoList() override { return nullptr; }
    CBrowserViewerTreo* GetWindowFamily() override { return nullptr; }
    STable<PhotoEditor>* GetPhotoEditors() override { return nullptr; }
    orquil::browse::CBrowseAndScanManager* GetBrowseAndScanManager() override { return nullptr; }
    CThumbnailCache* GetThumbnailCache() override { return m_frame.GetThumbnailCache(); }
    CMetadataNodeCache* GetMetadataNodeCache() override { return m_frame.GetMetadataNodeCache(); }
    CAutoCategoryManager* GetMetadataFieldModel() override { return m_frame.GetMetadataFieldModel(); }
    void SaveKeyboardShortcuts() override {}

private:
    // Not owned. The frame must outlive this host, and the host must outlive the category tree
    // control that is given a pointer to it.
    IBrowser& m_frame;
};

/// The chosen list: drops from the browse list, from other windows and other programs go in at
/// the place under the cursor; its own selection moves there.
class CSelectItemsDialog::ChosenListWidget : public QListWidget {
public:
    ChosenListWidget(CSelectItemsDialog* dialog) : QListWidget(dialog), m_dialog(dialog)
    {
        setDragDropMode(QAbstractItemView::DragDrop);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
    }

protected:
    // Only local file URLs count and others are skipped, so a drag with one file and one web
    // address yields one path. encodeName gives the file system's own bytes, which are then
    // converted the same way as in ListFolder, so both spell a path alike.
    std::vector<std::u16string> Paths(const QMimeData* data) const
    {
        std::vector<std::u16string> paths;
        if (!data)
            return paths;
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                paths.push_back(orquil::text::Utf8ToUtf16Lossless(QFile::encodeName(url.toLocalFile()).toStdString()));
        }
        return paths;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Every drag is let in here because Qt sends move events only after an accepted enter
        // event. The real decision is made in dragMoveEvent.
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        const bool fromLists = event->source() == this || event->source() == m_dialog->BrowseList();
        bool accepted = fromLists;
        if (!fromLists) {
            // A drag from outside is taken only if each path is an image, the same test DropPaths
            // makes at the drop. all_of is true for an empty list, hence the separate check that
            // there are paths.
            const std::vector<std::u16string> paths = Paths(event->mimeData());
            accepted = !paths.empty() && std::all_of(paths.begin(), paths.end(), [this](const std::u16string& path) {
                const std::optional<SelectItem> item = m_dialog->m_source.ItemOf(path);
                return item && item->image;
            });
        }
        if (accepted) {
            event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }
    void dropEvent(QDropEvent* event) override
    {
        // The place is a row number counted before anything moves. MoveSelectionTo corrects it for
        // the rows it takes out.
        const int place = m_dialog->DropPlaceAt(event->position().toPoint());
        if (event->source() == this) {
            m_dialog->MoveSelectionTo(place);
        } else if (event->source() == m_dialog->BrowseList()) {
            m_dialog->AddToChosen(m_dialog->SelectedItems(m_dialog->BrowseList()), place);
        } else if (!m_dialog->DropPaths(Paths(event->mimeData()), place)) {
            event->ignore();
            return;
        }
        // The rows were placed here; the list's own move must not remove them again.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

private:
    CSelectItemsDialog* m_dialog;
};

CSelectItemsDialog::CSelectItemsDialog(const CXSelectRequest* request, ISelectItemsSource& source, QWidget* parent,
                                       IBrowser* frame)
    : QDialog(parent), m_request(request), m_source(source), m_frame(frame)
{
    setWindowTitle(Text(IDS_SELECT_TITLE));
    // Both lists and m_tabs must exist before the folder tree is made, because its selection
    // handler asks for the current tab and fills the browse list. Such an early call also reaches
    // UpdateButtons, which then finds no buttons registered and does nothing.
    m_browse = new QListWidget(this);
    m_browse->setObjectName(QStringLiteral("3105"));
    SetUpThumbnailList(m_browse);
    m_browse->setDragDropMode(QAbstractItemView::DragOnly);
    m_chosen = new ChosenListWidget(this);
    m_chosen->setObjectName(QStringLiteral("3107"));
    SetUpThumbnailList(m_chosen);
    m_chosen->setDragDropMode(QAbstractItemView::DragDrop);

    auto* tabs = new QTabWidget(this);
    m_tabs = tabs;
    tabs->setObjectName(QStringLiteral("3103"));
    // Room for the names of a few levels of folders.
    tabs->setMinimumWidth(260);
    // The program's folder tree over the frame's data manager, listing on its own workers.
    m_folderTree = MakeDialogFolderTree(frame);
    if (m_folderTree) {
        // The observer is registered by bare pointer, so RemoveObserver must run before the folder
        // tree is deleted, in the destructor as in the failure branch below.
        frame->AddObserver(m_folderTree.get());
        m_treeCtrl = std::make_unique<CFolderPickerTreeCtrl>(frame, m_folderTree.get(), [this](HTREEITEM item) {
            const DirEntryRefCountPtr entry = item ? m_treeCtrl->GetItemEntry(item) : DirEntryRefCountPtr();
            const std::u16string path = entry.IsNull() ? std::u16string() : entry->GetPath(true);
            // The start folder's selection can land after the user went to the category tab; the
            // list then keeps what the category tree chose.
            if (!path.empty() && m_tabs->currentWidget() == m_treeCtrl.get())
                BrowseFolder(path);
        });
        if (m_treeCtrl->CreateFolderTree(TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASBUTTONS,
                                         RECT{0, 0, 240, 400}, tabs, 4101)) {
            m_treeCtrl->setObjectName(QStringLiteral("4101"));
            tabs->addTab(m_treeCtrl.get(), Text(IDS_SELECT_FOLDER_TAB));
            m_treeCtrl->OnFirstShow(FALSE);
        } else {
            // The control was given the folder tree, so it goes first, then the registration, then
            // the tree. Afterwards m_folderTree and m_treeCtrl are either both set or both empty,
            // which lets SelectFolder test the tree alone.
            m_treeCtrl.reset();
            frame->RemoveObserver(m_folderTree.get());
            m_folderTree.reset();
        }
    }
    if (m_treeCtrl)
        CreateCategoryTab();

    // Makes a button known by its command number: the number is its object name, its key in
    // m_buttons for CommandButton and UpdateButtons, and what a click hands to RunCommand.
    const auto button = [this](int command, UINT text) {
        auto* b = new QPushButton(Text(text), this);
        b->setObjectName(QString::number(command));
        m_buttons.emplace_back(command, b);
        connect(b, &QPushButton::clicked, this, [this, command] { RunCommand(command); });
        return b;
    };
    auto* layout = new QGridLayout(this);
    layout->addWidget(tabs, 0, 0, 4, 1);
    layout->addWidget(new QLabel(Text(IDS_SELECT_BROWSE_LABEL), this), 0, 1);
    layout->addWidget(m_browse, 1, 1);
    auto* browseButtons = new QHBoxLayout;
    browseButtons->addWidget(button(kAdd, IDS_SELECT_ADD));
    browseButtons->addWidget(button(kSelectAllBrowse, IDS_SELECT_ALL));
    browseButtons->addWidget(button(kPreviewBrowse, IDS_SELECT_PREVIEW));
    browseButtons->addStretch();
    layout->addLayout(browseButtons, 2, 1);
    layout->addWidget(new QLabel(Text(IDS_SELECT_CHOSEN_LABEL), this), 0, 2);
    layout->addWidget(m_chosen, 1, 2);
    auto* chosenButtons = new QHBoxLayout;
    chosenButtons->addWidget(button(kUp, IDS_SELECT_UP));
    chosenButtons->addWidget(button(kDown, IDS_SELECT_DOWN));
    chosenButtons->addWidget(button(kRemove, IDS_SELECT_REMOVE));
    chosenButtons->addWidget(button(kSelectAllChosen, IDS_SELECT_ALL));
    chosenButtons->addWidget(button(kPreviewChosen, IDS_SELECT_PREVIEW));
    chosenButtons->addStretch();
    layout->addLayout(chosenButtons, 2, 2);
    auto* okCancel = new QHBoxLayout;
    auto* ok = new QPushButton(QDialog::tr("OK"), this);
    auto* cancel = new QPushButton(QDialog::tr("Cancel"), this);
    ok->setDefault(true);
    okCancel->addStretch();
    okCancel->addWidget(ok);
    okCancel->addWidget(cancel);
    layout->addLayout(okCancel, 3, 1, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_browse, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_chosen, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_browse, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // A folder opens in the list; an image does nothing.
        const int row = m_browse->row(item);
        // Opening a folder here fills the list directly and leaves the folder tree's selection
        // where it was.
        if (row >= 0 && static_cast<std::size_t>(row) < m_browseItems.size() && m_browseItems[row].folder)
            BrowseFolder(m_browseItems[row].path);
    });
    resize(900, 560);
    UpdateButtons();
}

CSelectItemsDialog::~CSelectItemsDialog()
{
    // The tree leaves its host's and the keyword cache's observers while both are there.
    m_categoryCtrl.reset();
    // The host goes after the category control that points to it, and the folder tree after its
    // own control. Both controls also sit in the tab widget as Qt children; deleting them here
    // takes them out of their parent, so the later widget teardown does not delete them a second
    // time.
    m_pickerBrowser.reset();
    if (m_frame && m_folderTree)
        m_frame->RemoveObserver(m_folderTree.get());
    m_treeCtrl.reset();
    m_folderTree.reset();
}

void CSelectItemsDialog::CreateCategoryTab()
{
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    if (!data)
        return;
    CCategoryTree* categories = GetCategoryTreeHolder().GetTree(data, true);
    CKeywordTree* keywords = GetKeywordTreeFactory().GetTree(data, true);
    // Until the control takes them over, both trees belong to this function. Without categories no
    // control is made, so the keyword tree is deleted here; it may be null, which delete allows.
    if (!categories) {
        delete keywords;
        return;
    }
    m_pickerBrowser = std::make_unique<PickerBrowser>(*m_frame);
    // The control owns both trees from here.
    m_categoryCtrl = std::make_unique<CCategoryTreeCtrl>(m_pickerBrowser.get(), categories, keywords, nullptr, 0,
                                                         kPickerCategoryTreeStyle);
    if (!m_categoryCtrl->CreateCategoryTree(RECT{0, 0, 240, 400}, m_tabs, 4102) || !m_categoryCtrl->Populate()) {
        // Resetting the control frees both trees with it, and its host follows, in the same order
        // as in the destructor. The dialog then goes on with the folder tab alone.
        m_categoryCtrl.reset();
        m_pickerBrowser.reset();
        return;
    }
    m_categoryCtrl->setObjectName(QStringLiteral("4102"));
    // Attached after Populate, so a scope reported while the tree is still filling does not
    // replace the contents of the browse list.
    m_categoryCtrl->SetScopeHandler([this](CategoryTreeScope scope) { BrowseCategories(scope); });
    m_tabs->addTab(m_categoryCtrl.get(), Text(IDS_SELECT_CATEGORY_TAB));
}

// Turns the rows selected in the category tree into one catalogue request and lists the paths that
// have an entry. Without a data manager, or when the selection gives no request to start, the
// browse list is emptied rather than left showing the previous scope.
void CSelectItemsDialog::BrowseCategories(const CategoryTreeScope& scope)
{
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    std::vector<SelectItem> items;
    if (data) {
        orquil::scope::ScopeSelection selection;
        selection.mode = orquil::scope::kModeOrganize;
        selection.organizeFlags = scope.flags;
        selection.categories = scope.categories;
        selection.keywords = scope.keywords;
        selection.ratings = scope.ratings;
        selection.labels = scope.labelNames;
        for (const CMetadataValueNode& node : scope.metadataValues)
            selection.metadataValues.push_back({node.fieldTag, node.fieldName, node.text});
        // Only the tree's own options: the frame's file-list filter is no part of the picker.
        orquil::scope::RequestOptions options;
        // The three values are copied while the guard holds the options, and the guard is released
        // before the request is built and run. Without options, or when the lock yields nothing,
        // the defaults of RequestOptions stay in force.
        if (COptions* frameOptions = m_frame->GetOptions()) {
            auto group = frameOptions->GetCategoryTreeOptions();
            auto guard = group.GetGuard();
            if (const CCategoryTreeOptions* values = guard.Lock()) {
                options.includeSubCategories = values->CategoryTreeIncludeSubCategories != 0;
                options.categoryMatchAll = values->CategoryTreeMatchAll != 0;
                options.keywordMatchAll = values->KeywordTreeMatchAll != 0;
            }
        }
        const orquil::scope::CatalogueRequest request = orquil::scope::BuildCatalogueRequest(
            selection, options, CViewFilter::MakeRequestServices(data, m_frame->GetOptions(), scope.metadataValues));
        if (request.outcome == orquil::scope::RequestOutcome::Start) {
            for (const std::u16string& path : RunCatalogueRequest(*data, request.param))
                if (std::optional<SelectItem> item = m_source.ItemOf(path))
                    items.push_back(std::move(*item));
        }
    }
    ShowBrowseItems(std::move(items));
}

// With a folder tree and an entry this only moves the tree's selection, and the handler set in the
// constructor fills the list. Without either it lists the folder directly, so the picker still
// works when no tree could be made. An empty folder name ends in an empty list.
void CSelectItemsDialog::SelectFolder(const std::u16string& folder)
{
    CDataManager* data = m_frame ? m_frame->GetDataManager() : nullptr;
    const DirEntryRefCountPtr entry =
        m_folderTree && data && !folder.empty() ? data->GetDirEntryFromPathString(folder, {}) : DirEntryRefCountPtr();
    if (entry.IsNull()) {
        BrowseFolder(folder);
        return;
    }
    CDirRefTable folders;
    folders.Add(entry);
    m_folderTree->SelectFolders(folders, 0, 1, 1);
}

// Makes the widget side of a row only. The caller must already have put the item into the matching
// vector at the same row.
void CSelectItemsDialog::AddRow(QListWidget* list, const SelectItem& item, int row)
{
    auto* widgetItem = new QListWidgetItem;
    // Every cell the same size, before its picture is read.
    widgetItem->setSizeHint(QSize(kThumbnailWidth + kSpacing, kThumbnailWidth + kSpacing));
    widgetItem->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    widgetItem->setToolTip(Name(item.path));
    if (item.folder) {
        widgetItem->setText(Name(item.path));
        widgetItem->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    }
    widgetItem->setData(kPathRole, QString::fromStdU16String(item.path));
    widgetItem->setData(kThumbnailRole, false);
    list->insertItem(row, widgetItem);
    // One pending timer serves any number of new rows: adding 500 items queues a single call,
    // which then queues its own successors. Because the dialog is the timer's context object, a
    // pending call is dropped when the dialog is destroyed.
    if (!m_thumbnailsQueued) {
        m_thumbnailsQueued = true;
        QTimer::singleShot(0, this, [this] { LoadNextThumbnail(); });
    }
}

void CSelectItemsDialog::LoadNextThumbnail()
{
    // Each turn searches from the top for the first untried row, the chosen list before the browse
    // list, and queues another turn only if it found one. With the flag cleared here, a turn that
    // finds nothing leaves it false, and the next AddRow starts a new run.
    m_thumbnailsQueued = false;
    // One picture a turn keeps the window answering while a large folder fills in.
    for (QListWidget* list : {m_chosen, m_browse}) {
        std::vector<SelectItem>& items = list == m_chosen ? m_chosenItems : m_browseItems;
        for (int row = 0; row < list->count() && static_cast<std::size_t>(row) < items.size(); ++row) {
            QListWidgetItem* item = list->item(row);
            if (item->data(kThumbnailRole).toBool() || items[row].folder)
                continue;
            // Marked before the read, so a file that gives no picture is not tried again on each
            // turn. It shows its name instead.
            item->setData(kThumbnailRole, true);
            const QImage image = m_source.Thumbnail(items[row], QSize(kThumbnailWidth, kThumbnailWidth));
            if (!image.isNull())
                item->setIcon(QIcon(QPixmap::fromImage(image)));
            else
                item->setText(Name(items[row].path));
            m_thumbnailsQueued = true;
            QTimer::singleShot(0, this, [this] { LoadNextThumbnail(); });
            return;
        }
    }
}

void CSelectItemsDialog::BrowseFolder(const std::u16string& folder)
{
    // The path may be a reference into m_browseItems, as when a folder is opened from the list.
    // The listing must therefore be finished before ShowBrowseItems clears that vector.
    ShowBrowseItems(m_source.ListFolder(folder));
}

void CSelectItemsDialog::ShowBrowseItems(std::vector<SelectItem> items)
{
    m_browse->clear();
    m_browseItems.clear();
    for (SelectItem& item : items) {
        if (!BrowseListKeeps(m_request, item))
            continue;
        // The item is moved away here, so AddRow has to read it from the vector and not from the
        // loop variable. Items that were refused get no row, so row numbers count kept items only.
        m_browseItems.push_back(std::move(item));
        AddRow(m_browse, m_browseItems.back(), m_browse->count());
    }
    UpdateButtons();
}

void CSelectItemsDialog::AddToChosen(const std::vector<SelectItem>& items, int place)
{
    // A negative or too large place means the end. Otherwise the items go in one after another
    // from that row: two items at place 1 of a list of three get rows 1 and 2, and the old row 1
    // becomes row 3. Paths are not compared, so the same image can be in the list more than once.
    int at = place < 0 || place > m_chosen->count() ? m_chosen->count() : place;
    for (const SelectItem& item : items) {
        if (!ChosenListKeeps(item))
            continue;
        // The vector grows before the list, and where rows are removed the list shrinks before the
        // vector. A selection signal may run UpdateButtons between the two steps, and in this
        // order no row lacks its item.
        m_chosenItems.insert(m_chosenItems.begin() + at, item);
        AddRow(m_chosen, item, at);
        ++at;
    }
    UpdateButtons();
}

// The paths are all checked before the first is added, so a refused drop leaves the chosen list as
// it was. A drop without paths is refused too.
bool CSelectItemsDialog::DropPaths(const std::vector<std::u16string>& paths, int place)
{
    std::vector<SelectItem> items;
    for (const std::u16string& path : paths) {
        std::optional<SelectItem> item = m_source.ItemOf(path);
        // A folder or any file that is no image refuses the whole drop.
        if (!item || !item->image)
            return false;
        items.push_back(std::move(*item));
    }
    if (items.empty())
        return false;
    AddToChosen(items, place);
    return true;
}

// Finds the row in front of which a drop goes. If the cursor is over no item, it looks half a
// cell, 45 pixels, to the right and then 45 up; if that also finds nothing, the drop goes to the
// end. Right of the found item's middle means behind it, so the right half of row 2 gives 3.
int CSelectItemsDialog::DropPlaceAt(const QPoint& point) const
{
    QModelIndex index = m_chosen->indexAt(point);
    const QSize grid = m_chosen->gridSize();
    if (!index.isValid())
        index = m_chosen->indexAt(point + QPoint(grid.width() / 2, 0));
    if (!index.isValid())
        index = m_chosen->indexAt(point - QPoint(0, grid.height() / 2));
    if (!index.isValid())
        return m_chosen->count();
    const QRect rect = m_chosen->visualRect(index);
    return index.row() + (point.x() > rect.center().x() ? 1 : 0);
}

// A list other than m_chosen is taken for the browse list. The items come in row order, whatever
// order they were selected in, and are added in that order.
std::vector<SelectItem> CSelectItemsDialog::SelectedItems(const QListWidget* list) const
{
    const std::vector<SelectItem>& items = list == m_chosen ? m_chosenItems : m_browseItems;
    std::vector<SelectItem> selected;
    for (int row = 0; row < list->count() && static_cast<std::size_t>(row) < items.size(); ++row) {
        if (list->item(row)->isSelected())
            selected.push_back(items[row]);
    }
    return selected;
}

void CSelectItemsDialog::MoveSelectionTo(int place)
{
    place = std::clamp(place, 0, m_chosen->count());
    std::vector<int> rows;
    for (int row = 0; row < m_chosen->count(); ++row) {
        if (m_chosen->item(row)->isSelected())
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    QListWidgetItem* focused = m_chosen->currentItem();
    std::vector<std::pair<SelectItem, QListWidgetItem*>> moved;
    // Rows are taken out from the bottom up, so the numbers still to be handled stay right. Each
    // one above the place lowers it by one: in A B C D E with B and D selected and place 5, the
    // place falls to 4 and then 3, and the list ends as A C E B D.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        moved.emplace_back(m_chosenItems[*it], m_chosen->takeItem(*it));
        m_chosenItems.erase(m_chosenItems.begin() + *it);
        if (*it < place)
            --place;
    }
    // The items were collected last row first, so their order is turned back here. They go in side
    // by side, even if they were apart before.
    std::reverse(moved.begin(), moved.end());
    int at = place;
    for (auto& [item, widgetItem] : moved) {
        m_chosenItems.insert(m_chosenItems.begin() + at, item);
        // takeItem gave the widget items up, and the list owns them again from here. Reusing them
        // keeps the pictures already loaded; the selection was lost when they were taken out and
        // is set anew.
        m_chosen->insertItem(at, widgetItem);
        widgetItem->setSelected(true);
        ++at;
    }
    if (focused) {
        // Taking rows out can make another item current, so the earlier one is put back. NoUpdate
        // keeps that from disturbing the selection just restored.
        m_chosen->setCurrentItem(focused, QItemSelectionModel::NoUpdate);
        m_chosen->scrollToItem(focused);
    }
    UpdateButtons();
}

bool CSelectItemsDialog::IsCommandEnabled(int command) const
{
    // The rows come out in ascending order, so front() is the topmost selected row and back() the
    // lowest.
    const auto selectedRows = [](const QListWidget* list) {
        std::vector<int> rows;
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->isSelected())
                rows.push_back(row);
        }
        return rows;
    };
    switch (command) {
    case kAdd: {
        const std::vector<SelectItem> items = SelectedItems(m_browse);
        return std::any_of(items.begin(), items.end(), ChosenListKeeps);
    }
    case kRemove:
        return !selectedRows(m_chosen).empty();
    case kDown: {
        const std::vector<int> rows = selectedRows(m_chosen);
        // A selection that includes the last row cannot go down: with rows 1 and 4 of five the
        // command is off, although row 1 has room. Row 0 bars moving up in the same way.
        return !rows.empty() && rows.back() != m_chosen->count() - 1;
    }
    case kUp: {
        const std::vector<int> rows = selectedRows(m_chosen);
        return !rows.empty() && rows.front() != 0;
    }
    case kSelectAllBrowse:
    case kSelectAllChosen:
        return true;
    case kPreviewBrowse: {
        // The previews go by the current row, not by the selection, so with several rows selected
        // one picture is shown.
        const int row = m_browse->currentRow();
        return row >= 0 && static_cast<std::size_t>(row) < m_browseItems.size() && ChosenListKeeps(m_browseItems[row]);
    }
    case kPreviewChosen:
        return m_chosen->currentRow() >= 0;
    default:
        return false;
    }
}

bool CSelectItemsDialog::RunCommand(int command)
{
    // The steps below depend on this check: moving up or down reads front() or back() of rows that
    // must not be empty, and the previews index with a current row that must exist. A new command
    // needs its condition in IsCommandEnabled as well.
    if (!IsCommandEnabled(command))
        return false;
    const auto selectedRows = [this] {
        std::vector<int> rows;
        for (int row = 0; row < m_chosen->count(); ++row) {
            if (m_chosen->item(row)->isSelected())
                rows.push_back(row);
        }
        return rows;
    };
    switch (command) {
    case kAdd:
        AddToChosen(SelectedItems(m_browse));
        break;
    case kRemove: {
        const std::vector<int> rows = selectedRows();
        // From the bottom up, so a removal does not shift the rows still to come. takeItem hands
        // the widget item over to the caller, so it has to be deleted here.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            delete m_chosen->takeItem(*it);
            m_chosenItems.erase(m_chosenItems.begin() + *it);
        }
        // With no current row the preview of the chosen list is switched off until a row becomes
        // current again.
        m_chosen->setCurrentRow(-1);
        break;
    }
    case kDown: {
        // Before the place two after the last selected item.
        const std::vector<int> rows = selectedRows();
        // The place still counts the selected rows, which MoveSelectionTo subtracts: row 1 gives
        // place 3, which becomes 2, one row lower. Rows 1 and 3 of six give place 5, which becomes
        // 3, and the two close up in rows 3 and 4.
        MoveSelectionTo(std::min(rows.back() + 2, m_chosen->count()));
        break;
    }
    case kUp: {
        const std::vector<int> rows = selectedRows();
        // No selected row lies above this place, so it needs no correction: row 3 goes to 2, and
        // rows 2 and 4 close up in rows 1 and 2.
        MoveSelectionTo(rows.front() <= 1 ? 0 : rows.front() - 1);
        break;
    }
    case kSelectAllBrowse:
        m_browse->selectAll();
        break;
    case kSelectAllChosen:
        m_chosen->selectAll();
        break;
    case kPreviewBrowse:
        Preview(m_browseItems[static_cast<std::size_t>(m_browse->currentRow())]);
        break;
    case kPreviewChosen:
        Preview(m_chosenItems[static_cast<std::size_t>(m_chosen->currentRow())]);
        break;
    default:
        return false;
    }
    UpdateButtons();
    return true;
}

// Gives null for a command that has no button.
QPushButton* CSelectItemsDialog::CommandButton(int command) const
{
    for (const auto& [id, button] : m_buttons) {
        if (id == command)
            return button;
    }
    return nullptr;
}

void CSelectItemsDialog::UpdateButtons()
{
    for (const auto& [id, button] : m_buttons)
        button->setEnabled(IsCommandEnabled(id));
}

namespace {

/// The whole window's picture: a key pressed and released, a double click or a right click ends it.
class PreviewWindow : public QDialog {
public:
    PreviewWindow(QWidget* parent, const QImage& image) : QDialog(parent)
    {
        setStyleSheet(QStringLiteral("background: black;"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_label = new QLabel(this);
        m_label->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_label);
        // Set before setGeometry, so that a resize event finds the picture to scale.
        m_image = image;
        setGeometry(parent->geometry());
    }

protected:
    // Scales from the kept image each time and not from the pixmap on show, so repeated resizing
    // loses no detail.
    void resizeEvent(QResizeEvent*) override
    {
        if (!m_image.isNull())
            m_label->setPixmap(QPixmap::fromImage(m_image.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // The event is not passed on to QDialog, so Escape does not close the window at the press;
        // the release that follows does.
        m_pressed = true;
        event->accept();
    }
    // A key held down can send releases marked as auto-repeat. Those are passed over, and the
    // window ends when the key is really let go.
    void keyReleaseEvent(QKeyEvent* event) override
    {
        // A release whose press came before the preview does not end it.
        if (m_pressed && !event->isAutoRepeat())
            accept();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::RightButton)
            accept();
    }

private:
    QLabel* m_label = nullptr;
    QImage m_image;
    bool m_pressed = false;
};

} // namespace

void CSelectItemsDialog::Preview(const SelectItem& item)
{
    // The picture is fitted to this dialog's size, because the preview window takes over the
    // dialog's geometry. An item that yields no picture opens a plain black window.
    const QSize screen = size();
    const QImage image = m_source.Thumbnail(item, screen);
    PreviewWindow window(this, image);
    // Points to a local object, so it is set only while exec runs. In that time EndPreview and
    // done reach the window through it.
    m_preview = &window;
    window.exec();
    m_preview = nullptr;
}

void CSelectItemsDialog::EndPreview()
{
    if (m_preview)
        m_preview->accept();
}

void CSelectItemsDialog::done(int result)
{
    // A close during a preview ends the preview only.
    if (m_preview) {
        m_preview->accept();
        return;
    }
    QDialog::done(result);
}

std::vector<std::u16string> CSelectItemsDialog::GetSelectedPaths() const
{
    // The chosen items outlive the window.
    std::vector<std::u16string> paths;
    for (const SelectItem& item : m_chosenItems)
        paths.push_back(item.path);
    return paths;
}

// ---- The request's variant ----

CCXSelectItemsDialog::CCXSelectItemsDialog(CXSelectRequest& request, ISelectItemsSource& source, QWidget* parent,
                                           const std::u16string& startFolder, IBrowser* frame)
    : CSelectItemsDialog(&request, source, parent, frame), m_cxRequest(request)
{
    if (request.caption)
        setWindowTitle(QString::fromStdU16String(orquil::text::Utf8ToUtf16Lossless(request.caption)));
    std::u16string start = startFolder;
    std::error_code error;
    // With the error code a failing check does not throw and counts as no folder. The start then
    // falls back to the Pictures folder, or to the home folder when there is none.
    if (start.empty() || !std::filesystem::is_directory(orquil::text::Utf16ToUtf8(start), error)) {
        const std::filesystem::path pictures = orquil::SpecialFolderPath(orquil::SpecialFolder::Pictures);
        start = orquil::text::Utf8ToUtf16Lossless((pictures.empty() ? QDir::homePath().toStdString() : pictures.string()));
    }
    // Selecting the folder in the tree browses it.
    SelectFolder(start);
    // The preselection: paths with an entry that are images.
    std::vector<SelectItem> preselected;
    // Paths that do not lead to an image are dropped without a message, and the others keep their
    // order in the chosen list.
    for (const std::u16string& path : ReadPreselection(request.preselection)) {
        if (std::optional<SelectItem> item = source.ItemOf(path); item && item->image)
            preselected.push_back(std::move(*item));
    }
    AddToChosen(preselected);
}

// With pathCheck it is all or nothing: the first path that cannot be converted ends the call and
// leaves the request's result as it was. Without it such a path goes in as UTF-8, so the list
// keeps its full length and the order of the chosen list.
void CCXSelectItemsDialog::FillResult(bool pathCheck)
{
    std::vector<std::string> bytes;
    for (const std::u16string& path : GetSelectedPaths()) {
        std::optional<std::string> converted = ToBoundaryPath(path);
        if (!converted && pathCheck) {
            // OK without a result list: the caller takes an empty result as no selection.
            if (showPathError)
                showPathError(parentWidget(), path);
            return;
        }
        bytes.push_back(converted ? std::move(*converted) : orquil::text::Utf16ToUtf8(path));
    }
    m_cxRequest.result = MakeResultList(bytes);
}

// Cancel leaves the request's result alone. Accepted comes back even when FillResult stopped at a
// path, so the return value alone does not tell that a result list was filled in.
int CCXSelectItemsDialog::RunAndFillResult(bool pathCheck)
{
    const int result = exec();
    if (result != QDialog::Accepted)
        return result;
    FillResult(pathCheck);
    return result;
}

} // namespace orquil::fileops

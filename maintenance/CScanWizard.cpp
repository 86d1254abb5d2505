/*
 * Scans chosen folders into the catalogue through a two-page wizard. The first page edits the
 * folder list and the options in a shared ScanSettings; the second starts one folder at a time and
 * moves on when window messages report the end of the current one. The pages reach the rest of the
 * program through ScanWizardServices, a set of functions that ScanServicesOf builds from a
 * browser. The sheet can be hidden while the scan goes on, in which case RunScanWizardSheet keeps
 * an event loop running until the last folder is done.
 */
#include "maintenance/CScanWizard.h"

#include "browser/CCheckBoxFolderTreeCtrl.h"
#include "browser/CFolderTree.h"
#include "browser/FolderOperations.h"
#include "browser/IBrowser.h"
#include "filemodel/data/CDataManager.h"
#include "core/CFeatureTable.h"
#include "core/ui/DialogTemplates.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "ui/dialogs/HelpPages.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "options/COptions.h"
#include "options/FileListOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/PlugInManager.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace orquil::maintenance {

namespace {

constexpr UINT kTitleText = 1348;
constexpr UINT kFoldersTitle = 1311;
constexpr UINT kFoldersSubtitle = 1312;
constexpr UINT kProgressTitle = 1315;
constexpr UINT kProgressSubtitle = 1316;
constexpr UINT kEmptyListText = 1351;
constexpr UINT kDoneText = 1356;
constexpr UINT kNameHeader = 980;
constexpr UINT kPathHeader = 981;
constexpr UINT kSubfoldersHeader = 982;
constexpr UINT kYesText = 1346;
constexpr UINT kNoText = 1357;
constexpr UINT kScanButtonText = 234;
constexpr int kSubfolderColumn = 2;
constexpr int kFolderRole = Qt::UserRole + 1;
// Least time between two preview pictures; kTextsEveryMs does the same for the labels. Files can
// arrive far faster than it is worth repainting.
constexpr qint64 kPreviewEveryMs = 500;
constexpr qint64 kTextsEveryMs = 20;
constexpr int kDevelopPreviewFeature = 3;
constexpr std::uint32_t kScanSessionMode = 259;
constexpr const char16_t* kHelpTopic = u"4500.html";

void ShowScanHelp(QWidget* page)
{
    orquil::dialogs::ShowHelpTopic(page ? orquil::widgets::HandleFromWidget(page) : nullptr, kHelpTopic);
}

ScanWizardRunner& RunnerSlot()
{
    static ScanWizardRunner runner;
    return runner;
}

QString Text(UINT id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(id));
}

// Null when the template has no such control or it is not a button, so callers test the result.
QAbstractButton* Button(const QWidget* page, int id)
{
    return qobject_cast<QAbstractButton*>(orquil::ui::FindDialogControl(page, id));
}

void SetCheck(const QWidget* page, int id, int value)
{
    if (QAbstractButton* box = Button(page, id))
        box->setChecked(value != 0);
}

// The fallback lets a setting keep its value when its box is missing from the template.
int GetCheck(const QWidget* page, int id, int fallback)
{
    const QAbstractButton* box = Button(page, id);
    return box ? (box->isChecked() ? 1 : 0) : fallback;
}

// Starts from defaults that stand when there are no options or the guard gives no values. The
// aspect is passed in thousandths, so 0.75 becomes 750; rounding keeps a float just under the mark
// from losing one.
SIZE OptionsThumbnailBox(COptions* options)
{
    int width = 130;
    int aspect = 750;
    if (options) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        if (const CThumbnailOptions* values = guard.Lock()) {
            width = values->ThumbWidth;
            aspect = static_cast<int>(std::lround(values->ThumbAspect * 1000.0f));
        }
    }
    return ScanThumbnailBox(width, aspect);
}

} // namespace

// Joins the wizard's choices with the program's options. Without options the fields read from them
// keep the defaults of CScanParam.
orquil::browse::CScanParam BuildScanParam(const ScanSettings& settings, COptions* options)
{
    orquil::browse::CScanParam scan;
    if (options) {
        auto list = options->GetFileListOptions();
        auto guard = list.GetGuard();
        if (const CFileListOptions* values = guard.Lock()) {
            // Embedded thumbnails are taken only when they are wanted and high-quality ones are
            // not; either setting going the other way gives 0.
            scan.previewOption = values->UseEmbeddedThumbnails != 0 && values->GenerateHighQualityThumb == 0 ? 1 : 0;
            scan.dateOption = static_cast<std::int32_t>(values->DBDateMode);
        }
        auto thumbnails = options->GetThumbnailOptions();
        auto thumbGuard = thumbnails.GetGuard();
        if (const CThumbnailOptions* values = thumbGuard.Lock())
            scan.largeThumbnailSize = static_cast<std::int32_t>(values->MaxDisplayThumbSize);
    }
    // Outside the block above, so its guards are released before this function takes its own on
    // the thumbnail options.
    const SIZE box = OptionsThumbnailBox(options);
    scan.thumbnailWidth = box.cx;
    scan.thumbnailHeight = box.cy;
    scan.firstMetadataOption = settings.importExifMetadata;
    scan.thumbnails = settings.buildThumbnails;
    // The permission overrides the choice: a stored wish for develop previews has no effect while
    // they are not allowed.
    scan.developedVersionOption = settings.developPreviewsAllowed ? settings.createDevelopPreviews : 0;
    scan.secondMetadataOption = settings.importOrgInfo;
    return scan;
}

orquil::browse::CBrowseParam BuildBrowseParam(const ScanFolder& folder, const ScanSettings& settings,
                                              const DirEntryRefCountPtr& entry)
{
    orquil::browse::CBrowseParam browse;
    // With a null entry the folder list stays empty; StartFolderScanOn turns such a folder away
    // before it gets here.
    if (!entry.IsNull())
        browse.folders.Add(entry);
    browse.listingFlag = 1;
    browse.kind = orquil::browse::kBrowseListWithScan;
    browse.recursive = folder.includeSubfolders ? 1 : 0;
    browse.folderTestOption = settings.includeArchives ? 1 : 0;
    browse.filterOption = settings.imagesOnly ? 1 : 0;
    browse.imageOption = settings.imagesOnly ? 1 : 0;
    browse.foldersOnly = 0;
    return browse;
}

// ---- The folders page ----

CScanPage2::CScanPage2(ScanSettings& settings, ScanWizardServices& services)
    : m_settings(settings), m_services(services)
{
    SetContent(orquil::ui::LoadDialogTemplate(nullptr, IDD_SCAN_FOLDERS, nullptr));
    m_list = qobject_cast<QTreeWidget*>(orquil::ui::FindDialogControl(this, IDC_SCAN_FOLDER_LIST));
    if (m_list) {
        m_list->setColumnCount(3);
        m_list->setHeaderLabels({Text(kNameHeader), Text(kPathHeader), Text(kSubfoldersHeader)});
        m_list->setRootIsDecorated(false);
        m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Name and sub-folder columns of 100 pixels; the path takes the rest.
        m_list->header()->setStretchLastSection(false);
        m_list->header()->resizeSection(0, 100);
        m_list->header()->resizeSection(2, 100);
        m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
        // Lets eventFilter see the Space key before the list handles it.
        m_list->installEventFilter(this);
        // Only a click in the sub-folder column switches the value, so clicks on name and path
        // remain plain selection.
        QObject::connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
            if (column == kSubfolderColumn)
                ToggleSubfolders(m_list->indexOfTopLevelItem(item));
        });
        QObject::connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { EnableRemove(); });
    }
    if (QAbstractButton* remove = Button(this, IDC_SCAN_REMOVE))
        QObject::connect(remove, &QAbstractButton::clicked, this, [this] { RemoveSelected(); });
    if (QAbstractButton* add = Button(this, IDC_SCAN_ADD))
        QObject::connect(add, &QAbstractButton::clicked, this, [this] {
            if (m_services.addFolders)
                m_services.addFolders(*this);
        });

    // An empty list starts with the Pictures folder. If that cannot be found the list stays empty,
    // and OnWizardNext refuses to go on until a folder is added.
    if (m_settings.scanFolders.empty())
        if (UniquePidl pictures = PicturesFolderPidl()) {
            auto folder = std::make_unique<ScanFolder>();
            folder->item = std::move(pictures);
            m_settings.scanFolders.push_back(std::move(folder));
        }
    // Row n of the list stands for scanFolders[n]. Toggling and removing work by that index, so
    // both must change together and in the same order.
    for (const auto& folder : m_settings.scanFolders)
        AddFolderRow(*folder);

    SetCheck(this, IDC_SCAN_IMPORT_EXIF, m_settings.importExifMetadata);
    SetCheck(this, IDC_SCAN_BUILD_THUMBNAILS, m_settings.buildThumbnails);
    SetCheck(this, IDC_SCAN_INCLUDE_ARCHIVES, m_settings.includeArchives);
    SetCheck(this, IDC_SCAN_IMAGES_ONLY, m_settings.imagesOnly);
    SetCheck(this, IDC_SCAN_IMPORT_ORG_INFO, m_settings.importOrgInfo);
    SetCheck(this, IDC_SCAN_DEVELOP_PREVIEWS, m_settings.createDevelopPreviews);
    if (QAbstractButton* develop = Button(this, IDC_SCAN_DEVELOP_PREVIEWS)) {
        develop->setEnabled(m_settings.developPreviewsAllowed != 0);
        // Without the develop feature the box is hidden and no previews are made.
        if (m_services.featureEnabled && !m_services.featureEnabled(kDevelopPreviewFeature)) {
            develop->setChecked(false);
            develop->hide();
            // Clearing the permission as well as the choice keeps CopyOptionsToSettings from
            // reading the hidden box and BuildScanParam from asking for previews.
            m_settings.developPreviewsAllowed = 0;
            m_settings.createDevelopPreviews = 0;
        }
    }
    EnableRemove();
}

// The folder must already be in scanFolders at the position of the new row, because UpdateRow
// reads the Yes or No text from there.
void CScanPage2::AddFolderRow(const ScanFolder& folder)
{
    if (!m_list)
        return;
    const std::u16string name = PidlName(folder.item.get());
    std::u16string path = PidlPath(folder.item.get());
    // An item without a path still gets something readable in the path column.
    if (path.empty())
        path = name;
    auto* row = new QTreeWidgetItem(m_list);
    row->setText(0, QString::fromStdU16String(name));
    row->setText(1, QString::fromStdU16String(path));
    row->setTextAlignment(kSubfolderColumn, Qt::AlignCenter);
    UpdateRow(m_list->indexOfTopLevelItem(row));
}

void CScanPage2::UpdateRow(int row)
{
    if (!m_list || row < 0 || row >= static_cast<int>(m_settings.scanFolders.size()))
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (!item)
        return;
    item->setText(kSubfolderColumn, Text(m_settings.scanFolders[static_cast<std::size_t>(row)]->includeSubfolders
                                             ? kYesText
                                             : kNoText));
}

// Takes over the item. A null item or one already listed is refused with false and released on
// return, so no folder is scanned twice from the list.
bool CScanPage2::AddFolder(UniquePidl item, int rescan, int includeSubfolders)
{
    if (!item || m_settings.IndexOf(item.get()) >= 0)
        return false;
    auto folder = std::make_unique<ScanFolder>();
    folder->item = std::move(item);
    folder->rescan = rescan;
    folder->includeSubfolders = includeSubfolders;
    m_settings.scanFolders.push_back(std::move(folder));
    // After the push, so that the new row finds its entry in scanFolders.
    AddFolderRow(*m_settings.scanFolders.back());
    return true;
}

void CScanPage2::RemoveSelected()
{
    if (!m_list)
        return;
    // From the last row up, so the indices of the rows still to go stay right.
    for (int row = m_list->topLevelItemCount() - 1; row >= 0; --row) {
        if (!m_list->topLevelItem(row)->isSelected())
            continue;
        // Taking an item out of the tree leaves it to the caller to delete. With rows 1 and 3 of
        // four selected, 3 goes first and 1 still names the right folder.
        delete m_list->takeTopLevelItem(row);
        if (row < static_cast<int>(m_settings.scanFolders.size()))
            m_settings.scanFolders.erase(m_settings.scanFolders.begin() + row);
    }
    EnableRemove();
}

void CScanPage2::ToggleSubfolders(int row)
{
    // Also catches the -1 that indexOfTopLevelItem gives for an item that is not a top-level row.
    if (row < 0 || row >= static_cast<int>(m_settings.scanFolders.size()))
        return;
    int& value = m_settings.scanFolders[static_cast<std::size_t>(row)]->includeSubfolders;
    value = value ? 0 : 1;
    UpdateRow(row);
}

bool CScanPage2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // Each selected row is switched on its own, so a mixed selection of Yes and No becomes No
        // and Yes rather than one common value.
        for (int row = 0; row < m_list->topLevelItemCount(); ++row)
            if (m_list->topLevelItem(row)->isSelected())
                ToggleSubfolders(row);
        // The key ends here; the list must not act on Space a second time.
        return true;
    }
    return CPropertyPage::eventFilter(watched, event);
}

void CScanPage2::EnableRemove()
{
    if (QAbstractButton* remove = Button(this, IDC_SCAN_REMOVE))
        remove->setEnabled(m_list && !m_list->selectedItems().isEmpty());
}

// Reads the boxes back into the shared settings, from which the progress page builds its scan and
// saves the options.
void CScanPage2::CopyOptionsToSettings()
{
    m_settings.importExifMetadata = GetCheck(this, IDC_SCAN_IMPORT_EXIF, m_settings.importExifMetadata);
    m_settings.buildThumbnails = GetCheck(this, IDC_SCAN_BUILD_THUMBNAILS, m_settings.buildThumbnails);
    m_settings.includeArchives = GetCheck(this, IDC_SCAN_INCLUDE_ARCHIVES, m_settings.includeArchives);
    m_settings.imagesOnly = GetCheck(this, IDC_SCAN_IMAGES_ONLY, m_settings.imagesOnly);
    m_settings.importOrgInfo = GetCheck(this, IDC_SCAN_IMPORT_ORG_INFO, m_settings.importOrgInfo);
    // While previews are not allowed the stored choice is left alone, so a disabled box does not
    // overwrite it.
    if (m_settings.developPreviewsAllowed)
        m_settings.createDevelopPreviews = GetCheck(this, IDC_SCAN_DEVELOP_PREVIEWS, 0);
}

bool CScanPage2::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet()) {
        sheet->SetWizardButtons(orquil::ui::PSWIZB_NEXT);
        // The first page has nothing before it, and its Next starts the scan.
        if (QPushButton* next = sheet->NextButton())
            next->setText(Text(kScanButtonText));
        if (QPushButton* back = sheet->BackButton())
            back->hide();
    }
    return true;
}

void CScanPage2::OnHelp()
{
    ShowScanHelp(this);
}

int CScanPage2::OnWizardNext()
{
    // Copied before the check, so the choices are kept even when the empty list holds the user
    // here.
    CopyOptionsToSettings();
    if (m_settings.scanFolders.empty()) {
        const std::u16string text = orquil::lang::LoadString(kEmptyListText);
        const std::u16string caption = orquil::lang::LoadString(kTitleText);
        MessageBoxW(orquil::widgets::HandleFromWidget(this), text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
        return orquil::ui::kWizardStay;
    }
    // Leaves the target to the sheet; the progress page is the one added after this.
    return orquil::ui::kWizardDefaultPage;
}

// ---- The add-folders dialog ----

namespace {

/// Scrolls the revealed folder to the top of the tree.
class ScanWizardSelectFolder final : public IFolderOperation {
public:
    void Apply(CBaseTreeCtrl* treeCtrl, HTREEITEM item) override
    {
        // Asks for the item to be the first visible one, a scroll position, and not for it to
        // become the selection.
        if (treeCtrl && item)
            treeCtrl->Select(item, TVGN_FIRSTVISIBLE);
    }
};

// A plain prefix is not enough: "/data/pics2" starts with "/data/pics" but is not below it, so a
// slash must follow. A root that ends in a slash, such as "/", already has it, and a path equal to
// the root counts as below. The comparison is case-sensitive.
bool IsBelow(const std::u16string& path, const std::u16string& root)
{
    if (root.empty() || path.size() < root.size() || path.compare(0, root.size(), root) != 0)
        return false;
    return path.size() == root.size() || root.back() == u'/' || path[root.size()] == u'/';
}

} // namespace

CScanWizardAddFoldersDialog::CScanWizardAddFoldersDialog(CScanPage2& page, IBrowser* browser, DirEntryRefCountPtr root,
                                                         QWidget* parent)
    : QDialog(parent), m_page(page)
{
    std::unique_ptr<QDialog> content = orquil::ui::LoadDialogTemplate(nullptr, IDD_SCAN_ADD_FOLDERS, nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The raw pointer is safe to hold from here because setParent makes this dialog the owner.
    QDialog* body = content.release();
    if (body) {
        // Qt::Widget turns the loaded dialog into an ordinary child; with its window flags it
        // would open as a window of its own.
        body->setParent(this, Qt::Widget);
        setWindowTitle(body->windowTitle());
        layout->addWidget(body);
        // The buttons belong to the embedded body, so their clicks have to be led to this dialog's
        // accept and reject.
        for (int id : {IDOK, IDCANCEL})
            if (QAbstractButton* button = Button(body, id))
                QObject::connect(button, &QAbstractButton::clicked, this,
                                 [this, id] { id == IDOK ? accept() : reject(); });
    }
    QWidget* place = body ? orquil::ui::FindDialogControl(body, IDC_SCAN_TREE_PLACE) : nullptr;
    // Without a place or a root there is no tree. The dialog still opens, and AddCheckedFolders
    // then finds m_tree null and adds nothing.
    if (!place || root.IsNull())
        return;
    m_model = std::make_unique<CFolderTree>(root, 0, 1, 1, 0);
    m_tree = std::make_unique<CScanFoldersCtrl>(browser, m_model.get(), place->parentWidget());
    const QRect box = place->geometry();
    // QRect::right() is the last pixel inside, while a RECT ends one past it: left 10 and width
    // 100 give 109, passed on as 110.
    if (m_tree->CreateScanTree(RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1}, place->parentWidget(),
                               IDC_SCAN_TREE_PLACE)) {
        m_tree->setMinimumSize(place->minimumSize());
        // Where no layout holds the placeholder, the tree takes over its rectangle instead.
        if (!orquil::ui::ReplaceInLayout(place->parentWidget()->layout(), place, m_tree.get()))
            m_tree->setGeometry(box);
        place->hide();
        m_tree->show();
        // Open the tree at the Pictures folder, when it lies in this tree.
        const std::u16string pictures = PidlPath(PicturesFolderPidl().get());
        CDataManager* data = browser ? browser->GetDataManager() : nullptr;
        if (data && !pictures.empty() && IsBelow(pictures, root->GetPath()))
            if (const DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(pictures, {}); !entry.IsNull())
                m_model->StartExpandJob(entry, new ScanWizardSelectFolder);
    }
}

CScanWizardAddFoldersDialog::~CScanWizardAddFoldersDialog()
{
    // The control observes the model: it goes first.
    m_tree.reset();
    m_model.reset();
}

// Compares only the state-image bits, which hold the tick; selection or expansion does not matter.
bool CScanWizardAddFoldersDialog::IsChecked(HTREEITEM item) const
{
    return m_tree->GetItemState(item, TVIS_STATEIMAGEMASK) == m_tree->GetCheckedState();
}

// Looks through the whole listed subtree and stops at the first item without a tick. An item with
// no listed children counts as fully checked.
bool CScanWizardAddFoldersDialog::AllDescendantsChecked(HTREEITEM item) const
{
    // Children never listed take their parent's tick.
    for (HTREEITEM child = m_tree->GetChildItem(item); child; child = m_tree->GetNextSiblingItem(child))
        if (!IsChecked(child) || !AllDescendantsChecked(child))
            return false;
    return true;
}

// Turns the ticks into the fewest list entries. A checked folder whose listed descendants are all
// checked is added once with its sub-folders. Otherwise it is added alone and its children are
// visited one by one. With A and its child B checked and child C not, A goes in without
// sub-folders, then B with them, while C is passed over but searched for checked folders below it.
void CScanWizardAddFoldersDialog::AddFrom(HTREEITEM item)
{
    for (; item; item = m_tree->GetNextSiblingItem(item)) {
        if (!IsChecked(item)) {
            AddFrom(m_tree->GetChildItem(item));
            continue;
        }
        const DirEntryRefCountPtr entry = m_tree->GetItemEntry(item);
        if (entry.IsNull())
            continue;
        // The state storage is asked for because it carries the item id list that AddFolder needs;
        // the cast fails for a storage of another kind.
        const auto storage = m_tree->CreateStateStorage(item, entry);
        const auto* scan = dynamic_cast<const CScanFoldersCtrl::CScanFolderStorage*>(storage.get());
        if (!scan || !scan->HasItemIdList() || !scan->GetItemIdList().Get())
            continue; // skipped with its subtree
        const int subfolders = AllDescendantsChecked(item) ? 1 : 0;
        // The storage and its id list last only for this turn of the loop, so the page is given a
        // copy to keep. The result is ignored because a folder already listed is no error here.
        m_page.AddFolder(DuplicatePidl(scan->GetItemIdList().Get()), 0, subfolders);
        if (!subfolders)
            AddFrom(m_tree->GetChildItem(item));
    }
}

void CScanWizardAddFoldersDialog::AddCheckedFolders()
{
    if (m_tree)
        AddFrom(m_tree->GetRootItem());
}

void CScanWizardAddFoldersDialog::accept()
{
    // Before the base call, while the tree still shows the ticks. Cancel never comes here, so it
    // leaves the page's list unchanged.
    AddCheckedFolders();
    QDialog::accept();
}

// ---- The progress page ----

CScanPage3::CScanPage3(ScanSettings& settings, ScanWizardServices& services)
    : m_settings(settings), m_services(services)
{
    SetContent(orquil::ui::LoadDialogTemplate(nullptr, IDD_SCAN_PROGRESS, nullptr));
    // The template keeps a placeholder where the snake goes.
    if (QWidget* place = orquil::ui::FindDialogControl(this, IDC_SCAN_SNAKE)) {
        // The new control goes under the same parent as the placeholder, so the layout or
        // rectangle taken from it fits.
        m_snake = new CEZSnakeCtrl(place->parentWidget());
        m_snake->setMinimumSize(place->minimumSize());
        QLayout* layout = place->parentWidget() ? place->parentWidget()->layout() : nullptr;
        if (!orquil::ui::ReplaceInLayout(layout, place, m_snake))
            m_snake->setGeometry(place->geometry());
        // Only now, since its minimum size, layout place and geometry are all read above.
        delete place;
        // The snake inherits the placeholder's id, so a lookup by IDC_SCAN_SNAKE finds it.
        m_snake->setProperty(orquil::ui::kControlIdProperty, IDC_SCAN_SNAKE);
        const QColor face = QApplication::palette().color(QPalette::Button);
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        // Halfway between the highlight colour and white, per channel: 0 becomes 127 and 100
        // becomes 177.
        const QColor light((highlight.red() + 255) / 2, (highlight.green() + 255) / 2, (highlight.blue() + 255) / 2);
        auto ref = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
        m_snake->SetBkColor(ref(face));
        m_snake->SetGradientColors(ref(light), ref(highlight));
        m_snake->SetSnakeSize(20);
        m_snake->SetMax(75);
        m_snake->update();
    }
    m_preview = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(this, IDC_SCAN_PREVIEW));
    if (QAbstractButton* hide = Button(this, IDC_SCAN_HIDE))
        QObject::connect(hide, &QAbstractButton::clicked, this, [this] {
            if (Sheet())
                Sheet()->hide();
        });
    // The page needs a window handle of its own: the scan posts its messages to it, and the snake
    // timer runs on it.
    CreateHandle({}, {}, this);
}

// Undoes what OnSetActive began. The session is still held here when the scan did not reach its
// end, for example after Cancel; a completed run has already given it back.
CScanPage3::~CScanPage3()
{
    if (m_started && m_services.setSilentQuarantine)
        m_services.setSilentQuarantine(false);
    if (m_sessionHeld && m_services.endSession)
        m_services.endSession();
    DestroyHandle();
}

SIZE CScanPage3::PreviewBox() const
{
    return OptionsThumbnailBox(m_services.options);
}

bool CScanPage3::OnSetActive()
{
    if (orquil::ui::CPropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(orquil::ui::PSWIZB_DISABLEDFINISH);
    // Saved on each activation, even when the scan cannot start, so the user's choices are
    // remembered anyway.
    m_settings.SaveToOptions(m_services.options);
    // Coming back to the page must not start the folders again.
    if (m_started)
        return true;
    // A refused session leaves m_started false, so a later activation tries again. Without a
    // beginSession service the page goes ahead as if it had been granted.
    if (!m_sessionHeld) {
        // Another exclusive operation may hold the catalogue: the page then stays idle.
        if (m_services.beginSession && !m_services.beginSession())
            return true;
        m_sessionHeld = true;
    }
    m_started = true;
    if (m_services.setSilentQuarantine)
        m_services.setSilentQuarantine(true);
    // With no thumbnails to show, the frame is hidden and m_preview cleared, which makes
    // ShowPreview return at once.
    if (!m_settings.buildThumbnails)
        if (QWidget* frame = orquil::ui::FindDialogControl(this, IDC_SCAN_PREVIEW_FRAME)) {
            frame->hide();
            m_preview = nullptr;
        }
    // Both clocks run before the first folder starts, because OnEntryScanned compares their
    // elapsed time from the first file on.
    m_previewTimer.start();
    m_textTimer.start();
    StartFolderScan(0);
    SetTimer(GetSafeHwnd(), kScanSnakeTimer, 100);
    return true;
}

void CScanPage3::StartFolderScan(int index)
{
    m_folderIndex = index;
    // An index past the end gives no folder and takes the same way as one that fails to start.
    // With an empty list, index 0 does this and the run completes.
    const ScanFolder* folder =
        index < static_cast<int>(m_settings.scanFolders.size()) ? m_settings.scanFolders[static_cast<std::size_t>(index)].get()
                                                                : nullptr;
    // Built afresh for each folder from the settings and the current options.
    const orquil::browse::CScanParam scan = BuildScanParam(m_settings, m_services.options);
    const bool started =
        folder && m_services.startFolderScan && m_services.startFolderScan(*folder, m_settings, scan, GetSafeHwnd());
    // A folder that gives the scan nothing still ends, so the run goes on to the next one.
    if (!started)
        PostMessageW(GetSafeHwnd(), orquil::browse::WM_BROWSE_SCAN_FINISHED, 0, 0);
}

LRESULT CScanPage3::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case orquil::browse::WM_BROWSE_ENTRY_OBJECT_UPDATED:
        OnEntryScanned(lParam);
        return 0;
    case orquil::browse::WM_BROWSE_SCAN_FINISHED:
        // Messages still queued after the end or after Cancel are dropped here, so they cannot
        // start another folder.
        if (m_complete || m_cancelled)
            return 0;
        OnFolderDone();
        // The same job's browse-finished message follows; it must not end the next folder too.
        m_skipBrowseFinished = true;
        return 0;
    case orquil::browse::WM_BROWSE_FINISHED:
        // The job's end; it stands for the folder's end only when no scan-finished came before.
        if (m_complete || m_cancelled)
            return 0;
        // Typical order: scan-finished of folder 0 starts folder 1 and sets the flag, then
        // browse-finished of folder 0 arrives and only clears it.
        if (m_skipBrowseFinished) {
            m_skipBrowseFinished = false;
            return 0;
        }
        OnFolderDone();
        return 0;
    case orquil::browse::WM_BROWSE_PROGRESS:
        return 1;
    case WM_TIMER:
        if (wParam == kScanSnakeTimer && m_snake)
            m_snake->StepIt();
        return 0;
    default:
        break;
    }
    return CWindowBase::WindowProc(message, wParam, lParam);
}

void CScanPage3::OnEntryScanned(LPARAM lParam)
{
    // The message carries an object the receiver owns. It is taken before any return, or it would
    // never be released.
    std::unique_ptr<DirEntryRefCountPtr> entry = orquil::window::TakeOwnedPayload<DirEntryRefCountPtr>(lParam);
    // Counts every message, including those whose entry is null and those that come too fast to be
    // shown.
    ++m_count;
    if (!entry || entry->IsNull())
        return;
    // Nothing is drawn while the wizard is hidden. The clock is then not restarted, so the first
    // file after it is shown again can bring a picture.
    if (isVisible() && m_previewTimer.elapsed() > kPreviewEveryMs) {
        m_previewTimer.restart();
        ShowPreview(*entry);
    }
    // With one file each millisecond about one in 21 changes the labels, while m_count still holds
    // them all.
    if (m_textTimer.elapsed() > kTextsEveryMs) {
        if (const DirEntryRefCountPtr parent = (*entry)->GetParent(false); !parent.IsNull()) {
            const std::u16string folder = parent->GetPath();
            // The folder is mostly the same from file to file, so its text is shortened and set
            // only on a change.
            if (folder != m_lastFolder) {
                SetElidedText(IDC_SCAN_FOLDER_TEXT, folder);
                m_lastFolder = folder;
            }
        }
        SetElidedText(IDC_SCAN_FILE_TEXT, (*entry)->GetDisplayNameCached());
        m_textTimer.restart();
        if (auto* count = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(this, IDC_SCAN_COUNT_TEXT)))
            count->setText(QString::number(m_count));
    }
}

void CScanPage3::ShowPreview(const DirEntryRefCountPtr& entry)
{
    if (!m_preview || !m_services.thumbnail)
        return;
    CDIBPtr thumbnail;
    // The header and the bits are handed over as two pointers below, so a thumbnail that is not
    // contiguous is passed over and the old picture stays.
    if (!m_services.thumbnail(entry, PreviewBox(), thumbnail) || !thumbnail.Get() || !thumbnail->IsContiguous())
        return;
    const QImage image = DibToQImage(thumbnail->GetBitmapInfo(), thumbnail->GetBits());
    if (image.isNull())
        return;
    // At least one pixel each way, so the scaling never works with an empty size.
    const QSize room = m_preview->size().expandedTo(QSize(1, 1));
    m_preview->setPixmap(QPixmap::fromImage(image).scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CScanPage3::SetElidedText(int id, const std::u16string& text)
{
    auto* label = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(this, id));
    if (!label)
        return;
    const QFontMetrics metrics(label->font());
    // Cut in the middle, which keeps both the start of a path and its last part readable. Five
    // pixels stay free, so a label 200 wide gets 195; a very narrow one gets 0 rather than a
    // negative width.
    label->setText(metrics.elidedText(QString::fromStdU16String(text), Qt::ElideMiddle, std::max(0, label->width() - 5)));
}

// Moves to the next folder or closes the run. With three folders, index 2 gives next 3, which is
// no longer in the list, so the closing steps follow.
void CScanPage3::OnFolderDone()
{
    // A folder's last files may have come faster than the texts change: its end shows the count.
    if (auto* count = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(this, IDC_SCAN_COUNT_TEXT)))
        count->setText(QString::number(m_count));
    const int next = m_folderIndex + 1;
    if (next < static_cast<int>(m_settings.scanFolders.size())) {
        StartFolderScan(next);
        return;
    }
    // Set before the closing steps: from here WindowProc ignores late end messages and Finish
    // really closes the wizard.
    m_complete = true;
    if (m_sessionHeld && m_services.endSession)
        m_services.endSession();
    // Cleared so that the destructor does not end the session a second time.
    m_sessionHeld = false;
    orquil::ui::CPropertySheet* sheet = Sheet();
    if (sheet)
        sheet->SetWizardButtons(orquil::ui::PSWIZB_FINISH);
    if (auto* count = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(this, IDC_SCAN_COUNT_TEXT)))
        count->setText(QString::number(m_count));
    if (auto* folder = qobject_cast<QLabel*>(orquil::ui::FindDialogControl(this, IDC_SCAN_FOLDER_TEXT)))
        folder->setText(Text(kDoneText));
    KillTimer(GetSafeHwnd(), kScanSnakeTimer);
    if (m_snake) {
        m_snake->Reset();
        m_snake->setEnabled(false);
    }
    // A hidden sheet ends its run by itself.
    if (sheet && !sheet->isVisible())
        sheet->done(1);
    // The callback is moved into a local first, so it runs once and the member can be set again
    // meanwhile. It comes last because it may let RunScanWizardSheet return.
    if (std::function<void()> done = std::move(m_onComplete))
        done();
}

bool CScanPage3::OnWizardFinish()
{
    if (m_complete)
        return true;
    // Before the end Finish only hides the wizard; the scan goes on.
    if (Sheet())
        Sheet()->hide();
    // False keeps the sheet from finishing; it is hidden but alive, and the page still receives
    // the scan's messages.
    return false;
}

void CScanPage3::OnReset()
{
    CancelScan();
}

void CScanPage3::OnHelp()
{
    ShowScanHelp(this);
}

// Stops a running scan once; a second call, or one after completion, only kills the timer. The
// session stays held until the page is destroyed.
void CScanPage3::CancelScan()
{
    if (m_started && !m_complete && !m_cancelled) {
        // Set before the jobs are cancelled, so that an end message they cause is ignored and does
        // not start the next folder.
        m_cancelled = true;
        if (m_services.cancelAllJobs)
            m_services.cancelAllJobs();
        if (m_services.notifyCategoriesRefresh)
            m_services.notifyCategoriesRefresh(0);
    }
    KillTimer(GetSafeHwnd(), kScanSnakeTimer);
}

// ---- The sheet ----

CScanWizard::CScanWizard(std::unique_ptr<ScanSettings> settings, ScanWizardServices services, QWidget* owner)
    : CPropertySheet(Text(kTitleText), owner, Style{true, true}), m_settings(std::move(settings)),
      m_services(std::move(services))
{
    // Both pages get references to the same settings and services, which is how the first page's
    // choices reach the second. The two members are therefore filled before any page is made.
    m_folders = new CScanPage2(*m_settings, m_services);
    m_progress = new CScanPage3(*m_settings, m_services);
    m_folders->SetHeader(Text(kFoldersTitle), Text(kFoldersSubtitle));
    m_progress->SetHeader(Text(kProgressTitle), Text(kProgressSubtitle));
    // The order of the calls is the order of the pages, on which the folders page relies when it
    // asks for the default next one.
    AddPage(m_folders, Text(kFoldersTitle));
    AddPage(m_progress, Text(kProgressTitle));
}

CScanWizard::~CScanWizard() = default;

// False means no job was started: no data manager, an item without a path, a path with no entry,
// or a manager that refused. StartFolderScan then posts the end message itself.
bool StartFolderScanOn(orquil::browse::CBrowseAndScanManager& manager, const ScanFolder& folder,
                       const ScanSettings& settings, const orquil::browse::CScanParam& scan, HWND notify)
{
    orquil::browse::IBrowseDataManager* data = manager.GetDataManager();
    const std::u16string path = PidlPath(folder.item.get());
    if (!data || path.empty())
        return false;
    const DirEntryRefCountPtr entry = data->GetDirEntryFromPathString(path, {});
    if (entry.IsNull())
        return false;
    return manager.StartBrowseWithScan(BuildBrowseParam(folder, settings, entry), scan, &notify) != 0;
}

// The functions keep a reference to the browser, so it must outlive the returned services. They
// ask it for its managers at each call and cope with a null one.
ScanWizardServices ScanServicesOf(IBrowser& browser)
{
    ScanWizardServices services;
    services.options = browser.GetOptions();
    services.startFolderScan = [&browser](const ScanFolder& folder, const ScanSettings& settings,
                                          const orquil::browse::CScanParam& scan, HWND notify) {
        orquil::browse::CBrowseAndScanManager* manager = browser.GetBrowseAndScanManager();
        if (!manager)
            return false;
        // A copy, because the cache is known only here: BuildScanParam works from settings and
        // options and has no browser.
        orquil::browse::CScanParam params = scan;
        params.thumbnailCache = browser.GetThumbnailCache();
        return StartFolderScanOn(*manager, folder, settings, params, notify);
    };
    services.cancelAllJobs = [&browser] {
        if (orquil::browse::CBrowseAndScanManager* manager = browser.GetBrowseAndScanManager())
            manager->CancelAllJobs();
    };
    services.notifyCategoriesRefresh = [&browser](int value) { browser.NotifyCategoriesRefresh(value); };
    services.beginSession = [&browser] {
        CDataManager* data = browser.GetDataManager();
        CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr;
        // No catalogue counts as a refusal, and the progress page then stays idle.
        return catalog && catalog->BeginSession(kScanSessionMode);
    };
    services.endSession = [&browser] {
        CDataManager* data = browser.GetDataManager();
        if (CCatalogAccess* catalog = data ? data->GetCatalogGateway() : nullptr)
            catalog->EndSession();
    };
    services.featureEnabled = [](int feature) { return IsFeatureEnabled(feature) != FALSE; };
    // Nobody need be there while the scan runs: a file that makes a decoder fail is quarantined
    // without a question, and a failed plug-in reported only to the debugger output.
    services.setSilentQuarantine = [](bool silent) {
        // Begin and end must pair up; the progress page switches this on when it starts and off in
        // its destructor.
        if (silent)
            ThePlugInManager().BeginUnattended();
        else
            ThePlugInManager().EndUnattended();
    };
    services.thumbnail = [&browser](const DirEntryRefCountPtr& entry, SIZE box, CDIBPtr& out) {
        CThumbnailCache* cache = browser.GetThumbnailCache();
        return cache && cache->GetEntryThumbnail(entry, box, 1, out, false, true);
    };
    services.addFolders = [&browser](CScanPage2& page) {
        CDataManager* data = browser.GetDataManager();
        if (!data)
            return;
        // The page is both the receiver of the checked folders and the parent of the dialog. exec
        // returns after accept has added them.
        CScanWizardAddFoldersDialog dialog(page, &browser, data->GetRootEntry(), &page);
        dialog.exec();
    };
    return services;
}

// Shows the wizard and, if it was hidden in the middle of a scan, stays here until the scan is
// complete. The wizard belongs to the caller, so returning early would let it be destroyed under
// the running jobs.
int RunScanWizardSheet(CScanWizard& wizard)
{
    const int result = wizard.DoModal();
    CScanPage3* page = wizard.ProgressPage();
    // Hiding the sheet ends its modal loop; the scan of the folders still to come goes on here.
    if (page && page->IsScanning()) {
        QEventLoop loop;
        page->SetOnComplete([&loop] { loop.quit(); });
        // Asked again after the callback is set: if the scan had already ended, nobody would be
        // left to quit the loop.
        if (page->IsScanning())
            loop.exec();
        // The callback refers to the local loop, so it must not stay behind when this block ends.
        page->SetOnComplete({});
        return 1;
    }
    return result;
}

int RunScanWizard(IBrowser* browser, const CDirRefTable* entries)
{
    if (!browser)
        return 0;
    auto settings = std::make_unique<ScanSettings>();
    // Loaded before the wizard is built, because the folders page makes its rows and sets its
    // boxes in its constructor.
    settings->Load(browser->GetOptions(), entries);
    settings->browser = browser;
    QWidget* owner = browser->GetFrameWindow() ? orquil::widgets::WidgetFromHandle(browser->GetFrameWindow()) : nullptr;
    CScanWizard wizard(std::move(settings), ScanServicesOf(*browser), owner);
    // An installed runner replaces the modal run entirely, including the wait for a hidden scan.
    // The result of either is not passed on: this function returns 0 in every case.
    if (RunnerSlot())
        RunnerSlot()(wizard);
    else
        RunScanWizardSheet(wizard);
    return 0;
}

void SetScanWizardRunner(ScanWizardRunner runner)
{
    // Replaces the earlier runner; an empty function brings the modal run back.
    RunnerSlot() = std::move(runner);
}

} // namespace orquil::maintenance

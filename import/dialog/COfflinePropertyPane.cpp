/*
 * Shows the metadata and categories of a set of import records on two pages behind a tab strip,
 * and lets the user edit them there. Initialize builds the strip and both pages; layout, painting
 * and the hand-over of records to the pages wait until it has finished. SetFiles gives both pages
 * the same list of record pointers, so a category tick writes into the records themselves and then
 * sends a notice to the parent window. BindTemplate instead makes the pane edit one record of its
 * own, which ApplyTemplateToCheckedFiles copies into the checked files. The tab last selected is
 * kept in the registry settings.
 */
#include "import/dialog/COfflinePropertyPane.h"

#include "browser/categories/CCategoryTree.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CategoryDialogs.h"
#include "core/RegistrySettings.h"
#include "import/CImportSession.h"
#include "import/ImportItems.h"
#include "metadata/CCategory.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "properties/CPropertyTabCtrl.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace orquil::importdialog {

namespace {

constexpr UINT IDS_METADATA_TAB = 21599;
constexpr UINT IDS_CATEGORIES_TAB = 17217;
constexpr UINT IDS_NEW_CATEGORY_COMMAND = 1250;
constexpr UINT IDS_PEOPLE = 17086;
constexpr UINT IDS_NEW_PERSON = 1247;
constexpr UINT IDS_NEW_CATEGORY_NAME = 1250;
// Qt keeps the roles below Qt::UserRole for itself, so the private item data starts above it. This
// role holds a CTree::Node pointer as void*, the next one the TickState as an int.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;

QColor SchemeColor(int entry)
{
    // A COLORREF keeps red in its lowest byte, while a QRgb keeps blue there, so the channels are
    // taken out one by one. For example 0x000000FF is red as a COLORREF but would be blue if
    // passed on as a QRgb.
    const COLORREF color = GetSchemeColor(entry);
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

std::u16string PaneText(UINT id) { return orquil::lang::LoadString(id); }

// Holds one runner for all categories pages, built at the first call. While it is empty,
// CreateCategory runs the dialog through RunCategoryDialog.
COfflinePropsCategoriesDlg::CreateRunner& CreateRun()
{
    static COfflinePropsCategoriesDlg::CreateRunner runner;
    return runner;
}

/// The rows of the metadata page: tag, label, group, kind, length limit (0 the edit's default).
enum RowKind { kPlain, kTagged, kMulti, kLookup, kDate };
struct PageRow {
    METADATA_TAG tag;
    UINT label;
    RowKind kind;
    // Only plain rows read this value in MakeRow; for the other kinds the 0 in the tables has no
    // effect.
    int limit;
};
constexpr int kPlainLimit = 3072;
// BuildRows adds the rows in array order, so moving an entry here or in kIptcRows moves its row in
// the list.
constexpr PageRow kCatalogueRows[] = {
    {24, 17212, kTagged, 0},       {19, 17075, kPlain, kPlainLimit}, {17, 17077, kPlain, kPlainLimit},
    {20, 17076, kPlain, kPlainLimit}, {22, 17079, kMulti, 0},     {31, 17317, kPlain, kPlainLimit},
};
constexpr PageRow kIptcRows[] = {
    {482, 17164, kPlain, kPlainLimit}, {502, 17184, kPlain, kPlainLimit}, {506, 17188, kPlain, kPlainLimit},
    {507, 17190, kPlain, kPlainLimit}, {488, 17170, kMulti, 0},           {509, 17316, kPlain, kPlainLimit},
    {485, 17167, kLookup, 0},          {494, 17176, kPlain, 0},           {495, 17177, kPlain, kPlainLimit},
    {512, 17307, kPlain, kPlainLimit}, {513, 17308, kPlain, kPlainLimit}, {518, 17313, kPlain, kPlainLimit},
    {517, 17312, kPlain, kPlainLimit}, {514, 17309, kPlain, kPlainLimit}, {516, 17311, kPlain, kPlainLimit},
    {515, 17310, kPlain, kPlainLimit}, {519, 17314, kPlain, kPlainLimit}, {505, 17187, kPlain, kPlainLimit},
    {511, 17305, kPlain, kPlainLimit}, {491, 17173, kDate, 0},            {508, 17306, kPlain, kPlainLimit},
    {510, 17315, kPlain, kPlainLimit}, {497, 17179, kPlain, kPlainLimit}, {496, 17178, kPlain, kPlainLimit},
    {498, 17180, kPlain, kPlainLimit}, {500, 17182, kPlain, kPlainLimit}, {499, 17181, kPlain, kPlainLimit},
    {501, 17183, kPlain, kPlainLimit}, {490, 17172, kPlain, kPlainLimit}, {504, 17186, kPlain, kPlainLimit},
    {503, 17185, kPlain, kPlainLimit}, {484, 17166, kLookup, 0},
};

// Turns one table entry into the list item of its kind, under the given header. The label is
// loaded by id and the value starts out empty; SetFiles on the list supplies the records later.
CPropertyListItem* MakeRow(const PageRow& entry, CPropertyListItemHeader* header, int group)
{
    const std::u16string label = PaneText(entry.label);
    switch (entry.kind) {
    case kTagged: return new COfflinePropertyTaggedListItem(header, label, std::u16string());
    case kMulti: {
        auto* row = new COfflinePropertyListItemMultiline(header, group, entry.tag, label, std::u16string());
        row->SetLineCount(3);
        return row;
    }
    case kLookup:
        return new CPropertyListItemSingleLookupList(header, group, entry.tag, label, std::u16string(), true);
    case kDate: return new CPropertyListItemDate(header, group, entry.tag, label, SYSTEMTIME{}, true);
    // Plain shares its branch with default, so an unknown kind still yields an ordinary text row
    // and never a null pointer.
    case kPlain:
    default: return new CPropertyListItem(header, entry.tag, label, std::u16string(), true, false, group, entry.limit);
    }
}

} // namespace

// ---- the pages' base ----

COfflinePropertyDialog::COfflinePropertyDialog(QWidget* parent) : CWnd(parent)
{
    // Qt then fills the page with the palette's Window colour before painting, which is what makes
    // the colour set in ApplyColors visible.
    setAutoFillBackground(true);
    // During construction this runs the base version even for a derived page. The categories page
    // therefore calls ApplyColors again once its tree exists.
    ApplyColors();
}

void COfflinePropertyDialog::showEvent(QShowEvent* event)
{
    // The colours are read again at every show. Since the pane hides and shows the pages on a tab
    // change, a scheme changed in the meantime is picked up then.
    ApplyColors();
    CWnd::showEvent(event);
}

void COfflinePropertyDialog::ApplyColors()
{
    // The child controls take the scheme's window colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, SchemeColor(116));
    colours.setColor(QPalette::WindowText, SchemeColor(117));
    colours.setColor(QPalette::Base, SchemeColor(128));
    colours.setColor(QPalette::Text, SchemeColor(130));
    setPalette(colours);
}

// ---- the metadata page ----

COfflinePropsMetadataDlg::COfflinePropsMetadataDlg(CDataManager* data, QWidget* notify, QWidget* parent)
    : COfflinePropertyDialog(parent), m_data(data), m_notify(notify)
{
    setFocusPolicy(Qt::StrongFocus);
}

// Builds the list, fills it with rows and only then lays it out and shows it. A failed Create
// returns -1 before any row is made, the usual failure answer of a create handler.
int COfflinePropsMetadataDlg::OnCreate()
{
    // The 488 given here is also the tag of the multi-line row in kIptcRows.
    m_list = new orquil::COfflinePropertyList(m_data, {488}, true, m_notify, this);
    if (!m_list->Create(u"Control", RECT{0, 0, 0, 0}, this, kListId))
        return -1;
    BuildRows();
    m_list->UpdateLayout();
    m_list->show();
    return 0;
}

// Adds two sections, each with its header before its rows. Every row is given the header it
// belongs to and the same group number as that header: 2 for the first section, 24 for the second.
void COfflinePropsMetadataDlg::BuildRows()
{
    auto* catalogue = new CPropertyListItemHeader(PaneText(17063), 2);
    m_list->AddRow(catalogue);
    for (const PageRow& entry : kCatalogueRows)
        m_list->AddRow(MakeRow(entry, catalogue, 2));
    auto* iptc = new CPropertyListItemHeader(PaneText(17206), 24);
    m_list->AddRow(iptc);
    for (const PageRow& entry : kIptcRows)
        m_list->AddRow(MakeRow(entry, iptc, 24));
}

void COfflinePropsMetadataDlg::OnSize(int cx, int cy)
{
    if (m_list != nullptr)
        m_list->setGeometry(0, 0, cx, cy);
}

// Passes the focus on to the list, so that the pane can focus whichever page is showing without
// knowing what is inside it.
void COfflinePropsMetadataDlg::focusInEvent(QFocusEvent*)
{
    if (m_list != nullptr)
        m_list->setFocus(Qt::OtherFocusReason);
}

// Keeps the list of record pointers and hands it to the list control. The records are not owned
// here and must outlive their use by the page.
void COfflinePropsMetadataDlg::SetFiles(const OfflineRecords& records)
{
    m_records = records;
    if (m_list != nullptr)
        m_list->SetFiles(m_records);
}

void COfflinePropsMetadataDlg::ApplyPreset(const ImportOrganizePreset& preset)
{
    if (m_list != nullptr)
        m_list->ApplyPreset(preset);
}

// ---- the categories page ----

/// The tree: a click on an item's tick box is the page's, not the tree's.
class COfflineCategoryTreeCtrl final : public QTreeWidget {
public:
    COfflineCategoryTreeCtrl(COfflinePropsCategoriesDlg* page, QWidget* parent) : QTreeWidget(parent), m_page(page) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        QTreeWidgetItem* item = itemAt(event->pos());
        if (item != nullptr && event->button() == Qt::LeftButton && OnTickBox(item, event->pos())) {
            // No default handling: the item is not selected by the click. The items are not
            // checkable for the view itself, so only the page changes a tick.
            m_page->ClickTick(item);
            return;
        }
        // Makes the item under a right click current before the context menu opens, so the
        // highlighted category is the one the menu refers to.
        if (item != nullptr && event->button() == Qt::RightButton)
            setCurrentItem(item);
        QTreeWidget::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Space ticks the current category as a click on its box does.
        if (event->key() == Qt::Key_Space && currentItem() != nullptr) {
            m_page->ClickTick(currentItem());
            return;
        }
        QTreeWidget::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QTreeWidgetItem* item = itemAt(event->pos());
        QMenu menu(this);
        QAction* create = menu.addAction(QString::fromStdU16String(PaneText(IDS_NEW_CATEGORY_COMMAND)));
        // A dismissed menu returns null, which never equals the action. The rectangle test narrows
        // the hit to the item's own cell: a click beside it, such as in the indentation, passes
        // null, and no parent is then proposed to the dialog.
        if (menu.exec(event->globalPos()) == create)
            m_page->CreateCategory(item != nullptr && visualItemRect(item).contains(event->pos()) ? item : nullptr);
    }

private:
    bool OnTickBox(QTreeWidgetItem* item, const QPoint& point) const
    {
        // The indicator stands at the start of the item's cell, before its text.
        const QRect cell = visualItemRect(item);
        // The four extra pixels widen the target a little beyond the indicator. With an indicator
        // of 13 and a cell starting at x = 20, the columns 20 to 36 count as the box and 37
        // already belongs to the text.
        const int side = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        return point.x() >= cell.left() && point.x() < cell.left() + side;
    }

    COfflinePropsCategoriesDlg* m_page;
};

COfflinePropsCategoriesDlg::COfflinePropsCategoriesDlg(CCategoryTree* tree, QWidget* notify, QWidget* parent)
    : COfflinePropertyDialog(parent), m_categories(tree), m_notify(notify)
{
}

void COfflinePropsCategoriesDlg::SetCreateRunner(CreateRunner runner) { CreateRun() = std::move(runner); }

int COfflinePropsCategoriesDlg::OnCreate()
{
    auto* tree = new COfflineCategoryTreeCtrl(this, this);
    tree->setProperty("controlId", kTreeId);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(true);
    tree->setFrameShape(QFrame::NoFrame);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree = tree;
    // Repeated here because only now is there a tree to colour.
    ApplyColors();
    FillTree();
    m_tree->show();
    return 0;
}

void COfflinePropsCategoriesDlg::ApplyColors()
{
    COfflinePropertyDialog::ApplyColors();
    if (m_tree == nullptr)
        return;
    QPalette colours = m_tree->palette();
    colours.setColor(QPalette::Base, SchemeColor(22));
    colours.setColor(QPalette::Text, SchemeColor(24));
    m_tree->setPalette(colours);
}

void COfflinePropsCategoriesDlg::OnSize(int cx, int cy)
{
    if (m_tree != nullptr)
        m_tree->setGeometry(0, 0, cx, cy);
}

// Rebuilds all items from the category tree, then restores the ticks from the current records.
// Items keep bare node pointers, so the nodes must stay alive as long as the items do.
void COfflinePropsCategoriesDlg::FillTree()
{
    if (m_tree == nullptr)
        return;
    m_filling = true;
    m_tree->clear();
    if (m_categories != nullptr) {
        // A named std::function lets the lambda call itself, which it does once per level. The
        // parent is null at the top level, where items go straight into the widget.
        const std::function<void(CTree::Node*, QTreeWidgetItem*)> fill = [&](CTree::Node* node,
                                                                            QTreeWidgetItem* parent) {
            for (CTree::Node* child = m_categories->GetFirstChild(node); child != nullptr;
                 child = m_categories->GetNextSibling(child)) {
                const CCategory* category = CCategoryTree::GetItem(child);
                if (category == nullptr)
                    continue;
                auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
                item->setText(0, QString::fromStdU16String(category->GetName()));
                item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(child)));
                // Without Qt::ItemIsUserCheckable the view never toggles a box by itself. The box
                // is still drawn, because SetTickState gives the item a check state.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                SetTickState(item, kUnticked);
                fill(child, item);
                // Sorts one level once its items are all in place; the top level follows after the
                // whole walk.
                item->sortChildren(0, Qt::AscendingOrder);
            }
        };
        fill(m_categories->GetRoot(), nullptr);
        m_tree->sortItems(0, Qt::AscendingOrder);
    }
    m_filling = false;
    UpdateCheckStates();
}

// Walks all items, collapsed ones included, and returns the first whose category has this id, or
// null if there is none.
QTreeWidgetItem* COfflinePropsCategoriesDlg::FindItem(std::int64_t categoryId) const
{
    if (m_tree == nullptr)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        auto* node = static_cast<CTree::Node*>((*it)->data(0, kNodeRole).value<void*>());
        if (const CCategory* category = CCategoryTree::GetItem(node); category && category->GetID() == categoryId)
            return *it;
    }
    return nullptr;
}

COfflinePropsCategoriesDlg::TickState COfflinePropsCategoriesDlg::GetTickState(const QTreeWidgetItem* item) const
{
    return item != nullptr ? static_cast<TickState>(item->data(0, kStateRole).toInt()) : kUnticked;
}

// Writes the state twice: as our own value, which GetTickState reads back, and as the Qt check
// state, which is what gets drawn. Changing a tick in any other way would let the two drift apart.
void COfflinePropsCategoriesDlg::SetTickState(QTreeWidgetItem* item, TickState state)
{
    item->setData(0, kStateRole, static_cast<int>(state));
    item->setCheckState(0, state == kTicked    ? Qt::Checked
                           : state == kPartial ? Qt::PartiallyChecked
                                               : Qt::Unchecked);
}

void COfflinePropsCategoriesDlg::SetFiles(const OfflineRecords& records)
{
    m_records = records;
    UpdateCheckStates();
}

// Sets every item anew from what the records hold. If the states are 7 in full and 9 partial, item
// 7 is ticked, item 9 is partial and an item 12 is unticked, whatever they showed before.
void COfflinePropsCategoriesDlg::UpdateCheckStates()
{
    if (m_tree == nullptr)
        return;
    const std::vector<OfflineCategoryState> states = FindCategoryStates(m_records);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        auto* node = static_cast<CTree::Node*>((*it)->data(0, kNodeRole).value<void*>());
        const CCategory* category = CCategoryTree::GetItem(node);
        TickState state = kUnticked;
        if (category != nullptr)
            for (const OfflineCategoryState& held : states)
                if (held.id == category->GetID())
                    state = held.partial ? kPartial : kTicked;
        SetTickState(*it, state);
    }
}

void COfflinePropsCategoriesDlg::ClickTick(QTreeWidgetItem* item)
{
    if (item == nullptr)
        return;
    auto* node = static_cast<CTree::Node*>(item->data(0, kNodeRole).value<void*>());
    const CCategory* category = CCategoryTree::GetItem(node);
    if (category == nullptr)
        return;
    // A partial category clicked is taken away from every record.
    const bool assign = GetTickState(item) == kUnticked;
    SetTickState(item, assign ? kTicked : kUnticked);
    // The records change before the notice goes out, so a receiver that reads them while handling
    // the message finds the new assignment.
    AssignCategory(m_records, category->GetID(), assign);
    if (m_notify != nullptr)
        SendMessage(orquil::widgets::HandleFromWidget(m_notify), WM_OFFLINE_PROPERTY_CHANGED,
                    kOfflineCategoriesChanged, 0);
}

// Runs the create dialog with the given item's category as the proposed parent and adds an item
// for the result. The existing items stay, so their ticks and expansion are not lost to a refill.
void COfflinePropsCategoriesDlg::CreateCategory(QTreeWidgetItem* item)
{
    if (m_categories == nullptr || m_tree == nullptr)
        return;
    auto* node = item != nullptr ? static_cast<CTree::Node*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
    UINT defaultName = IDS_NEW_CATEGORY_NAME;
    if (node != nullptr) {
        // The people category is looked up by its localized name. If the clicked category has the
        // same root id, the proposed name is string 1247, otherwise 1250; it is also 1250 when no
        // item was clicked or the people category is not found.
        CTree::Node* people = m_categories->FindChild(nullptr, PaneText(IDS_PEOPLE));
        const CCategory* mine = CCategoryTree::GetItem(node);
        const CCategory* theirs = people != nullptr ? CCategoryTree::GetItem(people) : nullptr;
        if (mine != nullptr && theirs != nullptr && mine->GetRootID() == theirs->GetRootID())
            defaultName = IDS_NEW_PERSON;
    }
    CCategoryCreateDlg dialog(m_tree, m_categories, node, static_cast<int>(defaultName));
    const int answer = CreateRun() ? CreateRun()(dialog) : RunCategoryDialog(dialog);
    CTree::Node* created = dialog.GetResultNode();
    // An accepted dialog alone is not enough: without a result node there is nothing to show.
    if (answer != QDialog::Accepted || created == nullptr)
        return;
    // The new category stands unticked among the children of the chosen parent, sorted.
    CTree::Node* parentNode = dialog.GetParentNode();
    QTreeWidgetItem* parentItem = nullptr;
    // The parent is taken from the dialog, not from the clicked item, as the two may differ. The
    // root has no item of its own, so a category created under it becomes a top-level item.
    if (parentNode != nullptr && parentNode != m_categories->GetRoot())
        if (const CCategory* parentCategory = CCategoryTree::GetItem(parentNode))
            parentItem = FindItem(parentCategory->GetID());
    auto* added = parentItem != nullptr ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
    if (const CCategory* category = CCategoryTree::GetItem(created))
        added->setText(0, QString::fromStdU16String(category->GetName()));
    added->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(created)));
    added->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SetTickState(added, kUnticked);
    if (parentItem != nullptr) {
        parentItem->sortChildren(0, Qt::AscendingOrder);
        // Opens the parent so that the new category can be seen at once.
        parentItem->setExpanded(true);
    } else {
        m_tree->sortItems(0, Qt::AscendingOrder);
    }
}

// ---- the pane ----

COfflinePropertyPane::COfflinePropertyPane(CDataManager* data, QWidget* parent) : CWnd(parent), m_data(data)
{
    setObjectName(QStringLiteral("ImportPropertyPane"));
}

COfflinePropertyPane::~COfflinePropertyPane()
{
    // The pages go before the template they edit: an edit still open commits into it.
    if (m_initialized) {
        // Left to Qt, these children would be deleted in the base class destructor, after the
        // member m_template is already gone. The strip goes first because its callback reaches
        // into both pages.
        delete m_tabs;
        delete m_categoryPage;
        delete m_metadata;
        m_tabs = nullptr;
        m_categoryPage = nullptr;
        m_metadata = nullptr;
        m_initialized = false;
    }
    m_template.reset();
}

// Builds the strip and the pages and selects the stored tab. A second call returns TRUE and
// changes nothing, so a different root or path is then ignored.
BOOL COfflinePropertyPane::Initialize(HKEY root, const std::u16string& path)
{
    if (m_initialized)
        return TRUE;
    // The key handle is kept, not just used here: OnTabChanged opens the settings through it at
    // every tab change, so it must stay valid as long as the pane is in use.
    m_root = root;
    m_path = path;
    m_tabs = new CPropertyTabCtrl(this);
    m_tabs->setObjectName(QStringLiteral("OrquilTabCtrl"));
    m_tabs->setProperty("controlId", kTabStripId);
    m_tabs->AddTab(QString::fromStdU16String(PaneText(IDS_METADATA_TAB)), kOfflineMetadataTab);
    m_tabs->AddTab(QString::fromStdU16String(PaneText(IDS_CATEGORIES_TAB)), kOfflineCategoriesTab);
    m_tabs->onSelChange = [this] { OnTabChanged(); };
    m_tabs->show();
    // The notices go to the parent when it is a window of ours, else to the pane (which lets
    // them be); a dialog's owner frame must never receive them.
    QWidget* notify = dynamic_cast<CWnd*>(parentWidget()) != nullptr ? parentWidget() : static_cast<QWidget*>(this);
    m_metadata = new COfflinePropsMetadataDlg(m_data, notify, this);
    m_metadata->setObjectName(QStringLiteral("OrquilMetadataCtrl"));
    m_metadata->Create(u"OrquilMetadataCtrl", RECT{0, 0, 0, 0}, this, kMetadataPageId);
    CCategoryTree* shared = m_data != nullptr ? GetCategoryTreeHolder().GetTree(m_data, false) : nullptr;
    if (shared == nullptr && m_data != nullptr) {
        // The first tree built becomes the program's shared one; the holder keeps it.
        delete GetCategoryTreeHolder().GetTree(m_data, true);
        shared = GetCategoryTreeHolder().GetTree(m_data, false);
    }
    m_categoryPage = new COfflinePropsCategoriesDlg(shared, notify, this);
    m_categoryPage->setObjectName(QStringLiteral("OrquilCategoriesCtrl"));
    m_categoryPage->Create(u"OrquilCategoriesCtrl", RECT{0, 0, 0, 0}, this, kCategoriesPageId);
    CRegistrySettings settings;
    settings.Open(m_root, m_path.c_str());
    // A missing value reads as 0, and any value that is not one of the two tab ids falls back to
    // the metadata tab.
    const std::int32_t stored = settings.ReadInt(kOfflineTabValue, 0);
    m_tabs->SetCurSelById(stored == kOfflineMetadataTab || stored == kOfflineCategoriesTab ? stored
                                                                                          : kOfflineMetadataTab);
    // Called directly so that one page is hidden and the other shown from the start. It needs both
    // pages to exist, hence its place after their creation.
    OnTabChanged();
    // Must be set before RecalcLayout, since OnSize returns at once while it is false. Until here
    // that same test keeps early size and paint events away from pages not yet built.
    m_initialized = true;
    RecalcLayout();
    return m_initialized ? TRUE : FALSE;
}

void COfflinePropertyPane::SelectTab(int id)
{
    if (m_tabs != nullptr && m_tabs->SetCurSelById(id))
        OnTabChanged();
}

// Stores the selected tab id, then hides both pages and shows the matching one, so two pages are
// never visible together. An id that belongs to neither page is stored but leaves the pages as
// they are.
void COfflinePropertyPane::OnTabChanged()
{
    const int current = m_tabs->GetCurSelId();
    CRegistrySettings settings;
    settings.Open(m_root, m_path.c_str());
    settings.WriteInt(kOfflineTabValue, current);
    if (current != kOfflineMetadataTab && current != kOfflineCategoriesTab)
        return;
    m_metadata->hide();
    m_categoryPage->hide();
    QWidget* shown = current == kOfflineMetadataTab ? static_cast<QWidget*>(m_metadata) : m_categoryPage;
    shown->show();
    shown->setFocus(Qt::OtherFocusReason);
}

void COfflinePropertyPane::RecalcLayout() { OnSize(width(), height()); }

// Puts the strip along the bottom and the pages above it, inside a one-pixel border. For 300 by
// 400 with a strip of 24, the strip starts at y = 376 and the pages cover x 1 to 298 and y 1 to
// 375. The max calls keep a very small pane from giving negative sizes.
void COfflinePropertyPane::OnSize(int cx, int cy)
{
    if (!m_initialized)
        return;
    const int strip = m_tabs->GetStripHeight();
    m_tabs->setGeometry(0, cy - strip, cx, strip);
    const QRect page(1, 1, std::max(cx - 2, 0), std::max(cy - strip - 1, 0));
    m_metadata->setGeometry(page);
    m_categoryPage->setGeometry(page);
}

void COfflinePropertyPane::paintEvent(QPaintEvent*)
{
    if (!m_initialized)
        return;
    QPainter painter(this);
    painter.setPen(QPen(SchemeColor(124), 1));
    // Draws the border on the left, top and right in the pixels OnSize leaves free; the bottom has
    // no line, as the strip is there. With a height of 400 and a strip of 24 the left line ends at
    // y = 375 and the right one at 376.
    const int bottom = height() - m_tabs->GetStripHeight() - 1;
    const int right = width() - 1;
    painter.drawLine(0, bottom, 0, 0);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(right, 0, right, bottom + 1);
}

// Switches the pane to a record of its own, which it owns from then on.
void COfflinePropertyPane::BindTemplate(CImportSession* session)
{
    m_templateBound = true;
    m_template = std::make_unique<CImportFileMetadata>(session);
    // SetFiles does nothing while the flag is set, so it is lowered for this one call and raised
    // again afterwards. From then on a change of selection elsewhere cannot replace the template.
    m_templateBound = false;
    SetFiles({m_template.get()});
    m_templateBound = true;
}

// Passes the records to both pages, unless a template is bound, in which case the call is ignored.
// Before Initialize the list is only kept, as there are no pages to take it.
void COfflinePropertyPane::SetFiles(const OfflineRecords& records)
{
    if (m_templateBound)
        return;
    m_records = records;
    if (!m_initialized)
        return;
    m_categoryPage->SetFiles(m_records);
    m_metadata->SetFiles(m_records);
}

void COfflinePropertyPane::ApplyPreset(const ImportOrganizePreset& preset)
{
    if (m_metadata != nullptr)
        m_metadata->ApplyPreset(preset);
}

// Copies the template into the record of every checked file and leaves unchecked ones alone.
// Without a bound template it does nothing, so ordinary selected records are never spread over
// other files.
void COfflinePropertyPane::ApplyTemplateToCheckedFiles()
{
    if (!m_templateBound || m_records.empty() || m_records.front() == nullptr)
        return;
    // With a template bound, the list holds just that one record, so the front entry is the
    // template itself.
    CImportFileMetadata* source = m_records.front();
    CImportSession* session = source->GetSession();
    IImportItems* items = session != nullptr ? session->GetFileList() : nullptr;
    if (items == nullptr)
        return;
    for (int row = 0; row < items->GetItemCount(); ++row) {
        if (!items->IsItemChecked(row))
            continue;
        // A checked row without a metadata record is passed over, and the loop goes on with the
        // next one.
        if (CImportFileMetadata* record = items->GetItemMetadata(row))
            record->CopyFrom(*source);
    }
}

} // namespace orquil::importdialog

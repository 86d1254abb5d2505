/*
 * Fills a tree widget with the sections of the browser's view filter and turns clicks on its rows
 * into selections in the file list. BuildSelectiveBrowsingTree supplies nested rows; RefreshTree
 * flattens them into m_rows and stores each row's index in its tree item, which is how clicks,
 * menus and GetContextItem get from an item back to its data. Browser notifications reach Update,
 * which rebuilds the tree, so items, row pointers and indexes hold only until the next fill.
 * Commands picked from a menu go to the frame window as WM_COMMAND.
 */
#include "browser/CSelectiveBrowsingPane.h"

#include "browser/CFileListController.h"
#include "browser/CViewFilter.h"
#include "browser/CWrapperWnd.h"
#include "browser/FolderTreeEntries.h"
#include "browser/IBrowser.h"
#include "browser/UpdateTypes.h"
#include "browser/scope/SelectiveBrowsingTree.h"
#include "options/COptions.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CTreeCtrl.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/bars/MenuResource.h"

#include <QFont>
#include <QHeaderView>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <optional>

namespace {

constexpr char16_t kSbPaneProgramKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
// Both names go to LoadPaneState in OnCreate and to ClosePaneState in OnDestroy; the two calls
// must agree on them, or the width and mode are not found again.
constexpr char16_t kSbPaneWidthValue[] = u"SBPaneWidth";
constexpr char16_t kSbPaneAutoHideValue[] = u"SBPaneAutoHide";

std::u16string SbPaneCaption(int id)
{
    // Command strings read "prompt\nlabel"; the caption is the label.
    std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    // The cut is at the last newline: "Show pane\nBrowse" gives "Browse", and a string without a
    // newline is used whole.
    if (const auto cut = text.rfind(u'\n'); cut != std::u16string::npos)
        text = text.substr(cut + 1);
    return text;
}

// Index of the item's row in m_rows. Qt::UserRole itself holds the row's kind.
constexpr int kSbPaneRowRole = Qt::UserRole + 1;
/// Whether the row's section is part of the scope.
constexpr int kSbPaneInScopeRole = Qt::UserRole + 2;
// Shared by the delegate's painting, its size hint and HeadOptionsArea, so the clickable area
// stays on the painted band.
constexpr int kSbPaneRowHeight = 20;

QColor SbPaneScheme(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A range test: it holds only while the head kinds are numbered without another kind between them.
bool SbPaneIsHead(int kind)
{
    return kind >= orquil::scope::kSbFoldersHead && kind <= orquil::scope::kSbCalendarHead;
}

bool SbPaneIsGroup(int kind)
{
    using namespace orquil::scope;
    return kind == kSbRatingsGroup || kind == kSbLabelsGroup || kind == kSbCategoriesGroup || kind == kSbMetadataGroup ||
           kind == kSbKeywordsGroup;
}

/// Draws the rows in the scheme's colours: heads as bands three rows high with a mark for their
/// menu, groups on their own background, rows dimmed while their section is outside the scope.
class SbPaneRowDelegate final : public QStyledItemDelegate {
public:
    /// hotHead answers whether a head is lit: only while the mouse is over its options area.
    SbPaneRowDelegate(QObject* parent, std::function<bool(const QModelIndex&)> hotHead)
        : QStyledItemDelegate(parent), m_hotHead(std::move(hotHead))
    {
    }

    // Draws each row completely and never calls the base paint, so whatever a row should show has
    // to come from the item's data roles and be drawn here.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int kind = index.data(Qt::UserRole).toInt();
        const bool inScope = index.data(kSbPaneInScopeRole).toBool();
        // Groups, embed pending and tagged never light up under the mouse.
        const bool hot = SbPaneIsHead(kind) ? m_hotHead && m_hotHead(index)
                                            : (option.state & QStyle::State_MouseOver) &&
                                                  orquil::scope::IsSelectiveRowHot(kind);
        const bool selected = option.state & QStyle::State_Selected;
        const QString text = index.data(Qt::DisplayRole).toString();
        painter->save();
        QRect rect = option.rect;
        if (SbPaneIsHead(kind)) {
            // The first row height stays empty; the band below holds title and note.
            rect.setTop(rect.top() + kSbPaneRowHeight);
            QLinearGradient band(rect.topLeft(), rect.bottomLeft());
            band.setColorAt(0, SbPaneScheme(100));
            band.setColorAt(1, SbPaneScheme(101));
            painter->fillRect(rect, band);
            // RefreshTree joins title and note with this newline. With a note the box is split at
            // its middle, the title above and the note below; a title alone is centred.
            const QStringList lines = text.split(QLatin1Char('\n'));
            QFont bold = option.font;
            bold.setBold(inScope);
            // The 22 pixels kept free on the right hold the menu mark, which spans 17 to 12 pixels
            // from the band's right edge.
            const QRect box = rect.adjusted(4, 6, -22, -6);
            const int middle = box.center().y();
            painter->setPen(SbPaneScheme(hot ? 26 : 102));
            painter->setFont(bold);
            if (lines.size() > 1) {
                painter->drawText(QRect(box.left(), box.top(), box.width(), middle - box.top()),
                                  Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                                  painter->fontMetrics().elidedText(lines[0], Qt::ElideRight, box.width()));
                painter->setFont(option.font);
                painter->setPen(SbPaneScheme(hot ? 26 : 24));
                painter->drawText(QRect(box.left(), middle, box.width(), box.bottom() - middle),
                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[1]);
            } else {
                painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, lines.value(0));
            }
            // The mark of the head's menu.
            const int right = rect.right() - 2;
            QPainterPath mark;
            mark.moveTo(right - 15, middle - 4);
            mark.lineTo(right - 10, middle);
            mark.lineTo(right - 15, middle + 4);
            mark.closeSubpath();
            painter->fillPath(mark, SbPaneScheme(24));
        } else if (SbPaneIsGroup(kind)) {
            painter->fillRect(rect, SbPaneScheme(6));
            painter->setPen(SbPaneScheme(hot ? 26 : 24));
            painter->setFont(option.font);
            painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        } else {
            if (selected)
                painter->fillRect(rect, SbPaneScheme(12));
            const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
            int left = 2;
            if (!icon.isNull()) {
                // Half blended while the section is outside the scope.
                painter->setOpacity(inScope ? 1.0 : 0.5);
                icon.paint(painter, QRect(rect.left(), rect.top() + 2, 16, 16));
                // Full opacity must be back before the text is drawn: text outside the scope is
                // dimmed by its colour entry, not by blending.
                painter->setOpacity(1.0);
                left = 20;
            }
            // Being outside the scope outranks the mouse, and selection changes the text colour
            // only of a hot row: a selected row without the mouse over it keeps entry 8.
            const int entry = !inScope ? 9 : hot ? (selected ? 11 : 10) : 8;
            painter->setPen(SbPaneScheme(entry));
            painter->setFont(option.font);
            painter->drawText(rect.adjusted(left, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width() - left));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int kind = index.data(Qt::UserRole).toInt();
        const int lines = static_cast<int>(index.data(Qt::DisplayRole).toString().count(QLatin1Char('\n'))) + 1;
        // Heads are three rows high, a group of several items two.
        const int rows = SbPaneIsHead(kind) ? 3 : SbPaneIsGroup(kind) ? std::min(lines, 2) : 1;
        size.setHeight(rows * kSbPaneRowHeight);
        return size;
    }

private:
    // May be empty; heads are then never lit.
    std::function<bool(const QModelIndex&)> m_hotHead;
};

/// The date rows' picture: the fourth cell of the tree glyph strip of the scheme and screen, or,
/// while the strip holds only the expand glyphs, a drawn calendar leaf in the scheme's colours.
QIcon SbPaneDateIcon(int dpi)
{
    const bool dark = GetColorScheme() == SchemeDark;
    const int resource = dpi >= 144 ? (dark ? 21969 : 22132) : (dark ? 507 : 22131);
    // A bitmap that cannot be loaded leaves a null image of height 0, which fails the test below
    // and leads to the drawn leaf.
    QImage strip(orquil::lang::BundleFilePath(QStringLiteral("bitmaps/%1.bmp").arg(resource)));
    const int cell = strip.height();
    // Cells are square, as wide as the strip is high. A 64 by 16 strip has four and the copy
    // starts at x 48; a 32 by 16 strip has two and falls through to the leaf.
    if (cell > 0 && strip.width() >= 4 * cell) {
        QImage glyph = strip.copy(3 * cell, 0, cell, cell).convertToFormat(QImage::Format_ARGB32);
        // Magenta is the strip's transparent colour. It is cleared before the smooth scaling,
        // which would otherwise mix it into the glyph's edges. The mask leaves alpha out of the
        // comparison.
        for (int y = 0; y < glyph.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(glyph.scanLine(y));
            for (int x = 0; x < glyph.width(); ++x)
                if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                    line[x] = 0;
        }
        return QIcon(QPixmap::fromImage(glyph.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    QImage leaf(16, 16, QImage::Format_ARGB32_Premultiplied);
    leaf.fill(Qt::transparent);
    QPainter p(&leaf);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = SbPaneScheme(24);
    p.setPen(ink);
    p.setBrush(SbPaneScheme(22).lighter(115));
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 1.5, 1.5);
    // The leaf's head band with its two rings, then a grid of days.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 50));
    p.drawRect(QRectF(2, 3, 12, 3));
    p.setPen(QPen(ink, 1.2));
    p.drawLine(QPointF(5, 1), QPointF(5, 4));
    p.drawLine(QPointF(11, 1), QPointF(11, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The twelve days run from x 3.5 to 12.4 and from y 7.5 to 13.2, inside the leaf's outline,
    // which ends at 14.5 both ways.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            p.drawRect(QRectF(3.5 + column * 2.5, 7.5 + row * 2.2, 1.4, 1.3));
    // The painter has to finish with the image before the image is turned into a pixmap.
    p.end();
    return QIcon(QPixmap::fromImage(leaf));
}

/// Notes where in the tree the last button went down, so a click on a head can tell its options
/// area from the rest, and hands on where the mouse moves (nothing once it leaves).
class SbPaneClickSpot final : public QObject {
public:
    // The spot is a reference to the pane's own member: the press is written here and read when
    // itemClicked arrives.
    SbPaneClickSpot(QObject* parent, std::optional<QPoint>& spot, std::function<void(std::optional<QPoint>)> moved)
        : QObject(parent), m_spot(spot), m_moved(std::move(moved))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // Viewport coordinates, the same that itemAt and visualItemRect use, so the point can be
        // compared with them directly.
        case QEvent::MouseButtonPress: m_spot = static_cast<QMouseEvent*>(event)->position().toPoint(); break;
        case QEvent::MouseMove: m_moved(static_cast<QMouseEvent*>(event)->position().toPoint()); break;
        case QEvent::Leave: m_moved(std::nullopt); break;
        default: break;
        }
        // The base filter answers false, so the tree still handles the events noted here.
        return QObject::eventFilter(watched, event);
    }

private:
    std::optional<QPoint>& m_spot;
    std::function<void(std::optional<QPoint>)> m_moved;
};

// One runner for all panes of the process. While it is empty, ShowRowMenu runs the real menu.
CSelectiveBrowsingPane::MenuRunner& SbPaneMenuRunner()
{
    static CSelectiveBrowsingPane::MenuRunner runner;
    return runner;
}

} // namespace

CSelectiveBrowsingPane::CSelectiveBrowsingPane(IBrowser* browser, CWrapperWnd* wrapper)
    : CBasePane(browser, wrapper), m_pWrapper(wrapper), m_registryPath(kSbPaneProgramKey)
{
}

CSelectiveBrowsingPane::~CSelectiveBrowsingPane()
{
    if (m_observing && m_owner)
        m_owner->GetObservable()->RemoveObserver(this);
    // Called from this destructor and not left to a base class, because virtual handlers still
    // resolve to this class here. OnDestroy sets m_pInfoPane to null, so the delete that follows
    // does nothing if it has run.
    DestroyHandle();
    // A pane that lost its handle early still owns its caption strip.
    delete m_pInfoPane;
}

// The pane starts hidden with an empty rectangle; its strip and tree are made in OnCreate.
BOOL CSelectiveBrowsingPane::Create(QWidget* frame)
{
    setObjectName(QStringLiteral("SelectiveBrowsingPane"));
    hide();
    return CWnd::Create({}, RECT{0, 0, 0, 0}, frame, kControlId);
}

// The order matters: RefreshTree returns at once without a tree, and OnSize places only the
// children that exist, so both run after the strip and the tree are made.
int CSelectiveBrowsingPane::OnCreate()
{
    LoadPaneState(m_registryPath, kSbPaneWidthValue, kSbPaneAutoHideValue, m_dpi.ScaleX(kDefaultWidth));

    m_pInfoPane = new CSelectiveBrowsingInfoPane(TRUE, this);
    m_pInfoPane->Create(CSelectiveBrowsingInfoPane::kControlId, this);
    m_pInfoPane->SetCaption(SbPaneCaption(kCaptionString));
    m_pInfoPane->show();
    m_pTree = new QTreeWidget(this);
    m_pTree->setObjectName(QStringLiteral("SelectiveBrowsingTree"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // m_hotHead counts top-level items, so an index with a parent is ruled out first: the child in
    // row 0 of a section is not head 0.
    m_pTree->setItemDelegate(new SbPaneRowDelegate(m_pTree, [this](const QModelIndex& index) {
        return m_hotHead >= 0 && !index.parent().isValid() && index.row() == m_hotHead;
    }));
    // The tree's own background and text in the scheme's colours.
    QPalette colours = m_pTree->palette();
    colours.setColor(QPalette::Base, SbPaneScheme(22));
    colours.setColor(QPalette::Text, SbPaneScheme(24));
    m_pTree->setPalette(colours);
    // Without tracking Qt reports mouse moves only while a button is held, and a head would not
    // light up under a passing mouse.
    m_pTree->setMouseTracking(true);
    m_pTree->viewport()->setMouseTracking(true);
    m_pTree->viewport()->installEventFilter(
        new SbPaneClickSpot(m_pTree, m_clickSpot, [this](std::optional<QPoint> at) { TrackHotHead(at); }));
    // The spot is used once. An itemClicked with no new press before it then carries no position,
    // which ClickRow treats like a click inside the options area.
    QObject::connect(m_pTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        const std::optional<QPoint> at = m_clickSpot;
        m_clickSpot.reset();
        ClickRow(item, at);
    });
    QObject::connect(m_pTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Heads open their menus on a click; a right click opens only the rows' menus.
        QTreeWidgetItem* item = m_pTree->itemAt(at);
        const orquil::scope::SelectiveBrowsingRow* row = RowOf(item);
        if (row && !SbPaneIsHead(row->kind))
            ShowRowMenu(item, m_pTree->viewport()->mapToGlobal(at));
    });
    m_pTree->show();
    // m_observing records that the registration took place, so the pane never removes itself from
    // an observable it did not join.
    if (m_owner && m_owner->GetObservable()) {
        m_owner->GetObservable()->AddObserver(this);
        m_observing = true;
    }
    RefreshTree();
    OnSize(width(), height());
    return 0;
}

// The hint has to be an UpdateType, since it is cast without a check; a null hint is ignored.
bool CSelectiveBrowsingPane::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    // The argument is a bit mask by head position: 1 for the first section, 2 for the second, 4
    // for the third, 0 for none. The tree is rebuilt in full whatever the mask; it only decides
    // what comes back open.
    switch (update->GetCode()) {
    // Only a section filled again opens; a repaint or a rename keeps what the user closed.
    case 19: RefreshTree(1); return true;
    case 22: RefreshTree(kAllSbSections); return true;
    case 27: RefreshTree(4); return true;
    case 43: RefreshTree(2); return true;
    case 20:
    case 41:
    case 42:
    case 44:
    case 76: RefreshTree(0); return true;
    case UpdateCode::OptionsUpdated:
        // The category tree options (icons, match all) show at once.
        if (const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update); options && (options->GetFlags() & 4))
            RefreshTree(0);
        return false;
    default: return false;
    }
}

// Open states are read before the clear, because they live in the items that the clear deletes.
// Pointers to items or rows taken before this call must not be used after it.
void CSelectiveBrowsingPane::RefreshTree(unsigned refilledSections)
{
    if (!m_pTree)
        return;
    CViewFilter* scope = m_owner ? m_owner->GetViewFilter() : nullptr;
    // Heads by position, groups by kind: what was closed stays closed unless its section is refilled.
    std::vector<bool> headOpen;
    std::vector<std::pair<int, bool>> groupOpen;
    for (int i = 0; i < m_pTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* head = m_pTree->topLevelItem(i);
        headOpen.push_back(head->isExpanded());
        for (int j = 0; j < head->childCount(); ++j)
            if (SbPaneIsGroup(head->child(j)->data(0, Qt::UserRole).toInt()))
                groupOpen.emplace_back(head->child(j)->data(0, Qt::UserRole).toInt(), head->child(j)->isExpanded());
    }
    m_pTree->clear();
    m_rows.clear();
    // Both numbers refer to the content just dropped. A refill therefore also forgets the picked
    // row, and GetContextItem has nothing to return until a row is picked again.
    m_selectedRow = -1;
    m_hotHead = -1;
    // Without a view filter the tree stays empty. The next fill then finds no remembered heads and
    // opens them all.
    if (!scope)
        return;
    orquil::scope::CaptionContext context;
    bool showIcons = true;
    if (COptions* options = m_owner->GetOptions()) {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        // The options are copied to locals while the guard is held. When no values come back,
        // icons are shown and both match options count as off.
        if (const CCategoryTreeOptions* values = guard.Lock()) {
            context.categoryMatchAll = values->CategoryTreeMatchAll != 0;
            context.keywordMatchAll = values->KeywordTreeMatchAll != 0;
            showIcons = values->CategoryShowIcons != 0;
        }
    }
    const QColor dim = m_pTree->palette().color(QPalette::Disabled, QPalette::Text);
    // Made again at each fill, so a scheme change shows with the next one.
    m_dateIcon = SbPaneDateIcon(m_dpi.GetDpiY());
    for (const orquil::scope::SelectiveBrowsingRow& head :
         orquil::scope::BuildSelectiveBrowsingTree(scope->GetSelection(), context)) {
        auto* item = new QTreeWidgetItem(m_pTree);
        // A section outside the scope says so under its title; one in it is bold.
        const std::u16string text = head.note.empty() ? head.text : head.text + u"\n" + head.note;
        item->setText(0, QString::fromStdU16String(text));
        item->setData(0, Qt::UserRole, head.kind);
        // Taken before the row is appended, so it is the slot the row is about to get. A head with
        // two childless children gets 0, the children 1 and 2, and the next head 3.
        item->setData(0, kSbPaneRowRole, static_cast<int>(m_rows.size()));
        item->setData(0, kSbPaneInScopeRole, head.included);
        // A head selects nothing: a click opens its menu or lets go of the list's pick.
        item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        if (!head.tooltip.empty())
            item->setToolTip(0, QString::fromStdU16String(head.tooltip));
        QFont font = item->font(0);
        font.setBold(head.included);
        item->setFont(0, font);
        // The children get entries of their own in AddRows, so the stored copy does without them.
        orquil::scope::SelectiveBrowsingRow plain = head;
        plain.children.clear();
        m_rows.push_back(std::move(plain));
        AddRows(item, head.children, !head.included, dim, showIcons);
        const int position = m_pTree->indexOfTopLevelItem(item);
        // With mask 4 the head at position 2 tests bit 1 << 2 = 4 and counts as refilled, while
        // those at 0 and 1 do not.
        const bool refilled = (refilledSections & (1u << position)) != 0;
        const bool known = position < static_cast<int>(headOpen.size());
        // Filling the organize section opens its groups, never its head.
        const bool opens = refilled && head.kind != orquil::scope::kSbOrganizeHead;
        // A head without a remembered state opens. The order of the test matters: headOpen is read
        // only once the position is known to lie inside it.
        item->setExpanded(opens || !known || headOpen[static_cast<std::size_t>(position)]);
        // AddRows leaves groups open, so a refilled section needs nothing more; in the others each
        // group gets back the state saved under its kind.
        for (int j = 0; !refilled && j < item->childCount(); ++j) {
            QTreeWidgetItem* group = item->child(j);
            const int kind = group->data(0, Qt::UserRole).toInt();
            for (const auto& [was, open] : groupOpen)
                if (was == kind)
                    group->setExpanded(open);
        }
    }
}

void CSelectiveBrowsingPane::OnDestroy()
{
    if (m_observing && m_owner)
        m_owner->GetObservable()->RemoveObserver(this);
    // Keeps the destructor from removing the observer again when the handle is destroyed before
    // the object.
    m_observing = false;
    ClosePaneState(m_saved, m_registryPath, kSbPaneWidthValue, kSbPaneAutoHideValue);
    delete m_pInfoPane;
    // OnSize, UpdateInfoPane and the destructor all test or delete this pointer, so it must not
    // keep the old address.
    m_pInfoPane = nullptr;
}

// The children end where the grip strip at the right edge begins; laid over it, they would take
// its mouse input. In a pane lower than the caption strip, the strip is cut to the pane's height
// and the tree gets none.
void CSelectiveBrowsingPane::OnSize(int cx, int cy)
{
    SetGripRect(RECT{std::max(0, cx - kGripWidth), 0, cx, cy});
    const int width = std::max(0, cx - kGripWidth);
    const int infoHeight = std::min(std::max(0, cy), m_dpi.ScaleY(kInfoHeight));
    if (m_pInfoPane)
        m_pInfoPane->setGeometry(0, 0, width, infoHeight);
    if (m_pTree)
        m_pTree->setGeometry(0, infoHeight, width, std::max(0, cy - infoHeight));
}

// TRUE only if the wrapper placed the contents pane beside the new rectangle; FALSE without a
// wrapper.
BOOL CSelectiveBrowsingPane::OnPaneMoved(const RECT& rect)
{
    return m_pWrapper && m_pWrapper->PlaceTOCPaneBeside(rect) ? TRUE : FALSE;
}

void CSelectiveBrowsingPane::OnSlideStep()
{
    if (m_pWrapper)
        m_pWrapper->FollowSelectiveBrowsingPane();
}

void CSelectiveBrowsingPane::UpdateInfoPane()
{
    if (m_pInfoPane)
        m_pInfoPane->Refresh();
}

void CSelectiveBrowsingPane::SetIconSource(IconSource source)
{
    // Icons are put into the items during a fill, so a new source shows only after another one.
    m_icons = std::move(source);
    RefreshTree();
}

// An empty icon means none is set on the item, and the delegate then starts the text at 2 instead
// of 20.
QIcon CSelectiveBrowsingPane::RowIcon(const orquil::scope::SelectiveBrowsingRow& row, bool showIcons) const
{
    using namespace orquil::scope;
    // Folder and date rows always show theirs; the organize rows follow the option.
    // A folder shows the icon the folder trees give it (a shortcut its own).
    if (row.kind == kSbFolder)
        return CTreeCtrl::IconForIndex(orquil::trees::GetTreeIconIndex(row.folder));
    if (row.kind == kSbDateRange)
        return m_dateIcon;
    // Folder and date rows are answered above, so they keep their icons even when no source has
    // been set.
    if (!m_icons.icon || !showIcons)
        return {};
    switch (row.kind) {
    case kSbImageWell: return m_icons.icon(353);
    case kSbEmbedPending: return m_icons.icon(21834);
    case kSbUncategorized: return m_icons.icon(354);
    case kSbNoKeywords: return m_icons.icon(22756);
    case kSbTagged: return m_icons.icon(10658);
    case kSbMetadataValue: return m_icons.icon(21477);
    // The icons are numbered by rating: 0 gives 2114, 3 gives 2117. A row without a rating value
    // gets none.
    case kSbRating: return row.rating ? m_icons.icon(2114 + static_cast<UINT>(*row.rating)) : QIcon();
    case kSbLabel: {
        if (!row.label)
            return {};
        // Index 2 gives icon 22325. Empty label text and a negative lookup result both end at
        // 22323.
        const int label = row.label->empty() ? 0 : GetColorLabelMapper().GetLabelIndex(*row.label);
        return m_icons.icon(22323 + static_cast<UINT>(std::max(0, label)));
    }
    case kSbCategory: {
        // The category callback may be missing even when the icon callback is set; that and an
        // answer of 0 both mean no icon.
        const std::uint32_t icon = row.category && m_icons.categoryIcon ? m_icons.categoryIcon(row.category->GetID()) : 0;
        return icon != 0 ? m_icons.icon(icon) : QIcon();
    }
    default: return {};
    }
}

// Recurses depth first, appending each row to m_rows before its children. The dimmed flag comes
// from the head and holds for the whole section at every depth.
void CSelectiveBrowsingPane::AddRows(QTreeWidgetItem* parent,
                                     const std::vector<orquil::scope::SelectiveBrowsingRow>& children, bool dimmed,
                                     const QColor& dim, bool showIcons)
{
    for (const orquil::scope::SelectiveBrowsingRow& row : children) {
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, QString::fromStdU16String(row.text));
        item->setData(0, Qt::UserRole, row.kind);
        item->setData(0, kSbPaneRowRole, static_cast<int>(m_rows.size()));
        item->setData(0, kSbPaneInScopeRole, !dimmed);
        // Nor does a group, which only opens and closes.
        if (SbPaneIsGroup(row.kind))
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        if (const QIcon icon = RowIcon(row, showIcons); !icon.isNull())
            item->setIcon(0, icon);
        if (!row.tooltip.empty())
            item->setToolTip(0, QString::fromStdU16String(row.tooltip));
        if (dimmed)
            item->setForeground(0, dim);
        orquil::scope::SelectiveBrowsingRow plain = row;
        plain.children.clear();
        m_rows.push_back(std::move(plain));
        AddRows(item, row.children, dimmed, dim, showIcons);
        // Every row starts open; RefreshTree afterwards closes the groups that were closed before.
        item->setExpanded(true);
    }
}

// Applies to all panes, not just one. An empty runner brings back the real menu.
void CSelectiveBrowsingPane::SetMenuRunner(MenuRunner runner)
{
    SbPaneMenuRunner() = std::move(runner);
}

// The pointer leads into m_rows and is good only until the next fill. Null for a null item, such
// as itemAt gives beside the rows, and for an item without a valid index.
const orquil::scope::SelectiveBrowsingRow* CSelectiveBrowsingPane::RowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    bool ok = false;
    const int index = item->data(0, kSbPaneRowRole).toInt(&ok);
    if (!ok || index < 0 || index >= static_cast<int>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<std::size_t>(index)];
}

// Returns a copy of the row, so the caller can keep it across a refill. With no row picked the
// item comes back in its default state.
CSelectiveBrowsingPane::ContextItem CSelectiveBrowsingPane::GetContextItem() const
{
    ContextItem item;
    if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_rows.size()))
        return item;
    const orquil::scope::SelectiveBrowsingRow& row = m_rows[static_cast<std::size_t>(m_selectedRow)];
    // Heads carry no item of their own.
    if (row.kind < orquil::scope::kSbFolder || row.kind > orquil::scope::kSbNoKeywords)
        return item;
    item.kind = row.kind;
    item.row = row;
    return item;
}

// In viewport coordinates. A head at y 0 and 60 high gives an area from y 26 to 53. Empty when the
// head has no visible rectangle, so that no point lies in it.
QRect CSelectiveBrowsingPane::HeadOptionsArea(QTreeWidgetItem* head) const
{
    // The band below the empty first row, inside its margins.
    const QRect rect = m_pTree ? m_pTree->visualItemRect(head) : QRect();
    return rect.isEmpty() ? QRect() : rect.adjusted(0, kSbPaneRowHeight + 6, -2, -6);
}

QTreeWidgetItem* CSelectiveBrowsingPane::GetHotHead() const
{
    return m_pTree && m_hotHead >= 0 ? m_pTree->topLevelItem(m_hotHead) : nullptr;
}

// Runs at every mouse move over the tree, and with no position once the mouse leaves, which puts
// the light out. It repaints only when the lit head changes.
void CSelectiveBrowsingPane::TrackHotHead(std::optional<QPoint> at)
{
    if (!m_pTree)
        return;
    int hot = -1;
    if (at) {
        QTreeWidgetItem* item = m_pTree->itemAt(*at);
        const orquil::scope::SelectiveBrowsingRow* row = RowOf(item);
        if (row && SbPaneIsHead(row->kind) && !item->parent() && HeadOptionsArea(item).contains(*at))
            hot = m_pTree->indexOfTopLevelItem(item);
    }
    if (hot == m_hotHead)
        return;
    // Fetched before m_hotHead changes, since GetHotHead reads it. The old head needs a repaint to
    // lose its light as much as the new one to gain it.
    QTreeWidgetItem* before = GetHotHead();
    m_hotHead = hot;
    for (QTreeWidgetItem* item : {before, GetHotHead()})
        if (item)
            m_pTree->viewport()->update(m_pTree->visualItemRect(item));
}

// Heads open their menu or clear the list's selection, groups clear it, and other rows become the
// picked row and select their files. Only that last case leaves m_selectedRow at 0 or above.
void CSelectiveBrowsingPane::ClickRow(QTreeWidgetItem* item, std::optional<QPoint> at)
{
    using namespace orquil::scope;
    const SelectiveBrowsingRow* row = RowOf(item);
    CFileListController* list = m_owner ? m_owner->GetFileListController() : nullptr;
    if (!row) {
        m_selectedRow = -1;
        if (list)
            list->ClearSelection();
        return;
    }
    if (row->kind == kSbFoldersHead || row->kind == kSbOrganizeHead || row->kind == kSbCalendarHead) {
        m_selectedRow = -1;
        const QRect area = HeadOptionsArea(item);
        if (at && !area.contains(*at)) {
            // Beside the options area a click only lets go of the row.
            if (list)
                list->ClearSelection();
            return;
        }
        ShowRowMenu(item, m_pTree->viewport()->mapToGlobal(area.topRight()));
        return;
    }
    // Embed pending and tagged rows are named here because IsSelectiveRowHot is false for them
    // too, yet they select files further down.
    if (!IsSelectiveRowHot(row->kind) && row->kind != kSbEmbedPending && row->kind != kSbTagged) {
        // A group row only opens and closes.
        m_selectedRow = -1;
        if (list)
            list->ClearSelection();
        return;
    }
    // Set before the test for a list, so GetContextItem knows the row even when there is no list
    // to select in.
    m_selectedRow = item->data(0, kSbPaneRowRole).toInt();
    if (!list)
        return;
    bool categoryMatchAll = false;
    bool includeSubCategories = false;
    bool keywordMatchAll = false;
    // Read again at each click, so the options in force now decide, not those of the last fill.
    if (COptions* options = m_owner->GetOptions()) {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        if (const CCategoryTreeOptions* values = guard.Lock()) {
            categoryMatchAll = values->CategoryTreeMatchAll != 0;
            includeSubCategories = values->CategoryTreeIncludeSubCategories != 0;
            keywordMatchAll = values->KeywordTreeMatchAll != 0;
        }
    }
    // Each case that needs a value tests for it first: a row without one leaves the list's
    // selection as it is.
    switch (row->kind) {
    case kSbFolder:
        if (!row->folder.IsNull())
            list->SelectItemsOfFolder(row->folder);
        break;
    case kSbRating:
        // The list's own rule reads -1 as "no rating".
        if (row->rating)
            list->SelectByRating(*row->rating == 0 ? -1 : *row->rating);
        break;
    case kSbLabel:
        if (row->label) {
            // Empty text goes to the list as -1, unlike in RowIcon, where it counts as 0. A lookup
            // result of 0 selects nothing.
            const int label = row->label->empty() ? -1 : GetColorLabelMapper().GetLabelIndex(*row->label);
            if (label != 0)
                list->SelectByLabel(label);
        }
        break;
    case kSbDateRange:
        if (row->range) {
            FILETIME start{};
            FILETIME end{};
            row->range->GetStart(start);
            row->range->GetEnd(end);
            list->SelectByDateRange(start, end);
        }
        break;
    case kSbMetadataValue:
        if (row->metadata) {
            // The list takes a pointer to the filter's own node, so the node is looked up by field
            // and text at the click. If the filter no longer holds it, nothing is selected.
            CViewFilter* scope = m_owner->GetViewFilter();
            if (scope)
                for (const CMetadataValueNode& node : scope->GetMetadataValues())
                    if (node.fieldTag == row->metadata->field && node.text == row->metadata->value) {
                        list->SelectByMetadataValue(&node);
                        break;
                    }
        }
        break;
    case kSbKeyword:
        if (row->keyword)
            list->SelectByKeywords({*row->keyword}, static_cast<short>(keywordMatchAll ? 0x4000 : 0));
        break;
    // 0x8000 is the top bit of a 16-bit short: the cast keeps the bits but makes the value -32768,
    // so it has to be read as a flag and not compared as a number.
    case kSbNoKeywords: list->SelectByKeywords({}, static_cast<short>(0x8000)); break;
    case kSbImageWell: list->SelectByCategories({}, 0x200); break;
    case kSbUncategorized: list->SelectByCategories({}, 0x8); break;
    case kSbCategory:
        // The two options are separate bits: 0x4 for match all, 0x2 for subcategories, 0x6 with
        // both on.
        if (row->category)
            list->SelectByCategories({*row->category},
                                     static_cast<short>((categoryMatchAll ? 0x4 : 0) | (includeSubCategories ? 0x2 : 0)));
        break;
    case kSbEmbedPending:
    case kSbTagged: list->SelectAllFiles(); break;
    default: break;
    }
    // The frame hands the keyboard to the list shortly after, so the user goes on in the pictures
    // just picked.
    if (const HWND frame = m_owner->GetFrameWindow())
        SetTimer(frame, kFileListFocusTimer, kFileListFocusDelay);
}

void CSelectiveBrowsingPane::ShowRowMenu(QTreeWidgetItem* item, const QPoint& screenPoint)
{
    const orquil::scope::SelectiveBrowsingRow* row = RowOf(item);
    if (!row)
        return;
    // Relies on the heads being numbered below kSbFolder, the first kind that is not a head.
    const bool head = row->kind < orquil::scope::kSbFolder;
    // The row a menu opens on is the one its commands act on.
    if (!head)
        m_selectedRow = item->data(0, kSbPaneRowRole).toInt();
    // The row's kind doubles as the submenu's position in the resource, so the kinds and the menu
    // must stay in the same order. The loaded menu owns the submenu and has to outlive its use
    // below.
    std::unique_ptr<QMenu> loaded = orquil::ui::LoadMenuResource(orquil::scope::kSelectiveBrowsingMenu);
    QMenu* menu = loaded ? orquil::ui::GetSubMenu(loaded.get(), row->kind) : nullptr;
    if (!menu || menu->isEmpty())
        return;
    // The frame says which commands apply now; the match choices show the options' state.
    bool categoryMatchAll = false;
    bool keywordMatchAll = false;
    if (COptions* options = m_owner ? m_owner->GetOptions() : nullptr) {
        auto group = options->GetCategoryTreeOptions();
        auto guard = group.GetGuard();
        if (const CCategoryTreeOptions* values = guard.Lock()) {
            categoryMatchAll = values->CategoryTreeMatchAll != 0;
            keywordMatchAll = values->KeywordTreeMatchAll != 0;
        }
    }
    for (QAction* action : menu->actions()) {
        // Entries without a command, such as separators, report 0 and are left untouched.
        const int id = orquil::ui::GetActionCommand(action);
        if (id == 0)
            continue;
        bool enabled = true;
        // Without a browser there is nobody to ask, and the commands stay enabled.
        if (m_owner)
            m_owner->UpdateCommandState(id, enabled);
        action->setEnabled(enabled);
        // The in-scope items are ticked while their section is part of the scope.
        const CViewFilter* scope = m_owner ? m_owner->GetViewFilter() : nullptr;
        // 0 marks a command that does not stand for a section; such an entry gets no scope tick.
        const std::uint32_t sectionBit = id == 2438 ? kScopeFolders : id == 2441 ? kScopeCategories
                                         : id == 2444                ? kScopeDates
                                                                     : 0;
        if (sectionBit != 0 && scope) {
            action->setCheckable(true);
            action->setChecked((scope->GetKind() & sectionBit) != 0);
        }
        // 1 is a match-all command, 0 its counterpart, -1 neither.
        const int matchAll = id == 2452 || id == 2461 ? 1 : id == 2453 || id == 2462 ? 0 : -1;
        if (matchAll >= 0) {
            action->setCheckable(true);
            // Ids below 2460 belong to the category pair, the others to the keyword pair. With
            // keyword match all off, 2461 compares false with true and stays unticked, 2462
            // compares false with false and is ticked, so one of each pair is always marked.
            action->setChecked((id < 2460 ? categoryMatchAll : keywordMatchAll) == (matchAll == 1));
        }
    }
    // Stays 0 when the menu is dismissed, and then no command is sent.
    UINT chosen = 0;
    if (SbPaneMenuRunner()) {
        chosen = SbPaneMenuRunner()(*menu, screenPoint);
    } else if (QAction* picked = menu->exec(screenPoint)) {
        chosen = static_cast<UINT>(orquil::ui::GetActionCommand(picked));
    }
    // SendMessageW returns only after the frame has handled the command. The handler may refill
    // the tree, so the row pointer must not be used after this call.
    if (chosen && m_owner && m_owner->GetFrameWindow())
        SendMessageW(m_owner->GetFrameWindow(), WM_COMMAND, chosen, 0);
}

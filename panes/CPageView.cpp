/*
 * Lists the pages of a multi-page image in a docking pane and decodes their thumbnails on a worker
 * thread. Load opens the document, fills the list and combo box and starts the worker, which takes
 * pages from PageDecodeOrder, beginning again at the page scrolled to, and queues each bitmap to
 * OnThumbnailReady on the user-interface thread. Page choices go to the frame, and SelectPage sets
 * the list, combo box and buttons. The worker holds a plain pointer to the document, so StopWorker
 * has to run before ReleaseDocument. The two threads share atomics for the cancel, running and
 * wanted-page values.
 */
#include "panes/CPageView.h"

#include "imageio/Image.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr char16_t kPageViewOptionsKey[] = u"Software\\ZEL Systems\\Orquil Vantor\\70";
constexpr std::uint32_t kTiffFormat = 0x46464954; // "TIFF"
// Rows decoded between two looks at the cancel flag; a larger step makes StopWorker wait longer.
constexpr int kTiffRowsPerStep = 100;
// Commands the frame runs for the pane: the page pair for the arrow buttons and Shift with Page Up
// or Page Down, the image pair for those keys alone.
constexpr WORD kNextPageCommand = 2249;
constexpr WORD kPreviousPageCommand = 2250;
constexpr WORD kNextImageCommand = 1992;
constexpr WORD kPreviousImageCommand = 1993;

// Scheme entries the pane paints with.
constexpr int kListBackground = 5;
constexpr int kThumbOutline = 8;
constexpr int kThumbBack = 6;
constexpr int kThumbText = 7;
constexpr int kPaneBackground = 145;
constexpr int kPaneText = 143;
constexpr int kEditBackground = 173;
constexpr int kEditText = 174;

QColor SchemeColour(int entry)
{
    const COLORREF c = GetSchemeColor(entry);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

std::int32_t ContinueWhileNotCancelled(void* context, std::int32_t, std::int32_t)
{
    // Runs during a decode on the worker thread, while the user-interface thread may set the flag,
    // hence the atomic. A result of 1 goes on, 0 stops.
    return static_cast<const std::atomic<int>*>(context)->load() == 0 ? 1 : 0;
}

std::u16string DefaultPageName(int page)
{
    // Pages count from 0 but names from 1: page 0 becomes "Page 1". The number is put in by text
    // replacement, so other percent signs in a translated format stay as they are. A format
    // without %d gets the number at its end.
    std::u16string format = orquil::lang::LoadString(IDS_PAGE_VIEW_PAGE_NAME);
    if (format.empty())
        format = u"Page %d";
    const std::u16string number = orquil::text::Utf8ToUtf16(std::to_string(page + 1));
    const std::size_t at = format.find(u"%d");
    if (at == std::u16string::npos)
        return format + u" " + number;
    return format.replace(at, 2, number);
}

} // namespace

// ---- Decode order ----

int PageDecodeOrder::Next(int wanted)
{
    // Hands out each page once, in rising order with wrap-around, until a new wanted page moves
    // the position. If page 2 of 10 came last and 7 becomes wanted, the next calls give 7, 8, 9, 0
    // and so on, skipping pages already given. With no pages the loop is not entered, so the
    // modulo never sees 0.
    const int count = static_cast<int>(m_done.size());
    while (m_doneCount < count) {
        m_current = (m_current + 1) % count;
        // m_lastWanted limits the jump to once per new wanted page. Without it, a wanted page
        // already done would be picked again on every pass and the loop would not end.
        if (wanted != m_lastWanted && wanted >= 0 && wanted < count) {
            m_current = wanted;
            m_lastWanted = wanted;
        }
        if (m_done[std::size_t(m_current)])
            continue;
        // Marked when handed out, not when decoded, so a page that fails is not tried again.
        m_done[std::size_t(m_current)] = true;
        ++m_doneCount;
        return m_current;
    }
    return -1;
}

// ---- The list ----

class CPageView::PageModel : public QAbstractListModel {
public:
    explicit PageModel(QObject* parent) : QAbstractListModel(parent) {}
    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_count; }
    // Empty on purpose: PageDelegate paints the rows from the pane's own data.
    QVariant data(const QModelIndex&, int) const override { return {}; }
    void SetCount(int count)
    {
        // The reset makes the view drop its selection and current row along with the old rows.
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    void RedrawRow(int row)
    {
        const QModelIndex at = index(row, 0);
        // No data has changed in the model itself; the signal makes the view paint the row again
        // with its new thumbnail.
        Q_EMIT dataChanged(at, at);
    }

private:
    int m_count = 0;
};

namespace {

class PageDelegate : public QStyledItemDelegate {
public:
    PageDelegate(CPageView* pane, QSize cell) : QStyledItemDelegate(pane), m_pane(pane), m_cell(cell) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_pane->DrawPage(*painter, index.row(), option.rect, (option.state & QStyle::State_Selected) != 0);
    }
    // The same size for every row, which setUniformItemSizes relies on.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_cell; }

private:
    CPageView* m_pane;
    QSize m_cell;
};

} // namespace

CPageListCtrl::CPageListCtrl(QWidget* parent) : QListView(parent)
{
    setProperty("controlId", kPageViewListId);
    setViewMode(QListView::IconMode);
    // Icon mode would otherwise let the user drag the pages around.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// ---- The pane ----

CPageView::CPageView(QWidget* parent)
    : COrquilDockingControlBar(QString::fromStdU16String(orquil::lang::LoadString(IDS_PAGE_VIEW_TITLE)), parent),
      m_options(std::make_unique<COptions>(kPageViewOptionsKey))
{
    setObjectName(QStringLiteral("PageView"));
    setProperty("controlId", kPageViewPaneId);
    QFont font = QApplication::font();
    m_thumbnail.Init(this, font, font, 1.0);
}

CPageView::~CPageView()
{
    // The worker uses the document until it is joined, and destroying a std::thread that is still
    // joinable ends the program.
    StopWorker();
    ReleaseDocument();
}

SIZE CPageView::ThumbnailBox(int thumbWidth, double aspect)
{
    // For an aspect between 0 and 2 the longer side is thumbWidth, and fractions are cut off.
    // Width 130 with 0.75 gives 130 by 97; with 1.25 it gives (2 - 1.25) * 130, so 97 by 130.
    if (aspect > 1.0)
        return {static_cast<LONG>((2.0 - aspect) * thumbWidth), thumbWidth};
    return {thumbWidth, static_cast<LONG>(thumbWidth * aspect)};
}

SIZE CPageView::GetThumbnailBox() const
{
    // Used when the option group gives no pointer; the box is then 130 by 97.
    int width = 130;
    double aspect = 0.75;
    auto guard = m_options->GetThumbnailOptions().GetGuard();
    if (CThumbnailOptions* thumbs = guard.Lock()) {
        width = thumbs->ThumbWidth;
        // The stored value is in thousandths: read it back as the setting the user made.
        aspect = std::lround(double(thumbs->ThumbAspect) * 1000.0) / 1000.0;
    }
    // ThumbnailBox truncates, so the rounding above matters: at width 130 an aspect read as
    // 0.69999999 would give a height of 90 instead of the 91 that 0.7 gives.
    return ThumbnailBox(width, aspect);
}

void CPageView::OnFirstShow()
{
    CreateContents();
}

void CPageView::CreateContents()
{
    // m_list marks the contents as built, since every show calls this again. Other methods test it
    // too, because the controls do not exist before the first show.
    if (m_list)
        return;
    auto* contents = new QWidget(this);
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 1, 0, 0);
    column->setSpacing(2);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(5, 0, 5, 0);
    header->setSpacing(3);

    const int buttonSize = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_previousButton = new QToolButton(contents);
    m_previousButton->setArrowType(Qt::LeftArrow);
    m_previousButton->setProperty("controlId", kPageViewPreviousButtonId);
    m_nextButton = new QToolButton(contents);
    m_nextButton->setArrowType(Qt::RightArrow);
    m_nextButton->setProperty("controlId", kPageViewNextButtonId);

    m_combo = new QComboBox(contents);
    m_combo->setProperty("controlId", kPageViewComboId);
    m_combo->setEditable(true);
    // A typed number must not become a new item, as item positions are page numbers.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMaxVisibleItems(10);
    m_combo->lineEdit()->setValidator(new QIntValidator(0, 999999, m_combo));
    // Enter in the edit field is caught in eventFilter, which passes it to OnComboEnter.
    m_combo->lineEdit()->installEventFilter(this);
    const QFontMetrics metrics(font());
    m_combo->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("9999")) + 4 * 2 + buttonSize + 12);
    m_headerHeight = std::max(metrics.height() + 4, buttonSize);
    m_previousButton->setFixedSize(buttonSize, m_headerHeight);
    m_nextButton->setFixedSize(buttonSize, m_headerHeight);

    header->addWidget(m_previousButton);
    header->addWidget(m_combo);
    header->addWidget(m_nextButton);
    header->addStretch(1);
    column->addLayout(header);

    m_list = new CPageListCtrl(contents);
    m_model = new PageModel(m_list);
    m_list->setModel(m_model);
    const SIZE box = GetThumbnailBox();
    const RECT cell = m_thumbnail.GetCellRect(box, CThumbnail::kThumbnailMode);
    m_cellSize = {cell.right - cell.left, cell.bottom - cell.top};
    // The painter draws the page name below the cell.
    const RECT label = m_thumbnail.GetLabelRect(box, CThumbnail::kThumbnailMode);
    // Counts just the part of the label below the cell: a cell ending at 120 and a label from 115
    // to 140 give 20, and a label ending inside the cell gives 0.
    m_labelHeight = std::max<int>(0, label.bottom - std::max(label.top, cell.bottom));
    const QSize cellSize(m_cellSize.cx, m_cellSize.cy + m_labelHeight);
    m_list->setItemDelegate(new PageDelegate(this, cellSize));
    m_list->setGridSize(cellSize + QSize(5, 5));
    // Lets eventFilter take Page Up and Page Down before the list uses them for scrolling.
    m_list->installEventFilter(this);
    column->addWidget(m_list, 1);
    setWidget(contents);

    connect(m_previousButton, &QToolButton::clicked, this, [this] {
        if (m_frame)
            m_frame->RunPageViewCommand(kPreviousPageCommand);
    });
    connect(m_nextButton, &QToolButton::clicked, this, [this] {
        if (m_frame)
            m_frame->RunPageViewCommand(kNextPageCommand);
    });
    // activated is sent for a user's choice and not for setCurrentIndex, so SelectPage does not
    // come back through here.
    connect(m_combo, QOverload<int>::of(&QComboBox::activated), this, [this](int index) { OnComboChosen(index); });
    // Connected after setModel, which gives the list a new selection model; a connection to an
    // earlier one would be lost.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { OnListCurrentChanged(current.isValid() ? current.row() : -1); });
    // Scrolling makes the page at the top of the visible part the next one decoded.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateWantedPage(); });
    connect(m_list->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateWantedPage(); });
    ApplyColours();
    UpdateButtons(-1);
}

void CPageView::ApplyColours()
{
    if (!m_list)
        return;
    QPalette list = m_list->palette();
    list.setColor(QPalette::Base, SchemeColour(kListBackground));
    m_list->setPalette(list);
    QPalette pane = widget()->palette();
    pane.setColor(QPalette::Window, SchemeColour(kPaneBackground));
    pane.setColor(QPalette::WindowText, SchemeColour(kPaneText));
    // A plain child widget does not fill itself with its Window colour unless told to.
    widget()->setAutoFillBackground(true);
    widget()->setPalette(pane);
    QPalette edit = m_combo->palette();
    edit.setColor(QPalette::Base, SchemeColour(kEditBackground));
    edit.setColor(QPalette::Text, SchemeColour(kEditText));
    m_combo->setPalette(edit);
}

void CPageView::showEvent(QShowEvent* event)
{
    COrquilDockingControlBar::showEvent(event);
    // Has to come before the width is worked out, because it sets m_cellSize.
    CreateContents();
    const int width = m_cellSize.cx + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10;
    // A floating pane can size itself; a docked one gets its width from the main window. Either
    // way there is room for one column and the scroll bar.
    if (isFloating())
        resize(width, 400);
    else if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()))
        frame->resizeDocks({this}, {width}, Qt::Horizontal);
}

void CPageView::closeEvent(QCloseEvent* event)
{
    // The close box turns the pane off for the following multi-page images too.
    {
        auto guard = m_options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock()) {
            viewer->ViewerShowPageView = 0;
            viewer->Save();
        }
    }
    // The guard's block has ended by now, so the options are not held while the base class closes
    // the pane.
    COrquilDockingControlBar::closeEvent(event);
}

// ---- Loading ----

int CPageView::Load(const DirEntryRefCountPtr& entry)
{
    // Returns 1 only when a document with at least two pages is listed. A null entry, or a call
    // before the first show, leaves the pane as it was; later failures leave it empty.
    if (!m_list || entry.IsNull())
        return 0;
    // A worker still on the document before goes first.
    Clear();
    m_entry = entry;
    Image* opened = nullptr;
    if (m_openDocument) {
        // Whichever way the image is opened, m_document takes ownership of the pointer below. An
        // image that cannot be opened is freed by its unique_ptr.
        opened = m_openDocument(entry);
    } else {
        const std::u16string path = entry->GetPath();
        auto image = std::make_unique<Image>(path.c_str(), 0);
        if (image->CanOpen())
            opened = image.release();
    }
    m_document.reset(opened);
    if (!m_document) {
        m_entry = {};
        return 0;
    }
    m_document->ReadAllPageInfo();
    const int pages = m_document->GetPageCount();
    if (pages <= 1) {
        ReleaseDocument();
        m_entry = {};
        return 0;
    }
    m_pageCount = pages;
    m_pageNames.clear();
    for (int page = 0; page < pages; ++page) {
        const char16_t* name = m_document->GetPageText(page);
        m_pageNames.push_back(name && *name ? std::u16string(name) : DefaultPageName(page));
    }
    // Every page gets an empty slot before the worker starts, so OnThumbnailReady finds a place
    // for whatever arrives.
    m_thumbnails.assign(std::size_t(pages), CDIBPtr());
    m_arrivalOrder.clear();
    m_model->SetCount(pages);
    // Needs m_document and m_pageCount, which are set above.
    StartWorker();
    m_combo->blockSignals(true);
    for (int page = 0; page < pages; ++page)
        m_combo->addItem(QString::number(page + 1));
    // Adding the first item to an empty combo box selects it, so the choice is taken back until
    // SelectPage names a page.
    m_combo->setCurrentIndex(-1);
    m_combo->blockSignals(false);
    return 1;
}

void CPageView::ReleaseDocument()
{
    if (!m_document)
        return;
    // No worker may be running here, since it would still be decoding from these pages.
    m_document->ReleasePages(true);
    m_document.reset();
}

void CPageView::Clear()
{
    if (!m_list)
        return;
    m_entry = {};
    // Comes before ReleaseDocument further down. Thumbnails still waiting in the event queue do no
    // harm: OnThumbnailReady finds no slot for them, or a newer generation after the next load.
    StopWorker();
    m_model->SetCount(0);
    m_thumbnails.clear();
    m_pageNames.clear();
    m_arrivalOrder.clear();
    m_pageCount = 0;
    ReleaseDocument();
    m_combo->blockSignals(true);
    for (int item = m_combo->count() - 1; item >= 0; --item)
        m_combo->removeItem(item);
    m_combo->blockSignals(false);
    UpdateButtons(-1);
}

bool CPageView::IsShowing(const DirEntryRefCountPtr& entry)
{
    if (m_entry.IsNull() || entry.IsNull())
        return false;
    return m_entry->IsSameAsset(entry);
}

// ---- Selection ----

void CPageView::SelectPage(int page)
{
    if (!m_list)
        return;
    // Keeps OnListCurrentChanged from sending this selection to the frame as a new request.
    m_inItemChange = true;
    if (page >= 0 && page < m_pageCount) {
        const QModelIndex index = m_model->index(page, 0);
        m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(index, QAbstractItemView::EnsureVisible);
    } else {
        m_list->selectionModel()->clear();
    }
    m_inItemChange = false;
    if (m_combo->currentIndex() != page) {
        m_combo->blockSignals(true);
        // An unknown page clears the combo box, just as it clears the list.
        m_combo->setCurrentIndex(page >= 0 && page < m_combo->count() ? page : -1);
        m_combo->blockSignals(false);
    }
    UpdateButtons(page);
}

void CPageView::UpdateButtons(int page)
{
    if (!m_previousButton)
        return;
    // Of 5 pages, page 0 disables the left button and page 4 the right one, as 4 + 1 is 5. Page -1
    // disables both; without the test for page >= 0 the right one would stay on.
    m_previousButton->setEnabled(page > 0);
    m_nextButton->setEnabled(page >= 0 && page + 1 != m_pageCount);
}

void CPageView::OnListCurrentChanged(int row)
{
    // Only a row the user chose goes on: SelectPage sets the flag, and clearing the list reports
    // -1.
    if (m_inItemChange || row < 0)
        return;
    m_inItemChange = true;
    if (m_frame)
        m_frame->GoToPage(row);
    m_inItemChange = false;
}

void CPageView::OnComboChosen(int index)
{
    // An index of -1 is passed on too, and SelectPage then clears the selection.
    if (m_frame)
        m_frame->GoToPage(index);
    SelectPage(index);
}

void CPageView::OnComboEnter()
{
    bool number = false;
    // With 10 pages, "3" gives index 2, while "11" and an empty field give -1.
    const int typed = m_combo->lineEdit()->text().toInt(&number);
    // 0, a number above the count or no number choose nothing; the frame ignores that.
    const int index = number && typed >= 1 && typed <= m_combo->count() ? typed - 1 : -1;
    m_combo->blockSignals(true);
    m_combo->setCurrentIndex(index);
    m_combo->blockSignals(false);
    OnComboChosen(index);
}

bool CPageView::HandlePageKey(QKeyEvent* key)
{
    // A page key counts as handled even when there is no frame, so the focused control does not
    // act on it.
    const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
    WORD command = 0;
    if (key->key() == Qt::Key_PageUp)
        command = shift ? kPreviousPageCommand : kPreviousImageCommand;
    else if (key->key() == Qt::Key_PageDown)
        command = shift ? kNextPageCommand : kNextImageCommand;
    if (!command)
        return false;
    if (m_frame)
        m_frame->RunPageViewCommand(command);
    return true;
}

bool CPageView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tried for both watched controls, the list and the edit field; Enter counts in the edit
        // field alone. Returning true keeps the key from the control.
        if (HandlePageKey(key))
            return true;
        if (m_combo && watched == m_combo->lineEdit() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            OnComboEnter();
            return true;
        }
    }
    return COrquilDockingControlBar::eventFilter(watched, event);
}

bool CPageView::HasFocus() const
{
    return m_list && m_list->hasFocus();
}

void CPageView::SetFocus()
{
    if (m_list)
        m_list->setFocus();
}

// ---- Thumbnails ----

bool CPageView::HasThumbnail(int page) const
{
    // A page that failed to decode looks the same as one not decoded yet: its slot is null.
    return page >= 0 && page < static_cast<int>(m_thumbnails.size()) && !m_thumbnails[std::size_t(page)].IsNull();
}

CDIBPtr CPageView::GetItemThumbnail(int item)
{
    // Gives a null bitmap for an item outside the list, as for a page still without a thumbnail.
    if (item < 0 || item >= static_cast<int>(m_thumbnails.size()))
        return {};
    return m_thumbnails[std::size_t(item)];
}

COLORREF CPageView::GetBackgroundColor()
{
    // Read from the scheme at each call, like the colours below, so nothing here goes stale when
    // the scheme changes.
    return GetSchemeColor(kListBackground);
}
COLORREF CPageView::GetOutlineColor(int)
{
    return GetSchemeColor(kThumbOutline);
}
COLORREF CPageView::GetThumbBackColor()
{
    return GetSchemeColor(kThumbBack);
}
COLORREF CPageView::GetTextColor()
{
    return GetSchemeColor(kThumbText);
}
COLORREF CPageView::GetLabelTextColor()
{
    return GetSchemeColor(kThumbText);
}

BOOL CPageView::GetHighQualityScaling()
{
    auto guard = m_options->GetThumbnailOptions().GetGuard();
    CThumbnailOptions* thumbs = guard.Lock();
    return thumbs && thumbs->ThumbHighQualityScaling ? TRUE : FALSE;
}

void CPageView::DrawPage(QPainter& painter, int page, const QRect& rect, bool selected)
{
    // Also guards the index into m_pageNames, which has one name for each counted page.
    if (page < 0 || page >= m_pageCount)
        return;
    // The cell centred in the item's rectangle.
    const int left = rect.left() + (rect.width() - m_cellSize.cx) / 2;
    // The name below the cell counts in the centring: a rectangle 160 high with a cell of 120 and
    // a label of 20 puts the cell 10 pixels down.
    const int top = rect.top() + (rect.height() - m_cellSize.cy - m_labelHeight) / 2;
    const RECT cell{left, top, left + m_cellSize.cx, top + m_cellSize.cy};
    painter.save();
    m_thumbnail.DrawItem(painter, CThumbnail::kThumbnailMode, page, GetThumbnailBox(), cell,
                         selected ? kThumbSelected : 0u, -1, m_pageNames[std::size_t(page)]);
    painter.restore();
}

int CPageView::UpdateWantedPage()
{
    if (!m_list)
        return 0;
    // A point just inside the visible corner finds the first page in view; where there is no item,
    // page 0 is wanted. The worker reads the value when it next picks a page, so the page in
    // progress is finished first.
    const QModelIndex index = m_list->indexAt(QPoint(5, 5));
    m_wantedPage.store(index.isValid() ? index.row() : 0);
    return m_running.load();
}

// ---- The worker ----

void CPageView::StartWorker()
{
    // One worker at a time: assigning to a std::thread that is still joinable would end the
    // program.
    if (m_pageCount == 0 || m_worker.joinable() || !m_document)
        return;
    // The flags are reset before the thread exists. A cancel value left at 1 by the last
    // StopWorker would end the new worker at once.
    m_running.store(1);
    m_cancel.store(0);
    m_wantedPage.store(0);
    {
        std::lock_guard lock(m_wakeLock);
        m_wakeSignalled = false;
    }
    // Tells this run's thumbnails from those an earlier worker left in the event queue. The worker
    // gets its own copy, so the member stays with the user-interface thread.
    const std::uint64_t generation = ++m_generation;
    m_worker = std::thread([this, document = m_document.get(), pages = m_pageCount, generation] {
        WorkerMain(document, pages, generation);
    });
}

void CPageView::StopWorker()
{
    // Nothing was started, or it has been joined already. A worker that ran to its end is still
    // joinable and takes the path below.
    if (!m_worker.joinable()) {
        m_running.store(0);
        return;
    }
    {
        // Changed under the lock, so the worker cannot test the value, miss the notification and
        // then sleep out its whole pause.
        std::lock_guard lock(m_wakeLock);
        m_wakeSignalled = true;
    }
    m_cancel.store(1);
    m_wake.notify_all();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The worker queues its results without waiting for this thread; a blocking call there would
    // deadlock with this join.
    m_worker.join();
    QApplication::restoreOverrideCursor();
    m_running.store(0);
}

CDIBPtr CPageView::DecodePageThumbnail(Image& document, int page, SIZE box, const std::atomic<int>& cancel,
                                       int* steps)
{
    if (steps)
        *steps = 0;
    // A null bitmap stands for every failure: cancelled, page not selectable or not decoded.
    if (cancel.load() != 0 || document.SetCurrentPage(page) != IMAGE_OK)
        return {};
    ImageDecodeRequest request;
    request.width = box.cx;
    request.height = box.cy;
    request.bitsPerPixel = 24;
    request.gamma = 1.0;
    request.allPages = 0;
    request.progress = &ContinueWhileNotCancelled;
    // The context is a plain void pointer, so const is cast away; ContinueWhileNotCancelled puts
    // it back and just reads.
    request.progressContext = const_cast<std::atomic<int>*>(&cancel);
    bool decoded = false;
    // TIFF pages are decoded in steps, with a look at the cancel flag before each one. Other
    // formats take one call and rely on the progress callback to stop early.
    if (document.GetFormatCode() == kTiffFormat) {
        if (document.DecodeStart(request)) {
            const int height = std::max(0, document.GetNativeHeight(page));
            // Rounded up, so the last partial step counts: 250 rows need (250 + 99) / 100 = 3
            // steps.
            const int count = (height + kTiffRowsPerStep - 1) / kTiffRowsPerStep;
            decoded = true;
            for (int step = 0; step < count && decoded && cancel.load() == 0; ++step) {
                decoded = document.DecodeStep(kTiffRowsPerStep);
                if (steps)
                    ++*steps;
            }
            // Follows every successful DecodeStart, after a failed or cancelled step as well.
            document.DecodeStop(true);
            // A cancel between two steps leaves decoded true, so the flag is tested again;
            // otherwise a half-finished page would pass as complete.
            decoded = decoded && cancel.load() == 0 && document.IsPageDecoded(page);
        }
    } else {
        decoded = document.Decode(request) && cancel.load() == 0;
    }
    // The bitmap has to be fetched before FreePage gives the page up. FreePage runs after a failed
    // decode too.
    CDIBPtr thumbnail = decoded ? document.GetPageDIB(page) : CDIBPtr();
    document.FreePage(page);
    return thumbnail;
}

void CPageView::WorkerMain(Image* document, int pageCount, std::uint64_t generation)
{
    PageDecodeOrder order(pageCount);
    auto lastPause = std::chrono::steady_clock::now();
    while (m_cancel.load() == 0) {
        // The wanted page is read anew each round, so scrolling changes the order while the worker
        // runs.
        const int page = order.Next(m_wantedPage.load());
        if (page < 0)
            break;
        // An optional hook, called on this thread before each page is decoded.
        if (m_workerGate)
            m_workerGate(page);
        // Give the user-interface thread room now and then; stopping cuts the pause short.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPause > std::chrono::milliseconds(10)) {
            lastPause = now;
            std::unique_lock lock(m_wakeLock);
            // The condition covers both a false wake-up and a stop signalled before the wait
            // began.
            m_wake.wait_for(lock, std::chrono::milliseconds(40), [this] { return m_wakeSignalled; });
        }
        CDIBPtr thumbnail;
        {
            std::lock_guard lock(m_lock);
            thumbnail = DecodePageThumbnail(*document, page, GetThumbnailBox(), m_cancel);
        }
        // A result finished during a stop is not sent. Calls still queued when the pane is
        // destroyed are dropped by Qt, as the pane is their receiver.
        if (m_cancel.load() != 0)
            break;
        // The list owns the thumbnails: each one is handed over on the user-interface thread.
        QMetaObject::invokeMethod(
            this, [this, generation, page, thumbnail] { OnThumbnailReady(generation, page, thumbnail); },
            Qt::QueuedConnection);
    }
    // Lets UpdateWantedPage report that decoding is over; the thread itself still waits to be
    // joined by StopWorker.
    m_running.store(0);
}

void CPageView::OnThumbnailReady(std::uint64_t generation, int page, CDIBPtr thumbnail)
{
    // A thumbnail of a document the pane has since left is dropped.
    if (generation != m_generation || page < 0 || page >= static_cast<int>(m_thumbnails.size()))
        return;
    // Runs on the user-interface thread, as painting does, so the slots need no lock. A failed
    // page arrives as a null bitmap and is still added to the arrival order.
    m_thumbnails[std::size_t(page)] = std::move(thumbnail);
    m_arrivalOrder.push_back(page);
    if (m_model)
        m_model->RedrawRow(page);
}

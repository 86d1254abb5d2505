/*
 * Shows the upload and download queues as two tabs of one window and keeps their rows in step with
 * the engine. ShowTransferWindow registers the window as listener and fills the lists, and
 * CloseTransferWindow undoes the registration. In between, queue reports are either gathered in
 * collectors that two timers empty or posted as events, so that the lists are changed from the
 * event loop. Commands from buttons, keys and menus go to the active list, which answers with job
 * ids through the handler callbacks; OnListAction checks these against the queue before it calls
 * the engine. The engine is held by reference and must outlive the window.
 */
#include "online/mode/status/COnlineTransferStatusWnd.h"

#include "online/mode/OnlineTexts.h"
#include "ui/controls/OwnerDrawnButtons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kHeaderWidth = 160;
constexpr int kHeaderHeight = 34;
constexpr int kButtonSize = 26;

// The queue's reports, as posted to the window.
enum TransferEventKind { kJobAdded = 100, kJobRemoved = 101, kJobChanged = 102, kJobsReset = 103 };
// The report kind is added to this base, so the four kinds take QEvent::User + 500 to QEvent::User
// + 503, the range that event() tests for.
const QEvent::Type kTransferEventBase = static_cast<QEvent::Type>(QEvent::User + 400);

// Carries ids and no job pointer, because the job may be gone by the time the event is handled;
// the handlers look it up again.
class TransferQueueEvent : public QEvent {
public:
    TransferQueueEvent(int message, int queueType, std::int32_t id, std::int32_t newId)
        : QEvent(static_cast<QEvent::Type>(kTransferEventBase + message)),
          message(message), queueType(queueType), id(id), newId(newId)
    {
    }
    const int message;
    const int queueType;
    const std::int32_t id;
    const std::int32_t newId;
};

// GetList and GetHeader treat every value but kUploads as downloads, so reports have to pass this
// test first or an unknown queue would change the download rows.
bool IsQueueType(int queueType)
{
    return queueType == TransferItemList::kUploads || queueType == TransferItemList::kDownloads;
}

// Entry i describes m_buttons[i]. The constructor and GetButton index both with the same number,
// so order and length must stay equal.
struct ButtonSetup {
    int id;
    // Text number for OnlineText, which also receives the fallback below.
    int tip;
    const char* fallback;
    UINT iconId;
    UINT disabledIconId;
    /// Drawn in place of a bundle icon that is missing.
    QStyle::StandardPixmap standIn;
};
// In the order the window lays them out.
constexpr ButtonSetup kButtonSetup[6] = {
    {kTransferClearFinished, 22266, "Clear finished transfers", 22268, 22276, QStyle::SP_DialogResetButton},
    {kTransferSelectAll, 330, "Select all", 22272, 22280, QStyle::SP_DialogYesButton},
    {kTransferCancel, 277, "Cancel", 22267, 22275, QStyle::SP_DialogCancelButton},
    {kTransferPause, 275, "Pause", 22269, 22277, QStyle::SP_MediaPause},
    {kTransferResume, 276, "Resume", 22270, 22278, QStyle::SP_MediaPlay},
    {kTransferRetry, 278, "Retry", 22271, 22279, QStyle::SP_BrowserReload},
};

/// A 16 by 16 image of the icon, centred when the style draws it smaller.
QImage StandInIcon(const QIcon& icon)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before a smaller picture is drawn
    // on it. A pixmap 12 wide lands at x = (16 - 12) / 2 = 2.
    image.fill(Qt::transparent);
    const QPixmap drawn = icon.pixmap(16, 16);
    QPainter painter(&image);
    painter.drawPixmap((16 - drawn.width()) / 2, (16 - drawn.height()) / 2, drawn);
    return image;
}

COLORREF ToColorRef(const QColor& colour)
{
    // The alpha part is dropped. RGB puts red in the lowest byte, so the colour CC, E4, F7 becomes
    // 0x00F7E4CC.
    return RGB(colour.red(), colour.green(), colour.blue());
}

} // namespace

// A clickable tab header. It holds just caption, count and active state; the window decides what a
// click does through the clicked callback.
CTitleStatic::CTitleStatic(QWidget* parent, QString caption) : QWidget(parent), m_caption(std::move(caption))
{
    setCursor(Qt::PointingHandCursor);
}

void CTitleStatic::SetActive(bool active)
{
    // Stores the state and schedules a repaint; several changes before control returns to the
    // event loop end in one paint.
    m_active = active;
    update();
}

void CTitleStatic::SetCount(int count)
{
    m_count = count;
    update();
}

QString CTitleStatic::Text() const
{
    // The caption "Uploads" with a count of 3 reads "Uploads [3]".
    return QStringLiteral("%1 [%2]").arg(m_caption).arg(m_count);
}

void CTitleStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_active ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xE4, 0xE4, 0xE4));
    gradient.setColorAt(1, m_active ? QColor(0xDC, 0xE8, 0xF4) : QColor(0xC4, 0xC4, 0xC4));
    painter.fillRect(rect(), gradient);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(m_active ? QColor(0x10, 0x10, 0x10) : QColor(0x60, 0x60, 0x60));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, Text());
}

void CTitleStatic::mouseReleaseEvent(QMouseEvent*)
{
    // A header without a callback ignores the click.
    if (clicked)
        clicked();
}

// Builds the widgets but does not touch the queues; listening, filling and the timers begin in
// ShowTransferWindow.
COnlineTransferStatusWnd::COnlineTransferStatusWnd(QWidget* parent, IOnlineTransferEngine& engine,
                                                   TransferWindowPlacement placement)
    : QDialog(parent, Qt::Window), m_engine(engine), m_placement(std::move(placement))
{
    setWindowTitle(OnlineText(21756, "Transfers"));
    setMinimumSize(300, 200);
    resize(350, 300);
    // Both lists report to this window. The bool tells each list whether to use the upload or the
    // download callback.
    m_uploads = new COnlineTransferStatusListBox(this, true, this);
    m_downloads = new COnlineTransferStatusListBox(this, false, this);
    m_uploadsHeader = new CTitleStatic(this, OnlineText(21886, "Uploads"));
    m_downloadsHeader = new CTitleStatic(this, OnlineText(21887, "Downloads"));
    m_uploadsHeader->clicked = [this] { SetActiveTab(0); };
    m_downloadsHeader->clicked = [this] { SetActiveTab(1); };
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const ButtonSetup& setup = kButtonSetup[i];
        // The program's icon button, keeping the colours the window gives it.
        auto* button = new CButtonSTExt(TRUE, this);
        // Left edges step by 30: 5, 35, 65 and so on up to 155. The top of 0 is provisional, as
        // LayoutTransferWnd moves the buttons to the bottom edge and keeps their x.
        const int left = 5 + static_cast<int>(i) * (kButtonSize + 4);
        button->Create(u"", BS_PUSHBUTTON, RECT{left, 0, left + kButtonSize, kButtonSize}, this,
                       static_cast<UINT>(setup.id));
        if (button->SetIcon(setup.iconId, 16, 16) != CButtonST::BTNST_OK)
            button->SetIcon(StandInIcon(style()->standardIcon(setup.standIn)));
        button->SetDisabledIcon(setup.disabledIconId);
        button->SetTooltipText(OnlineText(static_cast<unsigned>(setup.tip), setup.fallback).toStdU16String());
        // A click on a button must not take the keyboard focus from the list.
        button->setFocusPolicy(Qt::NoFocus);
        // Buttons start disabled; UpdateClearButton and the Enable callbacks turn them on once
        // there are rows to act on.
        button->setEnabled(false);
        connect(button, &QAbstractButton::clicked, this, [this, id = setup.id] { RunCommand(id); });
        m_buttons[i] = button;
    }
    // Needs m_buttons to be filled, so it has to follow the loop.
    ApplyButtonColors();
    m_updateTimer.setInterval(500);
    m_removalTimer.setInterval(650);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { DrainUpdates(); });
    connect(&m_removalTimer, &QTimer::timeout, this, [this] { DrainRemovals(); });
}

COnlineTransferStatusWnd::~COnlineTransferStatusWnd()
{
    // Saves the position and takes the window out of the queues while its lists still exist. After
    // an earlier close this does nothing.
    CloseTransferWindow();
}

COnlineTransferStatusListBox* COnlineTransferStatusWnd::GetList(int queueType) const
{
    return queueType == TransferItemList::kUploads ? m_uploads : m_downloads;
}

COnlineTransferStatusListBox* COnlineTransferStatusWnd::GetActiveList() const
{
    return m_activeTab == 0 ? m_uploads : m_downloads;
}

CTitleStatic* COnlineTransferStatusWnd::GetHeader(int queueType) const
{
    return queueType == TransferItemList::kUploads ? m_uploadsHeader : m_downloadsHeader;
}

CButtonSTExt* COnlineTransferStatusWnd::GetButton(int id) const
{
    // Answers null for an id outside the table. The callers in this class pass ids from
    // kButtonSetup and use the result without a test.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (kButtonSetup[i].id == id)
            return m_buttons[i];
    return nullptr;
}

void COnlineTransferStatusWnd::ApplyButtonColors()
{
    // The rows' background normally and with the focus, the selected rows' background under the mouse.
    const COLORREF row = ToColorRef(COnlineTransferStatusListBox::RowBackground());
    const COLORREF selected = ToColorRef(COnlineTransferStatusListBox::SelectedBackground());
    for (CButtonSTExt* button : m_buttons) {
        button->SetColor(CButtonST::BTNST_COLOR_BK_OUT, row);
        button->SetColor(CButtonST::BTNST_COLOR_BK_FOCUS, row);
        button->SetColor(CButtonST::BTNST_COLOR_BK_IN, selected);
    }
}

void COnlineTransferStatusWnd::ShowTransferWindow()
{
    // The setup runs once per opening. Calling this on an open window just brings it to the front.
    if (!m_initialised) {
        m_uploads->hide();
        m_downloads->hide();
        m_initialised = true;
        {
            std::lock_guard guard(m_observeLock);
            // Switched on before the listeners are set, since Post drops whatever arrives while it
            // is off.
            m_observing = true;
        }
        m_engine.GetQueue(TransferItemList::kUploads).SetListener(this);
        m_engine.GetQueue(TransferItemList::kDownloads).SetListener(this);
        // The queues are read after the listeners are in place, so a change during the filling is
        // reported and not missed.
        FillList(TransferItemList::kUploads);
        FillList(TransferItemList::kDownloads);
        LayoutTransferWnd();
        m_updateTimer.start();
        m_removalTimer.start();
        QRect placed;
        // A stored rectangle that is refused leaves the window at its present size. setGeometry
        // leads to resizeEvent, which repeats the layout for the new size.
        if (m_placement.read && PlaceOnScreens(m_placement.read(), placed))
            setGeometry(placed);
        GetActiveList()->UpdateTransferButtons(false);
    }
    show();
    raise();
    activateWindow();
}

void COnlineTransferStatusWnd::CloseTransferWindow()
{
    if (!m_initialised)
        return;
    if (m_placement.write) {
        const QRect r = geometry();
        // Right and bottom are stored one past the last pixel: left 100 and width 350 give 450.
        // PlaceOnScreens takes the 1 off again, so the size survives the round trip.
        m_placement.write({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    for (int type : {TransferItemList::kUploads, TransferItemList::kDownloads}) {
        TransferItemList& queue = m_engine.GetQueue(type);
        // Another listener may have taken the queue over in the meantime, and that one must stay
        // registered.
        if (queue.GetListener() == this)
            queue.SetListener(nullptr);
    }
    {
        // Waits for a Post in progress; once the flag is off, no further event is queued for this
        // window.
        std::lock_guard guard(m_observeLock);
        m_observing = false;
    }
    // From here on event() drops reports that are still queued, and a second call of this method
    // returns at once.
    m_initialised = false;
    m_updateTimer.stop();
    m_removalTimer.stop();
    hide();
}

bool COnlineTransferStatusWnd::PlaceOnScreens(const std::array<std::int32_t, 4>& stored, QRect& out)
{
    // QRect counts both corner points as inside, hence the - 1. A stored rectangle without width
    // or height, or with swapped edges, is empty and refused.
    const QRect wanted(QPoint(stored[0], stored[1]), QPoint(stored[2] - 1, stored[3] - 1));
    if (wanted.isEmpty())
        return false;
    QRect best;
    long long bestArea = 0;
    // Looks for the screen that shows most of the window: with 250 columns on one screen and 100
    // on the next at equal height, the first wins. Without any overlap the primary screen is taken
    // for the test below. The area is computed in long long so that the product cannot overflow an
    // int.
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(wanted);
        const long long area = common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen->geometry();
        }
    }
    if (best.isEmpty() && QGuiApplication::primaryScreen())
        best = QGuiApplication::primaryScreen()->geometry();
    if (best.isEmpty())
        best = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->virtualGeometry() : QRect();
    // Rectangles that only touch count as overlapping.
    if (!best.adjusted(-1, -1, 1, 1).intersects(wanted))
        return false;
    out = wanted;
    return true;
}

void COnlineTransferStatusWnd::Post(int message, int queueType, std::int32_t id, std::int32_t newId)
{
    // The lock covers both the test and the posting, so CloseTransferWindow cannot switch
    // observing off between the two.
    std::lock_guard guard(m_observeLock);
    if (!m_observing)
        return;
    // Qt frees the events still queued when the window goes.
    QCoreApplication::postEvent(this, new TransferQueueEvent(message, queueType, id, newId));
}

void COnlineTransferStatusWnd::OnItemAdded(int kind, std::int32_t itemId)
{
    Post(kJobAdded, kind, itemId, 0);
}

void COnlineTransferStatusWnd::OnItemChanged(int kind, std::int32_t itemId, std::int32_t newId)
{
    // True means the collector has taken the report and DrainUpdates will deal with it. The drain
    // passes on just the id, so a new id reaches the row through the posted event.
    if (m_updates.Collect(kind, itemId, newId))
        return;
    Post(kJobChanged, kind, itemId, newId);
}

void COnlineTransferStatusWnd::OnItemRemoved(int kind, std::int32_t itemId)
{
    // Works like OnItemChanged, with DrainRemovals emptying the collector.
    if (m_removals.Collect(kind, itemId, 0))
        return;
    Post(kJobRemoved, kind, itemId, 0);
}

void COnlineTransferStatusWnd::OnItemsReset(int kind)
{
    Post(kJobsReset, kind, 0, 0);
}

bool COnlineTransferStatusWnd::event(QEvent* event)
{
    const int type = static_cast<int>(event->type()) - static_cast<int>(kTransferEventBase);
    // Other events lie outside the range 100 to 103 after the subtraction and go to QDialog. The
    // cast below is valid because of this test.
    if (type < kJobAdded || type > kJobsReset)
        return QDialog::event(event);
    const auto* report = static_cast<TransferQueueEvent*>(event);
    // Reports queued before the window closed are dropped: reopening fills the lists afresh.
    if (!m_initialised || !IsQueueType(report->queueType))
        return true;
    switch (report->message) {
    case kJobAdded: AddJobRow(report->queueType, report->id); break;
    case kJobRemoved: RemoveJobRow(report->queueType, report->id); break;
    case kJobChanged: RefreshJobRow(report->queueType, report->id, report->newId); break;
    case kJobsReset: RefreshAllRows(report->queueType, nullptr); break;
    default: break;
    }
    return true;
}

void COnlineTransferStatusWnd::FillList(int queueType)
{
    COnlineTransferStatusListBox* list = GetList(queueType);
    // Rebuilds the rows from the ids the queue has now, so the selection and the scroll position's
    // rows are lost.
    list->clear();
    std::vector<std::int32_t> ids;
    m_engine.GetQueue(queueType).GetAllIds(ids);
    for (std::int32_t id : ids)
        AddJobRow(queueType, id);
}

void COnlineTransferStatusWnd::AddJobRow(int queueType, std::int32_t id)
{
    TransferItemList& queue = m_engine.GetQueue(queueType);
    TransferStatusItem item;
    // The copy is made while the job is locked, and the lock is released before the list is
    // touched. A null job has left the queue already and gets no row; UnlockItem belongs to a
    // successful lock alone.
    if (TransferItem* job = queue.LockItem(id, true)) {
        CopyJobToItem(*job, item, queueType);
        queue.UnlockItem();
        GetList(queueType)->AddTransferItem(item);
    }
    UpdateTabCounts();
    UpdateClearButton();
    FocusActiveList();
}

void COnlineTransferStatusWnd::RemoveJobRow(int queueType, std::int32_t id)
{
    COnlineTransferStatusListBox* list = GetList(queueType);
    // An id of 0 stands for the whole queue. For other ids a missing row is normal, for example
    // when a refill has already dropped it.
    if (id == 0) {
        list->clear();
    } else if (const int row = list->FindJobRow(id); row >= 0) {
        list->DeleteRow(row);
    }
    UpdateTabCounts();
    UpdateClearButton();
    FocusActiveList();
}

void COnlineTransferStatusWnd::RemoveJobRows(int queueType, const std::vector<std::int32_t>& ids)
{
    ++m_batchRemovals;
    COnlineTransferStatusListBox* list = GetList(queueType);
    // When more than about half of the rows go, a refill is used instead. With 30 rows, 16 ids
    // lead to FillList, while 15 are deleted one by one and the selection of the others is kept.
    if (list->count() / 2 < static_cast<int>(ids.size())) {
        FillList(queueType);
    } else {
        std::vector<int> rows;
        // The ids must be in ascending order for the binary search. Rows are gathered in ascending
        // order as well.
        for (int row = 0; row < list->count(); ++row)
            if (std::binary_search(ids.begin(), ids.end(), list->GetTransferItem(row)->job.itemId))
                rows.push_back(row);
        const bool quiet = rows.size() > 100;
        if (quiet)
            list->setUpdatesEnabled(false);
        // Deletes from the back so that the remaining indexes stay right: with rows 2 and 5,
        // removing 2 first would move the other to 4.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            list->DeleteRow(*it);
        if (quiet) {
            list->setUpdatesEnabled(true);
            list->viewport()->update();
        }
    }
    UpdateTabCounts();
    UpdateClearButton();
    FocusActiveList();
}

bool COnlineTransferStatusWnd::IsRowVisible(COnlineTransferStatusListBox* list, int row) const
{
    QListWidgetItem* entry = list->item(row);
    // Rows of the list on the hidden tab count as not visible, so refreshing them causes no
    // repaint.
    return entry && list->isVisible() && list->visualItemRect(entry).intersects(list->viewport()->rect());
}

void COnlineTransferStatusWnd::RefreshJobRow(int queueType, std::int32_t id, std::int32_t newId)
{
    COnlineTransferStatusListBox* list = GetList(queueType);
    // The row still carries the old id, while the queue may know the job by the new one. For id 7
    // and newId 12 the row of 7 is filled from job 12.
    const int row = list->FindJobRow(id);
    if (row >= 0) {
        TransferItemList& queue = m_engine.GetQueue(queueType);
        if (TransferItem* job = queue.LockItem(newId != 0 ? newId : id, true)) {
            CopyJobToItem(*job, *list->GetTransferItem(row), queueType);
            queue.UnlockItem();
            // The repaint also brings the action buttons up to date, since DrawTransferRow ends
            // with UpdateTransferButtons.
            if (IsRowVisible(list, row))
                list->viewport()->update(list->visualItemRect(list->item(row)));
        }
    }
    UpdateClearButton();
}

// Refreshes many rows in one pass over the queue. A null ids means every row and a repaint in any
// case; otherwise ids must be sorted, and a repaint follows if one of those rows is in view.
void COnlineTransferStatusWnd::RefreshAllRows(int queueType, const std::vector<std::int32_t>* ids)
{
    COnlineTransferStatusListBox* list = GetList(queueType);
    bool repaint = ids == nullptr;
    // The rows to refresh by job id; with a set only its jobs changed, the other rows are as fresh
    // as their last report.
    std::vector<std::pair<std::int32_t, int>> rows;
    rows.reserve(ids ? ids->size() : static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) {
        const std::int32_t id = list->GetTransferItem(row)->job.itemId;
        if (ids && !std::binary_search(ids->begin(), ids->end(), id))
            continue;
        rows.emplace_back(id, row);
        if (!repaint && IsRowVisible(list, row))
            repaint = true;
    }
    // The pairs sort by job id first. A list already in id order, as when ids grow with each added
    // job, skips the sort.
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    std::vector<std::int32_t> wanted;
    wanted.reserve(rows.size());
    for (const auto& [id, row] : rows)
        if (wanted.empty() || wanted.back() != id)
            wanted.push_back(id);
    auto next = rows.begin();
    m_engine.GetQueue(queueType).VisitItems(wanted, [&](const TransferItem& job) {
        // Walks rows and jobs side by side, which needs the jobs in ascending id order. With rows
        // for 4, 7 and 9 and visits for 4 and 9, the row of 7 is passed over and keeps its old
        // data. The inner loop serves several rows with the same id.
        while (next != rows.end() && next->first < job.itemId)
            ++next;
        for (; next != rows.end() && next->first == job.itemId; ++next)
            CopyJobToItem(job, *list->GetTransferItem(next->second), queueType);
    });
    if (repaint)
        list->viewport()->update();
    UpdateClearButton();
}

void COnlineTransferStatusWnd::DrainUpdates()
{
    for (const auto& [type, ids] : m_updates.Drain()) {
        if (!IsQueueType(type))
            continue;
        // Up to 10 ids are refreshed singly, each with its own row search and lock; from 11 on,
        // one pass over the list and queue replaces them.
        if (ids.size() <= 10) {
            for (std::int32_t id : ids)
                RefreshJobRow(type, id, 0);
        } else {
            RefreshAllRows(type, &ids);
        }
    }
}

void COnlineTransferStatusWnd::DrainRemovals()
{
    for (const auto& [type, ids] : m_removals.Drain()) {
        if (!IsQueueType(type))
            continue;
        // The same limit as for updates: 10 removals are done singly, 11 go to RemoveJobRows.
        if (ids.size() <= 10) {
            for (std::int32_t id : ids)
                RemoveJobRow(type, id);
        } else {
            RemoveJobRows(type, ids);
        }
    }
}

void COnlineTransferStatusWnd::ClearFinished()
{
    TransferItemList& queue = m_engine.GetQueue(m_activeTab == 0 ? TransferItemList::kUploads : TransferItemList::kDownloads);
    const int finished = queue.CountInState(TRANSFER_STOPPED) + queue.CountInState(TRANSFER_COMPLETED);
    // Has to precede the RemoveInState calls, whose removals come back to the same collector
    // through OnItemRemoved. With 30 stopped and 25 completed jobs the 55 are announced; with 50
    // in total they are not.
    if (finished > 50)
        m_removals.Hold(finished);
    // Just the queue is changed here. The rows disappear when the removal reports are handled.
    queue.RemoveInState(TRANSFER_COMPLETED);
    queue.RemoveInState(TRANSFER_STOPPED);
}

void COnlineTransferStatusWnd::UpdateClearButton()
{
    const int type = m_activeTab == 0 ? TransferItemList::kUploads : TransferItemList::kDownloads;
    // More rows than pending jobs means some are finished: 8 rows with 5 pending enable the
    // button. It depends on the active tab, so LayoutTransferWnd calls this after a switch.
    GetButton(kTransferClearFinished)->setEnabled(GetActiveList()->count() > m_engine.GetPendingCount(type));
}

void COnlineTransferStatusWnd::UpdateTabCounts()
{
    m_uploadsHeader->SetCount(m_uploads->count());
    m_downloadsHeader->SetCount(m_downloads->count());
}

void COnlineTransferStatusWnd::SetActiveTab(int tab)
{
    // Every value other than 0 selects the downloads tab.
    m_activeTab = tab == 0 ? 0 : 1;
    LayoutTransferWnd();
    // Forced because the buttons still reflect the other list, and the time and count check could
    // skip the refresh.
    GetActiveList()->UpdateTransferButtons(true);
}

void COnlineTransferStatusWnd::LayoutTransferWnd()
{
    m_uploadsHeader->setGeometry(0, 0, kHeaderWidth, kHeaderHeight);
    m_downloadsHeader->setGeometry(kHeaderWidth, 0, kHeaderWidth, kHeaderHeight);
    m_uploadsHeader->SetActive(m_activeTab == 0);
    m_downloadsHeader->SetActive(m_activeTab == 1);
    const int buttonHeight = m_buttons[0]->height();
    COnlineTransferStatusListBox* active = GetActiveList();
    COnlineTransferStatusListBox* other = active == m_uploads ? m_downloads : m_uploads;
    // At a window height of 300 with buttons 26 high, the list gets 300 - 26 - 46 = 228 and ends
    // at y 262. The buttons start at 300 - 5 - 26 = 269, which leaves 7 pixels between them. The
    // max keeps a very low window from giving a negative height.
    active->setGeometry(0, kHeaderHeight, width(), std::max(0, height() - buttonHeight - 46));
    active->show();
    active->viewport()->update();
    other->hide();
    UpdateTabCounts();
    UpdateClearButton();
    // Comes after show(), so the focus goes to the list that is now on view.
    FocusActiveList();
    for (CButtonSTExt* button : m_buttons) {
        button->move(button->x(), height() - 5 - button->height());
        button->update();
    }
}

void COnlineTransferStatusWnd::FocusActiveList()
{
    // The rows are first filled while the window is still hidden, and no focus is set then.
    if (isVisible())
        GetActiveList()->setFocus();
}

bool COnlineTransferStatusWnd::RunCommand(int command)
{
    // Commands affect the active tab alone. The window's button ids are translated to the numbers
    // the list knows, and the answer says whether the command was recognised.
    COnlineTransferStatusListBox* list = GetActiveList();
    switch (command) {
    case kTransferClearFinished: ClearFinished(); return true;
    case kTransferSelectAll:
    case kTransferCmdSelectAll: return list->RunCommand(kTransferCmdSelectAll);
    case kTransferPause: return list->RunCommand(kTransferCmdPause);
    case kTransferResume: return list->RunCommand(kTransferCmdResume);
    case kTransferRetry: return list->RunCommand(kTransferCmdRetry);
    case kTransferCancel:
    case kTransferCmdCancel: return list->RunCommand(kTransferCmdCancel);
    case kTransferClose: CloseTransferWindow(); return true;
    default: return false;
    }
}

void COnlineTransferStatusWnd::OnUploadListAction(const std::vector<std::int32_t>& jobIds, int action)
{
    OnListAction(TransferItemList::kUploads, jobIds, action);
}

void COnlineTransferStatusWnd::OnDownloadListAction(const std::vector<std::int32_t>& jobIds, int action)
{
    OnListAction(TransferItemList::kDownloads, jobIds, action);
}

void COnlineTransferStatusWnd::OnListAction(int queueType, const std::vector<std::int32_t>& jobIds, int action)
{
    TransferItemList& queue = m_engine.GetQueue(queueType);
    std::vector<std::int32_t> chosen;
    for (std::int32_t id : jobIds) {
        // The state is read afresh from the queue because the row's flags may lag behind it, and
        // because a mixed selection sends ids the action does not suit. Jobs that have left the
        // queue are skipped.
        TransferItem* job = queue.LockItem(id, true);
        if (!job)
            continue;
        const std::int32_t state = job->state;
        // Released before the engine is called further down, so StopJobs and RestartJobs run
        // without this lock held.
        queue.UnlockItem();
        bool take = false;
        switch (action) {
        case TRANSFER_ACTION_CANCEL:
            take = state == TRANSFER_WAITING || state == TRANSFER_STARTING || state == TRANSFER_PAUSED ||
                   state == TRANSFER_RUNNING || state == TRANSFER_CANCELLING;
            break;
        // For a selection of one running, one paused and one stopped job, pause takes the running
        // one, resume the paused one and retry the stopped one.
        case TRANSFER_ACTION_PAUSE: take = state == TRANSFER_STARTING || state == TRANSFER_RUNNING; break;
        case TRANSFER_ACTION_RESUME: take = state == TRANSFER_PAUSED; break;
        case TRANSFER_ACTION_RETRY: take = state == TRANSFER_WAITING || state == TRANSFER_STOPPED; break;
        default: break;
        }
        if (take)
            chosen.push_back(id);
    }
    // If no job fits the action, the engine is not called at all.
    if (!chosen.empty()) {
        switch (action) {
        // Cancel and pause share StopJobs, and resume and retry share RestartJobs; the bool tells
        // the two apart.
        case TRANSFER_ACTION_CANCEL: m_engine.StopJobs(queueType, chosen, false); break;
        case TRANSFER_ACTION_PAUSE: m_engine.StopJobs(queueType, chosen, true); break;
        case TRANSFER_ACTION_RESUME: m_engine.RestartJobs(queueType, chosen, false, this); break;
        case TRANSFER_ACTION_RETRY: m_engine.RestartJobs(queueType, chosen, true, this); break;
        default: break;
        }
    }
    FocusActiveList();
}

void COnlineTransferStatusWnd::EnablePauseButton(bool enable)
{
    GetButton(kTransferPause)->setEnabled(enable);
}

void COnlineTransferStatusWnd::EnableResumeButton(bool enable)
{
    GetButton(kTransferResume)->setEnabled(enable);
}

void COnlineTransferStatusWnd::EnableRetryButton(bool enable)
{
    GetButton(kTransferRetry)->setEnabled(enable);
}

void COnlineTransferStatusWnd::EnableCancelButton(bool enable)
{
    GetButton(kTransferCancel)->setEnabled(enable);
}

void COnlineTransferStatusWnd::EnableSelectAllButton(bool enable)
{
    GetButton(kTransferSelectAll)->setEnabled(enable);
}

void COnlineTransferStatusWnd::RequestTransferThumbnail(const TransferStatusItem& item, QImage& slot)
{
    // Called while the row is being painted, so the picture is fetched there and then. A null
    // image leaves the row with its placeholder.
    slot = m_engine.GetJobThumbnail(item.job, item.IsUpload);
}

void COnlineTransferStatusWnd::closeEvent(QCloseEvent* event)
{
    // Ends listening and hides the window, but does not delete it, so ShowTransferWindow can open
    // it again.
    CloseTransferWindow();
    event->accept();
}

void COnlineTransferStatusWnd::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Before the first opening the size does not matter, as ShowTransferWindow does the layout
    // itself.
    if (m_initialised)
        LayoutTransferWnd();
}

void COnlineTransferStatusWnd::keyPressEvent(QKeyEvent* event)
{
    // The window's keys: Escape and Delete cancel the selected jobs, Ctrl+A selects them all.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Delete) {
        // Escape must be caught before QDialog sees it, because QDialog would close the window on
        // that key.
        RunCommand(kTransferCmdCancel);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        RunCommand(kTransferCmdSelectAll);
        return;
    }
    QDialog::keyPressEvent(event);
}

void COnlineTransferStatusWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint at = event->position().toPoint();
        // The headers do not handle presses, so a right press on them arrives here and is dropped
        // without a menu.
        if (m_uploadsHeader->geometry().contains(at) || m_downloadsHeader->geometry().contains(at))
            return;
        COnlineTransferStatusListBox* list = GetActiveList();
        // OpenContextMenuAt expects viewport coordinates. A point beside the rows hits no entry,
        // so the menu opens for the selection as it stands.
        const QPoint inList = list->viewport()->mapFrom(this, at);
        list->OpenContextMenuAt(inList);
        return;
    }
    QDialog::mousePressEvent(event);
}

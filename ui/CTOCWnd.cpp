/*
 * Shows a contents pane whose entries carry a title and an item count, with a highlight over the
 * groups in view and buttons that scroll on hovering. The frame creates and lays out the list and
 * both buttons; the list keeps its item data parallel to its rows, and the delegate reads that
 * data when painting. Scrolling the list feeds back into the buttons' enabled state. Messages to
 * the owner are sent where painting needs an answer and posted for a changed current row or a
 * pointer that left the frame. Create has to run before entries or colours are set.
 */
#include "ui/CTOCWnd.h"

#include "platform/gdi/GdiPaint.h"
#include "ui/CBufferMemDC.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"
#include "ui/GroupingListMessages.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr UINT_PTR kRepeatTimer = 1;

QColor TocColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Draws one entry: the view indication in quarter bands, the title and the count line.
class CTOCEntryDelegate : public QStyledItemDelegate {
public:
    explicit CTOCEntryDelegate(CTOCListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(100, CTOCListBox::EntryHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int i = index.row();
        // AddItem appends the row before its data, so a row may briefly have no item to draw.
        if (i < 0 || i >= static_cast<int>(m_list->Items().size()))
            return;
        const QRect r = option.rect;
        // The entry is composed in an image of its own and copied to the view in one step at the
        // end.
        QImage image(r.size(), QImage::Format_RGB32);
        CDC dc(&image);
        const COLORREF bg = m_list->background;
        const COLORREF hl = m_list->highlight;
        FillSolidRect(&dc, RECT{0, 0, r.width(), r.height()}, bg);
        // With the entry height of 36 a band is 9 high: band 0 covers 0 to 9 and band 3 covers 27
        // to 36.
        const int q = r.height() / 4;
        auto band = [&](int n) { return RECT{0, n * q, r.width(), (n + 1) * q}; };
        auto grad = [&](int n, COLORREF a, COLORREF b) { DrawGradientRect(&dc, band(n), a, b, FALSE, FALSE); };
        auto plain = [&](int n) { FillSolidRect(&dc, band(n), hl); };
        const int first = m_list->FirstGroup();
        const int last = m_list->LastGroup();
        // Closes the highlight of the first group. If that group is also the last, the highlight
        // fades out here; otherwise it stays solid because it goes on in the next entry.
        auto end = [&](int n) {
            if (first == last)
                grad(n, hl, bg);
            else
                plain(n);
        };
        // This test comes first, so when one group is both first and last only its first flags
        // count. The flags choose the bands: 1 the upper half, 2 the lower half, 3 the middle two,
        // anything else the whole entry. Before a range is set both groups are -1 and no entry is
        // highlighted.
        if (i == first) {
            switch (m_list->FirstFlags()) {
            case 1:
                grad(0, bg, hl);
                end(1);
                break;
            case 2:
                grad(2, bg, hl);
                end(3);
                break;
            case 3:
                grad(1, bg, hl);
                end(2);
                break;
            default:
                grad(0, bg, hl);
                plain(1);
                plain(2);
                end(3);
                break;
            }
        } else if (i == last) {
            // The highlight comes in solid from the entry above and fades out where the visible
            // part ends: in band 1 for flag 1, in band 2 for flag 3, otherwise in band 3.
            switch (m_list->LastFlags()) {
            case 1:
                plain(0);
                grad(1, hl, bg);
                break;
            case 3:
                plain(0);
                plain(1);
                grad(2, hl, bg);
                break;
            default:
                plain(0);
                plain(1);
                plain(2);
                grad(3, hl, bg);
                break;
            }
        } else if (i > first && i < last) {
            FillSolidRect(&dc, RECT{0, 0, r.width(), r.height()}, hl);
        }
        const TOCItem_Tag& item = m_list->Items()[static_cast<std::size_t>(i)];
        QString countText = QString::number(item.itemCount);
        if (HWND owner = m_list->Owner()) {
            std::u16string many;
            std::u16string one;
            // SendMessageW returns only after the owner has handled the message, so the two local
            // strings can be filled through the pointers. The first takes the format for several
            // items, also used for 0, and the second the one for exactly 1. An empty format leaves
            // the bare number.
            SendMessageW(owner, GLM_GETCOUNTFORMATS, reinterpret_cast<WPARAM>(&many), reinterpret_cast<LPARAM>(&one));
            const std::u16string& format = item.itemCount == 1 ? one : many;
            if (!format.empty())
                countText = QString::fromStdU16String(format).arg(item.itemCount);
        }
        QPainter p(&image);
        const bool hot = i == m_list->HotItem();
        p.setPen(TocColor(hot ? m_list->hotText : m_list->text));
        QFont title = m_list->font();
        title.setBold(true);
        title.setUnderline(hot);
        const QString text = index.data().toString();
        // A title with a slash is shortened in the middle, which keeps both its start and its last
        // part readable.
        const Qt::TextElideMode elide = text.contains(u'/') ? Qt::ElideMiddle : Qt::ElideRight;
        const QRect titleRect(10, 0, r.width() - 10, r.height() / 2);
        p.setFont(title);
        p.drawText(titleRect, Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(title).elidedText(text, elide, titleRect.width()));
        p.setFont(m_list->font());
        const QRect countRect(30, r.height() - r.height() / 2, r.width() - 30, r.height() / 2);
        p.drawText(countRect, Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetrics(m_list->font()).elidedText(countText, elide, countRect.width()));
        // The painter has to let go of the image before the image is drawn elsewhere.
        p.end();
        painter->drawImage(r.topLeft(), image);
    }

private:
    CTOCListBox* m_list;
};

} // namespace

// The scroll buttons -------------------------------------------------------------------------------------

CTOCButton::CTOCButton(HWND owner, CTOCListBox* target, int direction, QWidget* parent)
    : CWnd(parent), m_direction(direction), m_target(target), m_owner(owner), m_background(GetSysColor(COLOR_WINDOW)),
      m_text(GetSysColor(COLOR_BTNTEXT)), m_face(GetSysColor(COLOR_BTNFACE)), m_disabled(GetSysColor(COLOR_GRAYTEXT)),
      m_hotText(BlendColorRef(m_text, GetSysColor(COLOR_HOTLIGHT), 0.3)),
      m_hotColor(BlendColorRef(m_face, GetSysColor(COLOR_HOTLIGHT), 0.3))
{
}

// Only the glyph's colour depends on this state. The hover timer runs in either state, and at the
// ends of the list the scroll bar's own limits stop the movement.
void CTOCButton::SetEnabled(BOOL enabled)
{
    const int value = enabled ? 1 : 0;
    if (value != m_enabled) {
        m_enabled = value;
        update();
    }
}

void CTOCButton::SetColors(COLORREF text, COLORREF face, COLORREF disabled, COLORREF hotText, COLORREF hot,
                           COLORREF background)
{
    m_text = text;
    m_face = face;
    m_disabled = disabled;
    m_hotText = hotText;
    m_hotColor = hot;
    m_background = background;
    update();
}

LRESULT CTOCButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // Only the first move after entering starts the timer; restarting it on later moves would
        // keep putting off the next tick.
        if (!m_hot) {
            m_hot = 1;
            SetTimer(GetSafeHwnd(), kRepeatTimer, static_cast<UINT>(m_repeatPeriod));
            repaint();
        }
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimer) {
            if (m_target)
                m_target->ScrollOneEntry(m_direction == 1);
            // Setting the timer again under the same id replaces its period. The waits run 100,
            // 98, 96 and so on, reaching 10 after 45 ticks.
            m_repeatPeriod = std::max(10, m_repeatPeriod - 2);
            SetTimer(GetSafeHwnd(), kRepeatTimer, static_cast<UINT>(m_repeatPeriod));
        }
        return 0;
    case WM_MOUSELEAVE:
        m_hot = 0;
        repaint();
        KillTimer(GetSafeHwnd(), kRepeatTimer);
        // The next hover starts slowly again.
        m_repeatPeriod = 100;
        if (auto* frame = dynamic_cast<CTOCWnd*>(parentWidget()))
            frame->LeaveTest();
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CTOCButton::OnPaint(CDC* target)
{
    const RECT client = GetClientRect();
    CBufferMemDC dc(target, client, m_background);
    COLORREF glyph = m_enabled ? m_text : m_disabled;
    QPainter p(dc.GetImage());
    if (m_hot) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TocColor(m_hotColor), 1));
        p.drawRoundedRect(
            QRectF(client.left + 1, client.top + 2, client.right - client.left - 2, client.bottom - client.top - 4), 3,
            3);
        // A disabled button still gets its hover frame, but its glyph keeps the disabled colour.
        if (m_enabled)
            glyph = m_hotColor;
    }
    const int x = (client.right - client.left) / 2;
    const int y = (client.bottom - client.top) / 2;
    // The arrow is 8 wide and 4 high around the centre. At a height of 18, y is 9: the up arrow
    // runs from 11 to its tip at 7, the down arrow from 6 to its tip at 10.
    const int left = x - 4, right = x + 4, top = y - 3, bottom = y + 2;
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(TocColor(glyph), 2));
    if (m_direction == 1) {
        p.drawPolyline(QPolygon({QPoint(left, bottom), QPoint(left + 4, bottom - 4), QPoint(right, bottom)}));
    } else {
        p.drawPolyline(QPolygon({QPoint(left, top), QPoint(left + 4, top + 4), QPoint(right, top)}));
    }
}

// The list ----------------------------------------------------------------------------------------------

CTOCListBox::CTOCListBox(HWND owner, QWidget* parent)
    : QListWidget(parent), background(GetSysColor(COLOR_WINDOW)), text(GetSysColor(COLOR_WINDOWTEXT)),
      hotText(GetSysColor(COLOR_HOTLIGHT)), highlight(GetSysColor(COLOR_HIGHLIGHT)), m_owner(owner)
{
    setItemDelegate(new CTOCEntryDelegate(this));
    setUniformItemSizes(true);
    // Without tracking, move events would arrive only while a mouse button is held, and no entry
    // would turn hot.
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Per-item scrolling makes the scroll bar's value a row index, which GetTopIndex and
    // SetTopIndex rely on. The bar is hidden but still does the scrolling.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QFont f = QApplication::font("QMenu");
    setFont(f);
    QObject::connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the current row reports -1. The upper bound covers a row whose item data is not
        // stored yet.
        if (row < 0 || row >= static_cast<int>(m_items.size()) || !m_owner)
            return;
        PostMessageW(m_owner, GLM_SCROLLTOITEM, static_cast<WPARAM>(m_items[static_cast<std::size_t>(row)].headerRow),
                     0);
    });
}

void CTOCListBox::ResetContents()
{
    // Blocked signals keep the clearing from running the current-row handler while rows and items
    // are out of step. The visible range is left as it was.
    const QSignalBlocker block(this);
    clear();
    m_items.clear();
    m_hotItem = -1;
}

// Row number and index in m_items must stay equal, since painting and the current-row handler use
// one for the other. Returns the new row.
int CTOCListBox::AddItem(const TOCItem_Tag& item, const QString& title)
{
    addItem(title);
    m_items.push_back(item);
    return count() - 1;
}

void CTOCListBox::SetVisibleRange(int firstGroup, int firstFlags, int lastGroup, int lastFlags)
{
    // An unchanged range returns early, so repeated reports neither scroll the list nor repaint
    // it.
    if (firstGroup == m_firstGroup && firstFlags == m_firstFlags && lastGroup == m_lastGroup &&
        lastFlags == m_lastFlags)
        return;
    m_firstGroup = firstGroup;
    m_firstFlags = firstFlags;
    m_lastGroup = lastGroup;
    m_lastFlags = lastFlags;
    EnsureRangeVisible();
    viewport()->update();
}

int CTOCListBox::GetTopIndex() const
{
    return verticalScrollBar()->value();
}

void CTOCListBox::SetTopIndex(int index)
{
    verticalScrollBar()->setValue(index);
    // Called here as well as from scrollContentsBy, because setting the value the bar already has
    // scrolls nothing.
    UpdateScrollButtons();
}

void CTOCListBox::ScrollOneEntry(bool up)
{
    SetTopIndex(GetTopIndex() + (up ? -1 : 1));
}

void CTOCListBox::EnsureRangeVisible()
{
    const int t = GetTopIndex();
    // Counts whole entries only. A viewport 180 high holds 5, so with top index 0 the last full
    // entry is 4; a range from 3 to 7 then sets the top to 7 - 5 + 1 = 3, which puts entry 7 at
    // the bottom.
    const int n = viewport()->height() / EntryHeight;
    if (m_firstGroup < t)
        SetTopIndex(m_firstGroup);
    else if (t - 1 + n < m_firstGroup || t - 1 + n < m_lastGroup)
        SetTopIndex(m_lastGroup - n + 1);
}

void CTOCListBox::SetButtons(CTOCButton* up, CTOCButton* down)
{
    m_up = up;
    m_down = down;
}

void CTOCListBox::UpdateScrollButtons()
{
    // An empty list leaves the buttons in their last state.
    if (count() == 0)
        return;
    const int t = GetTopIndex();
    const int n = viewport()->height() / EntryHeight;
    if (m_up)
        m_up->SetEnabled(t > 0);
    // With 10 entries and 5 in view, the down button goes off at top index 5, since 5 + 5 is no
    // longer below 10.
    if (m_down)
        m_down->SetEnabled(t + n < count());
}

void CTOCListBox::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int hot = index.isValid() ? index.row() : -1;
    if (hot != m_hotItem) {
        m_hotItem = hot;
        // Repaints the whole viewport, as both the entry that was hot and the new one change.
        viewport()->update();
    }
    QListWidget::mouseMoveEvent(event);
}

void CTOCListBox::leaveEvent(QEvent* event)
{
    m_hotItem = -1;
    viewport()->update();
    if (auto* frame = dynamic_cast<CTOCWnd*>(parentWidget()))
        frame->LeaveTest();
    QListWidget::leaveEvent(event);
}

// Every scroll of the view passes through here, wheel and keyboard included, so the buttons follow
// those too.
void CTOCListBox::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    UpdateScrollButtons();
}

// The frame -----------------------------------------------------------------------------------------------

CTOCWnd::CTOCWnd(HWND owner, QWidget* parent, bool popup)
    : CWnd(popup ? nullptr : parent,
           popup ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint : Qt::WindowFlags{}),
      m_owner(owner)
{
    // A popup ignores the parent passed in and becomes a top-level window. It takes neither
    // activation nor focus, so the window in use keeps both.
    if (popup) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }
}

BOOL CTOCWnd::Create()
{
    // The class is registered by name for dialog templates; the window itself is not findable
    // from other processes.
    if (!orquil::widgets::IsWindowClassRegistered(u"TableOfContents")) {
        orquil::widgets::RegisterWindowClass(u"TableOfContents",
                                             [](QWidget* parent) { return new CTOCWnd(nullptr, parent, false); });
    }
    if (!CWnd::Create({}, RECT{0, 0, 1000, 1000}, nullptr, 0))
        return FALSE;
    // The list comes first because the buttons take it as their scroll target; SetButtons then
    // gives the list its way back to them. Direction 1 scrolls up, 0 down.
    m_list = new CTOCListBox(m_owner, this);
    m_up = new CTOCButton(m_owner, m_list, 1, this);
    m_down = new CTOCButton(m_owner, m_list, 0, this);
    m_up->Create({}, RECT{0, 0, 10, ButtonHeight}, this, 2);
    m_down->Create({}, RECT{0, 0, 10, ButtonHeight}, this, 3);
    m_list->setProperty("controlId", 1);
    m_list->SetButtons(m_up, m_down);
    return TRUE;
}

void CTOCWnd::Layout(int cx, int cy)
{
    // Size changes can arrive before Create has made the children.
    if (!m_list)
        return;
    // Ten entries need 360. At a height of 300 the buttons take 18 each and the list gets 264,
    // enough for 7 whole entries; at exactly 360 no buttons are shown. Adding entries does not lay
    // out again, so a changed count needs a new call.
    if (cy < m_list->count() * CTOCListBox::EntryHeight) {
        m_up->setGeometry(0, 0, cx, ButtonHeight);
        m_down->setGeometry(0, cy - ButtonHeight, cx, ButtonHeight);
        m_list->setGeometry(0, ButtonHeight, cx, cy - 2 * ButtonHeight);
        m_up->show();
        m_down->show();
    } else {
        m_up->hide();
        m_down->hide();
        m_list->setGeometry(0, 0, cx, cy);
    }
}

void CTOCWnd::OnSize(int cx, int cy)
{
    Layout(cx, cy);
}

void CTOCWnd::SetButtonColors(COLORREF text, COLORREF face, COLORREF disabled, COLORREF hotText, COLORREF hot,
                              COLORREF background)
{
    for (auto* b : {m_up, m_down}) {
        if (b)
            b->SetColors(text, face, disabled, hotText, hot, background);
    }
}

// Like the other colour setters, does nothing before Create, and a colour passed that early is not
// kept.
void CTOCWnd::SetListBackground(COLORREF color)
{
    if (m_list) {
        m_list->background = color;
        m_list->viewport()->update();
    }
}

void CTOCWnd::SetListText(COLORREF color)
{
    if (m_list) {
        m_list->text = color;
        m_list->viewport()->update();
    }
}

void CTOCWnd::SetListHotText(COLORREF color)
{
    if (m_list) {
        m_list->hotText = color;
        m_list->viewport()->update();
    }
}

void CTOCWnd::SetListHighlight(COLORREF color)
{
    if (m_list) {
        m_list->highlight = color;
        m_list->viewport()->update();
    }
}

// Leaving the list or a button may just mean crossing to a neighbouring child, so the cursor is
// tested against the whole frame. Posting lets the leave handler finish before the owner reacts.
void CTOCWnd::LeaveTest()
{
    if (!rect().contains(mapFromGlobal(QCursor::pos())) && m_owner)
        PostMessageW(m_owner, GLM_HIDECONTENTS, 0, 0);
}

void CTOCWnd::OnPaint(CDC* target)
{
    const RECT client = GetClientRect();
    const COLORREF bg = m_list ? m_list->background : GetSysColor(COLOR_WINDOW);
    CBufferMemDC dc(target, client, bg);
    const bool empty = !m_list || m_list->count() == 0;
    // An empty list is hidden so that the text drawn on the frame itself can be seen; it comes
    // back at the first paint with entries.
    if (m_list)
        m_list->setVisible(!empty);
    if (!empty)
        return;
    std::u16string text;
    // Sent, not posted: the owner fills the local string before the call returns.
    if (m_owner)
        SendMessageW(m_owner, GLM_GETEMPTYCONTENTSTEXT, reinterpret_cast<WPARAM>(&text), 0);
    QPainter p(dc.GetImage());
    p.setPen(TocColor(m_list ? m_list->text : GetSysColor(COLOR_WINDOWTEXT)));
    p.drawText(QRect(0, 5, width(), height() - 5), Qt::AlignHCenter | Qt::TextWordWrap,
               QString::fromStdU16String(text));
}

/*
 * Fits one month to the pane and draws a picture in days that have items. OnSize derives the block
 * size, and PaintBlock draws into the rectangles that the base hands out. m_firstShown drives
 * title, arrows and stepping; a day of 0 in it means that no month is shown yet. Mouse input goes
 * through HitTest into WindowProc, which keeps the day of a press in m_lastClicked for the picture
 * commands. Pictures are read from and saved to m_dateInfo, whose notices return through Update as
 * a posted repaint.
 */
#include "browser/calendar/CCalendarMonthExpandedCtrl.h"

#include "browser/FileListDropData.h"
#include "browser/UpdateTypes.h"
#include "browser/calendar/CCalendarDateInfoCache.h"
#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CalendarPanelPaint.h"
#include "platform/lang/LanguageBundle.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>

#include <algorithm>

using namespace orquil::calendar;

namespace {

// Pixels at either end of the title that act as an arrow; PaintBlock takes the same width off the
// title text so the two do not overlap.
constexpr int kArrowWidth = 20;
// Both limits must be exceeded for the large layout: a content area of 361 by 271 is large, 360 by
// 271 is compact.
constexpr int kCompactWidth = 360;
constexpr int kCompactHeight = 270;

} // namespace

// The date info is just stored here. Subscribing and registering wait for Create, so a control
// that was not created has no subscription to take back.
CCalendarMonthExpandedCtrl::CCalendarMonthExpandedCtrl(CCalendarSelection* selection, IBrowser* browser,
                                                       CCalendarCache* cache, CCalendarDateInfoCache* dateInfo)
    : CCalendarMonthCtrl(selection, browser, cache), m_dateInfo(dateInfo)
{
    m_dropTarget.SetHandler(this);
}

CCalendarMonthExpandedCtrl::~CCalendarMonthExpandedCtrl()
{
    m_dropTarget.Revoke();
    // m_subscribed is set in Create, so a failed or skipped Create removes nothing. The date info
    // must still be alive here, which is why the owner deletes this page before that cache.
    if (m_subscribed && m_dateInfo)
        m_dateInfo->RemoveObserver(this);
}

// The base window comes first: if it fails, the control is neither an observer nor a drop target.
BOOL CCalendarMonthExpandedCtrl::Create(QWidget* parent, const RECT& rect)
{
    if (!CCalendarMonthCtrl::Create(parent, rect))
        return FALSE;
    if (m_dateInfo) {
        m_dateInfo->AddObserver(this);
        m_subscribed = true;
        m_dropTarget.Register(this, true);
    }
    // Sets the block size from the widget's present size, so the first paint need not wait for a
    // resize.
    OnSize(width(), height());
    return TRUE;
}

// Day-resolved notices are handled here; a null hint or another code goes on to the month page.
bool CCalendarMonthExpandedCtrl::Update(Observable* observable, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (update && update->GetCode() == UpdateCode::CalendarDayResolved) {
        // Posted, so the notifier's call returns at once and the repaint runs from the message
        // loop. WindowProc has no case for this message and passes it to the base.
        PostMessageW(GetSafeHwnd(), kMsgRepaint, 0, 0);
        return true;
    }
    return CCalendarMonthCtrl::Update(observable, hint);
}

// Worked out from the current size at each call, so no stored layout can go stale. OnSize makes
// the same test on the size it is given, and the two must stay alike.
bool CCalendarMonthExpandedCtrl::IsLargeLayout() const
{
    // The drawing area is what the period bar leaves.
    return ContentWidth(width()) > kCompactWidth && height() > kCompactHeight;
}

QString CCalendarMonthExpandedCtrl::TitleText()
{
    if (m_firstShown.m_day == 0)
        return {};
    return Labels().MonthTitle(m_firstShown.m_year, m_firstShown.m_month, IsLargeLayout());
}

void CCalendarMonthExpandedCtrl::OnSize(int cx, int cy)
{
    // One month fills the pane; the large layout keeps a 4:3 grid.
    int w = std::max(1, ContentWidth(cx) - 8);
    // The 8 pixels are the margin around the block; the lower bound of 1 keeps the size positive
    // in a tiny pane.
    int h = std::max(1, cy - 8);
    // The longer side is cut to reach 4:3. From 1000 by 600, 3000 exceeds 2400 and the width
    // becomes 800; from 600 by 600 the height becomes 450.
    if (ContentWidth(cx) > kCompactWidth && cy > kCompactHeight) {
        if (w * 3 > h * 4)
            w = h * 4 / 3;
        else
            h = w * 3 / 4;
    }
    m_blockWidth = std::max(1, w);
    m_blockHeight = std::max(1, h);
    // Runs last, so that the base already finds the new block size.
    CCalendarMonthCtrl::OnSize(cx, cy);
}

// Empty in the compact layout and while no month is shown. A title starting at x 10 gives an arrow
// from 10 to 30, over the title's full height.
RECT CCalendarMonthExpandedCtrl::PreviousArrowRect() const
{
    if (!IsLargeLayout() || m_firstShown.m_day == 0)
        return {};
    const RECT title = TitleRect(m_firstShown.m_year, m_firstShown.m_month);
    return RECT{title.left, title.top, title.left + kArrowWidth, title.bottom};
}

RECT CCalendarMonthExpandedCtrl::NextArrowRect() const
{
    if (!IsLargeLayout() || m_firstShown.m_day == 0)
        return {};
    const RECT title = TitleRect(m_firstShown.m_year, m_firstShown.m_month);
    return RECT{title.right - kArrowWidth, title.top, title.right, title.bottom};
}

// The arrows are tested before the base because they lie inside the title, which is a target of
// its own there. The date returned for an arrow is the start of the month now shown, not of the
// month it leads to.
CalendarDateTime CCalendarMonthExpandedCtrl::HitTest(POINT point, int& kind, RECT& rect) const
{
    if (IsLargeLayout() && m_firstShown.m_day != 0 && InDataYears(m_firstShown.m_year)) {
        const CalendarDateTime first = MonthStart(m_firstShown);
        if (InRect(PreviousArrowRect(), point)) {
            kind = kHitPreviousMonth;
            rect = PreviousArrowRect();
            return first;
        }
        if (InRect(NextArrowRect(), point)) {
            kind = kHitNextMonth;
            rect = NextArrowRect();
            return first;
        }
    }
    return CCalendarMonthCtrl::HitTest(point, kind, rect);
}

// Months are counted in one running index, so a step back from January lands in December of the
// year before. With data from 15 March, 1 March is still reached and 1 February is refused; a
// refusal leaves the page as it was.
bool CCalendarMonthExpandedCtrl::PreviousMonth()
{
    if (!HasData() || m_firstShown.m_day == 0)
        return false;
    const CalendarDateTime target = FromMonthIndex(MonthIndex(m_firstShown) - 1);
    if (target < MonthStart(m_dataFirst))
        return false;
    m_firstShown = target;
    m_pagePositioned = true;
    UpdateScrollRange();
    Invalidate(FALSE);
    // Asked for after m_firstShown has changed, so the counts requested are those of the new
    // month.
    RequestVisibleCounts();
    return true;
}

// Mirrors PreviousMonth at the other end. The target is the first of a month, so data ending on 10
// May still lets May be shown, while June is refused.
bool CCalendarMonthExpandedCtrl::NextMonth()
{
    if (!HasData() || m_firstShown.m_day == 0)
        return false;
    const CalendarDateTime target = FromMonthIndex(MonthIndex(m_firstShown) + 1);
    if (m_dataLast < target)
        return false;
    m_firstShown = target;
    m_pagePositioned = true;
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
    return true;
}

LRESULT CCalendarMonthExpandedCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The casts to SHORT keep the sign of positions left of or above the window: a low word of
    // 0xFFFB becomes -5, not 65531.
    const POINT point{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
    switch (message) {
    // Double clicks take the same path, so fast clicking on an arrow steps once for every press.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int kind = 0;
        RECT rect{};
        // A day of 0 means no date under the pointer; the last clicked day is then kept.
        const CalendarDateTime date = HitTest(point, kind, rect);
        if (date.m_day != 0)
            m_lastClicked = date;
        if (kind == kHitPreviousMonth || kind == kHitNextMonth) {
            setFocus();
            (kind == kHitPreviousMonth ? PreviousMonth() : NextMonth());
            // The base does not see a press on an arrow, so it starts no selection there, even
            // when the step was refused at the end of the data.
            return 0;
        }
        break;
    }
    // A right press on a day records it and takes the focus, but is kept from the base.
    case WM_RBUTTONDOWN: {
        int kind = 0;
        RECT rect{};
        const CalendarDateTime date = HitTest(point, kind, rect);
        if (date.m_day != 0)
            m_lastClicked = date;
        if (kind == kHitCell) {
            setFocus();
            return 0;
        }
        break;
    }
    // The menu opens on release over a day; its command works on m_lastClicked, which the press
    // has set.
    case WM_RBUTTONUP: {
        int kind = 0;
        RECT rect{};
        HitTest(point, kind, rect);
        if (kind == kHitCell)
            ShowContextMenu(point);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(static_cast<DWORD>(wParam)) == kCmdClearPicture) {
            ClearPicture();
            return 0;
        }
        break;
    default: break;
    }
    return CCalendarMonthCtrl::WindowProc(message, wParam, lParam);
}

void CCalendarMonthExpandedCtrl::ShowContextMenu(POINT client)
{
    QMenu menu(this);
    // The command number is also the number of the menu text in the language strings.
    QAction* clear = menu.addAction(QString::fromStdU16String(orquil::lang::LoadString(kCmdClearPicture)));
    clear->setEnabled(CanClearPicture());
    QObject::connect(clear, &QAction::triggered, this, [this] { ClearPicture(); });
    menu.exec(mapToGlobal(QPoint(client.x, client.y)));
}

// The tests run in order: the store must exist and a day must be known before the record is read.
// ClearPicture stores asset 0, so a day just cleared no longer qualifies.
bool CCalendarMonthExpandedCtrl::CanClearPicture()
{
    CDBDateInfoRec record;
    return m_dateInfo && m_lastClicked.m_day != 0 && m_dateInfo->GetDateInfoRec(m_lastClicked, record) &&
           record.ASSET_ID > 0;
}

// Checks again for itself, since WM_COMMAND arrives without passing the menu's greyed state. The
// repaint follows only a successful save.
bool CCalendarMonthExpandedCtrl::ClearPicture()
{
    if (!CanClearPicture() || !m_dateInfo->SavePicture(m_lastClicked, 0))
        return false;
    Invalidate(FALSE);
    return true;
}

// Scales to fit, up as well as down, and centres the rest. In a box of 100 by 60, a picture of 200
// by 200 becomes 60 by 60 with 20 pixels free at the left; one of 20 by 10 becomes 100 by 50.
QRect CCalendarMonthExpandedCtrl::PictureRect(const QRect& box, const QSize& picture)
{
    const QSize fitted = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return QRect(box.left() + (box.width() - fitted.width()) / 2, box.top() + (box.height() - fitted.height()) / 2,
                 fitted.width(), fitted.height());
}

// The image stays null when nothing is delivered, and PaintBlock then draws the placeholder. A
// later day-resolved notice repaints the page, which asks again.
QImage CCalendarMonthExpandedCtrl::DayPicture(const CalendarDateTime& day)
{
    QImage picture;
    if (m_dateInfo)
        m_dateInfo->GetDateThumbnail(day, picture);
    return picture;
}

// Shared by OnDragOver and OnDrop, so the cursor and the drop follow one rule. The day is written
// only once the dragged data has passed; 0 means refused.
std::int64_t CCalendarMonthExpandedCtrl::DropTargetAsset(POINT point, CalendarDateTime& day)
{
    const QMimeData* data = GetDragData();
    FileListDropData drop;
    // A day has one picture, so a drag of two or more files is refused.
    if (!m_dateInfo || !data || !ParseFileListDrop(*data, drop) || drop.files.size() != 1)
        return 0;
    int kind = 0;
    RECT rect{};
    day = HitTest(point, kind, rect);
    // Days without items are refused because PaintBlock draws no picture for them.
    if (kind != kHitCell || day.m_day == 0 || CountItemsAt(day) < 1)
        return 0;
    return cataloguedImageOf ? cataloguedImageOf(drop.files.front()) : 0;
}

DROPEFFECT CCalendarMonthExpandedCtrl::OnDragEnter(QWidget* window, DWORD keyState, POINT point)
{
    return OnDragOver(window, keyState, point);
}

DROPEFFECT CCalendarMonthExpandedCtrl::OnDragOver(QWidget*, DWORD, POINT point)
{
    CalendarDateTime day;
    // Only a catalogued image can be stored as the day's picture: others are refused here already.
    return DropTargetAsset(point, day) > 0 ? DROPEFFECT_LINK : DROPEFFECT_NONE;
}

// The four tables stay untouched, as the drop stores a reference and moves or copies no file.
BOOL CCalendarMonthExpandedCtrl::OnDrop(QWidget* window, DROPEFFECT, POINT point, CDirRefTable&, CDirRefTable&,
                                        CDirRefTable&, CDirRefTable&)
{
    CalendarDateTime day;
    // A positive asset also proves that m_dateInfo is set, which the save below relies on.
    const std::int64_t asset = DropTargetAsset(point, day);
    // Saved first; the cell shows the picture only once it is stored.
    if (asset <= 0 || !m_dateInfo->SavePicture(day, asset)) {
        CMyDropTargetHandler::OnDragLeave(window);
        return FALSE;
    }
    Invalidate(FALSE);
    return TRUE;
}

UINT CCalendarMonthExpandedCtrl::OnDropMenu(QWidget*, POINT) { return DRAGDROP_LINK; }

// blockIndex is the running month index. Fills come before texts and pictures, and the frame is
// drawn last so that no fill covers it.
void CCalendarMonthExpandedCtrl::PaintBlock(QPainter& painter, const RECT& block, int blockIndex)
{
    const CalendarDateTime month = FromMonthIndex(blockIndex);
    const int year = month.m_year;
    const int m = month.m_month;
    const RECT title = TitleRect(year, m);
    const bool large = IsLargeLayout();
    painter.fillRect(ToQRect(RECT{block.left, block.top, block.right, block.bottom}), kPageBackground);
    painter.fillRect(ToQRect(title), kHeaderFill);
    // The locale's fonts: the small ones for the total and the weekday names, the large one for
    // a large title, the stock ones for the day numbers.
    const CCalendarLocaleFonts& labels = Labels();
    const QFont font = labels.guiFont;
    const QFont bold = labels.guiBoldFont;

    // This rectangle shrinks as arrows and total claim their room; the title text gets what is
    // left.
    QRect text = ToQRect(title).adjusted(4, 0, -4, 0);
    if (large) {
        // The arrows, greyed where the data ends.
        const bool canBack = HasData() && !(FromMonthIndex(blockIndex - 1) < MonthStart(m_dataFirst));
        // The limits are those of PreviousMonth and NextMonth, so an arrow is grey when its step
        // would be refused.
        const bool canOn = HasData() && !(m_dataLast < FromMonthIndex(blockIndex + 1));
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const auto& [r, back, enabled] : {std::tuple{PreviousArrowRect(), true, canBack},
                                               std::tuple{NextArrowRect(), false, canOn}}) {
            const QRectF a = QRectF(ToQRect(r)).adjusted(5, 0, -5, 0);
            const double cy = a.center().y();
            QPolygonF tri;
            if (back)
                tri << QPointF(a.right(), cy - 6) << QPointF(a.right(), cy + 6) << QPointF(a.left(), cy);
            else
                tri << QPointF(a.left(), cy - 6) << QPointF(a.left(), cy + 6) << QPointF(a.right(), cy);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(enabled ? kText : kNoItemsText));
            painter.drawPolygon(tri);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        text.adjust(kArrowWidth, 0, -kArrowWidth, 0);
    }
    // Both layouts show the month's total at the right of the title.
    if (const int total = MonthTotal(year, m); total > 0) {
        painter.setFont(labels.smallFont);
        painter.setPen(kText);
        painter.drawText(text.adjusted(0, 0, 1, 0), Qt::AlignRight | Qt::AlignVCenter, QString::number(total));
        // Measured in the font the total was drawn with, plus a gap of 4 pixels.
        text.setRight(text.right() - QFontMetrics(labels.smallFont).horizontalAdvance(QString::number(total)) - 4);
    }
    painter.setFont(large ? labels.largeFont : labels.smallFont);
    painter.setPen(kText);
    painter.drawText(text, large ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter),
                     labels.MonthTitle(year, m, large));

    painter.setFont(labels.smallFont);
    painter.setPen(kNoItemsText);
    for (int k = 0; k < 7; ++k) {
        const RECT cell = WeekdayCellRect(year, m, k);
        painter.fillRect(ToQRect(cell), kHeaderFill);
        // With a week starting on 1, column 0 shows weekday 1 and column 6 shows (6 + 1) % 7 = 0.
        const int weekday = (k + m_shared->startOfWeek) % 7;
        const QString name = labels.WeekdayLabel(weekday);
        painter.drawText(ToQRect(cell), Qt::AlignCenter, large || labels.EastAsian() ? name : name.left(1));
    }
    const bool focused = hasFocus();
    for (int day = 1; day <= DaysInMonth(year, m); ++day) {
        const RECT cell = DayCellRect(year, m, day);
        // The pixel left free on each side shows the page background between the cells.
        const QRect c = ToQRect(cell).adjusted(1, 1, -1, -1);
        const CalendarDateTime date(year, m, day, 0, 0, 0);
        const int count = CountItemsAt(date);
        const bool selected = IsDaySelected(year, m, day);
        painter.fillRect(c, selected ? (focused ? kSelectionFill : kUnfocusedSelectionFill) : QColor(kCellFill));
        // Days without items ask for no picture.
        if (count > 0) {
            const QImage picture = DayPicture(date);
            const QRect box = c.adjusted(3, 3, -3, -3);
            if (!picture.isNull() && box.width() > 4 && box.height() > 4) {
                const QRect target = PictureRect(box, picture.size());
                // A soft shadow along the bottom and right edges lifts the picture off the cell.
                for (int i = 0; i < kShadowWidth; ++i) {
                    // Fades outwards: with a width of 3 the alpha values are 128, 85 and 42.
                    const QColor shade(0, 0, 0, 128 * (kShadowWidth - i) / kShadowWidth);
                    painter.fillRect(QRect(target.right() + 1 + i, target.top() + kShadowWidth, 1, target.height() + i),
                                     shade);
                    painter.fillRect(QRect(target.left() + kShadowWidth, target.bottom() + 1 + i,
                                           target.width() - kShadowWidth + i, 1),
                                     shade);
                }
                painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter.drawImage(target, picture);
            } else if (box.width() > 8 && box.height() > 8) {
                // The default day picture until the day's own one is known.
                painter.setPen(kGridPen);
                painter.setBrush(QColor(kHeaderFill));
                painter.drawRect(box.adjusted(box.width() / 5, box.height() / 5, -box.width() / 5, -box.height() / 5));
                painter.setBrush(Qt::NoBrush);
            }
        }
        // The day number in a small label box at the top left.
        painter.setFont(count > 0 ? bold : font);
        // Taken after the font is set, as bold numbers can need a wider box.
        const QFontMetrics metrics(painter.font());
        const QRect label(c.left() + 1, c.top() + 1, metrics.horizontalAdvance(QString::number(day)) + 6,
                          metrics.height() + 2);
        if (count > 0) {
            // Blended, so that the picture still shows under the day number.
            QColor box = selected ? QColor(focused ? kSelectionFill : kUnfocusedSelectionFill) : QColor(kPageBackground);
            box.setAlpha(kLabelBoxAlpha);
            painter.fillRect(label, box);
        }
        painter.setPen(selected ? kSelectionText : (count > 0 ? kItemsText : kNoItemsText));
        painter.drawText(label, Qt::AlignCenter, QString::number(day));
    }
    painter.setPen(kGridPen);
    painter.setBrush(Qt::NoBrush);
    // Reaches from the title down to the week of the last day, so unused week rows stay outside
    // the frame.
    painter.drawRect(ToQRect(title).united(ToQRect(DayCellRect(year, m, DaysInMonth(year, m)))).adjusted(0, 0, -1, -1));
}

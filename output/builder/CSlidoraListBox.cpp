/*
 * Shows slides as hand-painted rows: a thumbnail cell on the left, then a title and underlined
 * links with their values. SlideDelegate passes painting back to the list's DrawRow, while the
 * mouse handlers find links through the rectangles of LayoutLinks; drawing and clicking agree
 * because both rest on ShownKinds and LineCentres. A link pressed with the left button is reported
 * through m_onLink on release. CSlidoraThumbnail loads one picture per timer tick and has the list
 * repaint the row. Rows hold bare slide pointers, so call ResetContent before the slides go away.
 */
#include "output/builder/CSlidoraListBox.h"

#include "output/builder/BuilderTexts.h"
#include "output/slideshow/SlideShowItem.h"

#include "platform/lang/LanguageBundle.h"
#include "ui/dialogs/DialogServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace orquil::builder {

using orquil::dialogs::ToQString;

namespace {

constexpr int kSlideRole = Qt::UserRole + 1;
constexpr int kTitleRole = Qt::UserRole + 2;

QString ListText(UINT id)
{
    return ToQString(orquil::lang::LoadString(id));
}

UINT LabelText(int kind)
{
    switch (kind) {
    case kLinkAudio: return IDS_BUILDER_LINK_AUDIO;
    case kLinkCaption: return IDS_BUILDER_LINK_CAPTION;
    case kLinkTransition: return IDS_BUILDER_LINK_TRANSITION;
    case kLinkSlideTime: return IDS_BUILDER_LINK_SLIDE_TIME;
    // Covers the transition time and also any kind not named above.
    default: return IDS_BUILDER_LINK_TRANSITION_TIME;
    }
}

std::u16string LastComponent(const std::u16string& path)
{
    // Accepts both kinds of slash. A path without one is returned whole, and one that ends in a
    // slash gives an empty text.
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

/// "%d %s" of the whole seconds; nothing for 0.
std::u16string Seconds(int ms)
{
    if (ms == 0)
        return {};
    // Integer division drops the fraction: 2500 ms shows as 2, and 500 ms as 0 with the unit,
    // since only exactly 0 gives no text.
    return orquil::dialogs::FromQString(QString::number(ms / 1000)) + u" " +
           orquil::lang::LoadString(IDS_BUILDER_SECONDS);
}

class SlideDelegate : public QStyledItemDelegate {
public:
    // The list is the QObject parent and so deletes the delegate; setItemDelegate does not take
    // ownership.
    explicit SlideDelegate(CSlidoraListBox& list) : QStyledItemDelegate(&list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        m_list.DrawRow(*painter, option.rect, index.row(), selected, focused);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Rows are as wide as the list without its scroll bar.
        const int width = m_list.viewport()->width() - m_list.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        return {std::max(width, 1), m_list.RowHeight()};
    }

private:
    CSlidoraListBox& m_list;
};

} // namespace

// ---- thumbnails

CSlidoraThumbnail::CSlidoraThumbnail(CSlidoraListBox& list) : m_list(list), m_timer(new QTimer(&list))
{
    // An interval of 0 fires whenever the event loop has nothing else waiting, so the list stays
    // usable between two pictures.
    m_timer->setInterval(0);
    QObject::connect(m_timer, &QTimer::timeout, &list, [this] {
        // The timer stops on the tick after the last picture, when the queue is found empty.
        if (!ScanNext())
            m_timer->stop();
    });
}

CSlidoraThumbnail::~CSlidoraThumbnail() = default;

void CSlidoraThumbnail::RestartScan(const std::vector<std::u16string>& paths)
{
    // Drops what an earlier call left in the queue, so slides no longer wanted are not loaded.
    CancelScan();
    // A path that has an entry is not queued again, even when its picture came back null, so a
    // failed load is not repeated.
    for (const std::u16string& path : paths)
        if (!m_thumbnails.count(path))
            m_pending.push_back(path);
    if (!m_pending.empty())
        m_timer->start();
}

void CSlidoraThumbnail::CancelScan()
{
    m_pending.clear();
    m_timer->stop();
}

bool CSlidoraThumbnail::ScanNext()
{
    if (m_pending.empty())
        return false;
    // Copied, not referenced: pop_front destroys the element, and the path is still needed below.
    const std::u16string path = m_pending.front();
    m_pending.pop_front();
    // Leaves a margin of 10 pixels on each side in the cells of 80 or 100 pixels that DrawRow
    // uses.
    const int side = m_list.IsCompact() ? 60 : 80;
    const orquil::slideshow::CSlideShowItem item(path);
    m_thumbnails[path] = item.LoadPicture(QSize(side, side), false, 0);
    m_list.OnEntryUpdated(path);
    return true;
}

QImage CSlidoraThumbnail::Thumbnail(const std::u16string& path) const
{
    const auto found = m_thumbnails.find(path);
    // A null image means not loaded yet or not loadable; DrawRow then leaves the cell without a
    // picture.
    return found == m_thumbnails.end() ? QImage() : found->second;
}

// ---- the list

CSlidoraListBox::CSlidoraListBox(SlidoraFileList& slides, QWidget* parent, const QRect& rect, bool compact)
    : QListWidget(parent), m_slides(slides), m_thumbnails(*this), m_compact(compact)
{
    setProperty("controlId", kControlId);
    setGeometry(rect);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt measures one row and uses its size for all, which holds because sizeHint ignores the
    // index.
    setUniformItemSizes(true);
    // Without tracking, moves arrive only while a button is down, and the hand cursor would not
    // appear over links.
    setMouseTracking(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setItemDelegate(new SlideDelegate(*this));
    // Fills the link rectangles now, so that HitTest does not depend on a row having been painted
    // first.
    LayoutLinks();
}

CSlidoraListBox::~CSlidoraListBox()
{
    // The timer is a child of the list and is deleted only in the QObject destructor, after
    // m_thumbnails has gone. Stopping it here keeps a tick from reaching a dead object.
    m_thumbnails.CancelScan();
}

void CSlidoraListBox::ResetContent()
{
    // The pressed row number means nothing once the rows are gone; left in place, the next release
    // would report a link of a removed row.
    m_pressed = {};
    clear();
}

void CSlidoraListBox::AddSlide(CSlidoraFile* slide, const std::u16string& title)
{
    // Constructing the item with the list as parent appends it and makes the list its owner.
    auto* item = new QListWidgetItem(this);
    // The pointer travels as an integer and carries no ownership. SlideAt casts it back without
    // any check that the slide still exists.
    item->setData(kSlideRole, QVariant::fromValue(reinterpret_cast<quintptr>(slide)));
    item->setData(kTitleRole, ToQString(title));
}

CSlidoraFile* CSlidoraListBox::SlideAt(int row) const
{
    // Qt returns null for a row out of range, so SlideAt(-1) gives null and does not fail.
    const QListWidgetItem* it = item(row);
    return it ? reinterpret_cast<CSlidoraFile*>(it->data(kSlideRole).value<quintptr>()) : nullptr;
}

int CSlidoraListBox::RowWidth() const
{
    return std::max(viewport()->width(), 1);
}

QFont CSlidoraListBox::LinkFont() const
{
    QFont font = QApplication::font();
    font.setUnderline(true);
    return font;
}

int CSlidoraListBox::LabelWidth() const
{
    const QFontMetrics metrics(LinkFont());
    // Caption, audio and transition are measured even when hidden, so the value column stays in
    // place when these lines are switched on or off.
    std::vector<int> kinds{kLinkCaption, kLinkAudio, kLinkTransition};
    if (!m_compact) {
        kinds.push_back(kLinkSlideTime);
        kinds.push_back(kLinkTransitionTime);
    }
    int width = 0;
    for (int kind : kinds)
        width = std::max(width, metrics.horizontalAdvance(ListText(LabelText(kind))));
    return width;
}

// The order built here is the order of the lines from top to bottom. Entry i belongs to centre i +
// 1 of LineCentres, because centre 0 is the title's.
std::vector<int> CSlidoraListBox::ShownKinds() const
{
    std::vector<int> kinds;
    if (m_showTransition)
        kinds.push_back(kLinkTransition);
    if (!m_compact) {
        kinds.push_back(kLinkSlideTime);
        kinds.push_back(kLinkTransitionTime);
    }
    if (m_showCaption)
        kinds.push_back(kLinkCaption);
    if (m_showAudio)
        kinds.push_back(kLinkAudio);
    return kinds;
}

std::vector<int> CSlidoraListBox::LineCentres() const
{
    // With a row height of 120, the full list has a pitch of 15 and centres at 5, 20, 35 and so
    // on; a compact row of 90 also has a pitch of 15 but starts at 15.
    const int pitch = m_compact ? RowHeight() / 6 : RowHeight() / 8;
    int y = m_compact ? pitch : 5;
    std::vector<int> centres{y};
    for (std::size_t i = 0; i < ShownKinds().size(); ++i) {
        y += pitch;
        centres.push_back(y);
    }
    return centres;
}

void CSlidoraListBox::LayoutLinks()
{
    const QFontMetrics metrics(LinkFont());
    const int x = m_compact ? 86 : 106;
    const std::vector<int> kinds = ShownKinds();
    const std::vector<int> centres = LineCentres();
    // Kinds that are not shown keep an empty rectangle, which HitTest skips. In the compact list
    // this is what rules out the two time links.
    m_links.fill(QRect());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const QString label = ListText(LabelText(kinds[i]));
        const int height = metrics.height();
        // The rectangles are relative to the row's top left corner: a centre at 20 and a height of
        // 16 give a top of 12.
        const int top = centres[i + 1] - height / 2;
        m_links[static_cast<std::size_t>(kinds[i])] = QRect(x, top, metrics.horizontalAdvance(label), height);
    }
}

CSlidoraListBox::Hit CSlidoraListBox::HitTest(const QPoint& point) const
{
    Hit hit;
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return hit;
    hit.row = index.row();
    const QPoint origin = visualRect(index).topLeft();
    // Moves the point into the row's own coordinates, in which m_links is kept.
    const QPoint local = point - origin;
    const std::pair<int, bool> order[] = {{kLinkAudio, m_showAudio},
                                          {kLinkCaption, m_showCaption},
                                          {kLinkTransition, m_showTransition},
                                          {kLinkSlideTime, true},
                                          {kLinkTransitionTime, true}};
    // The loop does not stop at the first match, so where tall fonts make rectangles overlap, the
    // later entry in the order wins.
    for (const auto& [kind, shown] : order) {
        const QRect& rect = m_links[static_cast<std::size_t>(kind)];
        if (shown && !rect.isEmpty() && rect.contains(local))
            hit.kind = kind;
    }
    return hit;
}

bool CSlidoraListBox::IsLinkRed(int row, int kind) const
{
    // Red needs the pointer to be on the very link that was pressed: moving off turns it blue, and
    // moving back turns it red again.
    return m_pressed.row >= 0 && m_pressed.kind >= 0 && m_hover.row == m_pressed.row &&
           m_hover.kind == m_pressed.kind && m_pressed.row == row && m_pressed.kind == kind;
}

std::u16string CSlidoraListBox::LineValue(const CSlidoraFile& slide, int kind) const
{
    switch (kind) {
    case kLinkTransition:
        // A name wins over the number, so a slide with a name shows it even when its transition is
        // -2.
        if (!slide.transitionName.empty())
            return slide.transitionName;
        return slide.transition == -2 ? orquil::lang::LoadString(IDS_BUILDER_RANDOM_VALUE) : std::u16string();
    case kLinkSlideTime: return Seconds(slide.slideDuration);
    case kLinkTransitionTime: return Seconds(slide.transitionDuration);
    case kLinkCaption: return slide.caption;
    case kLinkAudio:
        if (slide.audioMode == 0 && !slide.audioFile.empty())
            return LastComponent(slide.audioFile);
        return slide.audioMode == 1 ? orquil::lang::LoadString(IDS_BUILDER_OWN_AUDIO_VALUE) : std::u16string();
    default: return {};
    }
}

void CSlidoraListBox::DrawRow(QPainter& painter, const QRect& rect, int row, bool selected, bool focused)
{
    const CSlidoraFile* slide = SlideAt(row);
    if (!slide)
        return;
    painter.save();
    const int cell = m_compact ? 80 : 100;
    const QRect cellRect(rect.left(), rect.top(), cell, cell);
    const QPalette& colours = palette();
    // Only the picture cell shows the selection, and it pales when the list loses the focus.
    if (selected)
        painter.fillRect(cellRect, colours.color(hasFocus() ? QPalette::Highlight : QPalette::Midlight));
    const QImage thumbnail = m_thumbnails.Thumbnail(slide->path);
    if (!thumbnail.isNull()) {
        const QPoint at(cellRect.center().x() - thumbnail.width() / 2, cellRect.center().y() - thumbnail.height() / 2);
        // The shadow goes first, 3 pixels down and to the right, so the picture covers all but its
        // right and bottom edges.
        painter.fillRect(QRect(at + QPoint(3, 3), thumbnail.size()), QColor(0, 0, 0, 60));
        painter.drawImage(at, thumbnail);
    }
    if (focused) {
        painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DotLine));
        // A pen of width 1 draws one pixel past the rectangle's width and height, hence the
        // shrinking.
        painter.drawRect(cellRect.adjusted(0, 0, -1, -1));
    }

    // Worked out again at each painted row, so the rectangles used for hit testing match the links
    // now on screen.
    LayoutLinks();
    const QFont valueFont = QApplication::font();
    const QFont linkFont = LinkFont();
    const int x = m_compact ? 86 : 106;
    const int labelWidth = LabelWidth();
    const int width = RowWidth();
    const std::vector<int> centres = LineCentres();
    painter.setFont(valueFont);
    painter.setPen(colours.color(QPalette::WindowText));
    const QString title = item(row)->data(kTitleRole).toString();
    painter.drawText(QRect(rect.left() + x, rect.top() + centres[0] - 10, width - x, 20),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    const std::vector<int> kinds = ShownKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int kind = kinds[i];
        const int centre = rect.top() + centres[i + 1];
        painter.setFont(linkFont);
        painter.setPen(IsLinkRed(row, kind) ? QColor(255, 0, 0) : QColor(0, 0, 255));
        painter.drawText(QRect(rect.left() + x, centre - 10, labelWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         ListText(LabelText(kind)));
        painter.setFont(valueFont);
        painter.setPen(colours.color(QPalette::WindowText));
        // With x at 106, labels 90 wide and a row of 400, the box starts at 206, is 189 wide and
        // ends at 395, 5 pixels short of the edge.
        const QRect valueBox(rect.left() + x + labelWidth + 10, centre - 10, width - 5 - (x + labelWidth + 10), 20);
        const QString value = ToQString(LineValue(*slide, kind));
        // A caption is cut at twice the box width, enough for about two wrapped lines; other
        // values stay on a single line.
        if (kind == kLinkCaption)
            painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             painter.fontMetrics().elidedText(value, Qt::ElideRight, valueBox.width() * 2));
        else
            painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, value);
    }
    painter.restore();
}

void CSlidoraListBox::mousePressEvent(QMouseEvent* event)
{
    const Hit hit = HitTest(event->position().toPoint());
    m_pressed = hit;
    // Setting the hover as well lets the link turn red at once, without waiting for the first
    // move.
    m_hover = hit;
    if (hit.row < 0 || hit.kind < 0 || event->button() != Qt::LeftButton) {
        // From here on a pressed row implies a link pressed with the left button; the move and
        // release handlers rely on this to decide whether the base class takes part.
        m_pressed = {};
        QListWidget::mousePressEvent(event);
        viewport()->update();
        return;
    }
    // The base class does not see a press on a link, so focus, selection and current row are all
    // handled here.
    setFocus(Qt::MouseFocusReason);
    QItemSelectionModel* selection = selectionModel();
    const QModelIndex pressed = model()->index(hit.row, 0);
    // A row already selected leaves the selection alone, so clicking a link of one selected slide
    // keeps the others selected.
    if (!selection->isSelected(pressed)) {
        const Qt::KeyboardModifiers keys = QApplication::keyboardModifiers() | event->modifiers();
        if (keys & Qt::ShiftModifier) {
            // Shift selects from the current row to the clicked one in either direction: current 5
            // and clicked 2 give rows 2 to 5. Without a current row, only the clicked one is
            // taken.
            const int caret = currentIndex().isValid() ? currentIndex().row() : hit.row;
            selection->clearSelection();
            const int from = std::min(caret, hit.row);
            const int to = std::max(caret, hit.row);
            for (int row = from; row <= to; ++row)
                selection->select(model()->index(row, 0), QItemSelectionModel::Select);
        } else {
            if (!(keys & Qt::ControlModifier))
                selection->clearSelection();
            selection->select(pressed, QItemSelectionModel::Select);
        }
    }
    // NoUpdate moves the current row without touching the selection just made.
    selection->setCurrentIndex(pressed, QItemSelectionModel::NoUpdate);
    viewport()->update();
}

void CSlidoraListBox::mouseReleaseEvent(QMouseEvent* event)
{
    const Hit pressed = m_pressed;
    // Cleared before the callback runs, so that a repaint or ResetContent during it finds no link
    // pressed.
    m_pressed = {};
    if (pressed.row >= 0 && pressed.kind >= 0) {
        if (m_onLink)
            m_onLink(pressed.row, pressed.kind);
    } else {
        QListWidget::mouseReleaseEvent(event);
    }
    viewport()->update();
}

void CSlidoraListBox::mouseMoveEvent(QMouseEvent* event)
{
    // While a link is held, the base class must not see the moves, or it could start selecting by
    // dragging.
    if (m_pressed.row < 0)
        QListWidget::mouseMoveEvent(event);
    m_hover = HitTest(event->position().toPoint());
    viewport()->setCursor(m_hover.row >= 0 && m_hover.kind >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_pressed.row >= 0)
        viewport()->update();
}

void CSlidoraListBox::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+A selects every row and Ctrl+Shift+A clears the selection; updates are off meanwhile,
    // so the list repaints once.
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        setUpdatesEnabled(false);
        if (event->modifiers() & Qt::ShiftModifier)
            clearSelection();
        else
            selectAll();
        setUpdatesEnabled(true);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void CSlidoraListBox::resizeEvent(QResizeEvent* event)
{
    QListWidget::resizeEvent(event);
    // Row widths come from the viewport in sizeHint, so the rows are laid out again for the new
    // size.
    doItemsLayout();
}

void CSlidoraListBox::OnEntryUpdated(const std::u16string& path)
{
    const QModelIndex top = indexAt(QPoint(1, 1));
    const int first = top.isValid() ? top.row() : 0;
    // Looks at no more than four rows from the topmost visible one: with 9 rows and row 7 on top,
    // these are 7 and 8. Other rows get the picture when they are next painted, as DrawRow asks
    // for it each time.
    for (int row = first; row < std::min(first + 4, count()); ++row) {
        const CSlidoraFile* slide = SlideAt(row);
        if (slide && slide->path == path) {
            m_repainted.push_back(row);
            viewport()->update(visualRect(model()->index(row, 0)));
            return;
        }
    }
}

std::vector<int> CSlidoraListBox::TakeRepaintedRows()
{
    std::vector<int> rows;
    // The swap hands over the rows and empties the member, so each recorded repaint is reported
    // once.
    rows.swap(m_repainted);
    return rows;
}

} // namespace orquil::builder

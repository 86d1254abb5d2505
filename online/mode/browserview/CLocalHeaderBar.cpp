/*
 * Paints and drives the bar from rectangles worked out afresh from the current width and texts, so
 * painting, clicks, cursor and tooltips share one geometry. One window timer brings the transfer
 * figures into the progress bar and the read-out text; the other runs the upload and download
 * tests and keeps their results for the next click. The work itself is left to the host's hooks,
 * and an unset hook is passed over. Observer call-backs do not touch the widget: they post a
 * message that WindowProc turns into a repaint.
 */
#include "online/mode/browserview/CLocalHeaderBar.h"

#include "online/model/COnlineDataTree.h"
#include "online/model/OnlineChangeParms.h"
#include "online/mode/OnlineTexts.h"
#include "platform/gdi/CDC.h"
#include "platform/window/WindowFunctions.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"
#include "ui/controls/ControlPainting.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSplitter>
#include <QToolTip>

#include <cmath>

namespace {

// Update compares these with the hint's code; together with OCP_CURRENTFOLDERCHANGED they lead to
// a redraw of the buttons.
constexpr int kSelectionChangedCode = 11;
constexpr int kBrowseFinishedCode = 21;
// How far the local pane stays open when collapsed.
constexpr int kCollapsedRest = 15;

std::u16string Text(unsigned id, const char* fallback)
{
    return OnlineText(id, fallback).toStdU16String();
}

// The bar's colours in the current scheme: the header gradient and the bar text.
constexpr int kHeaderGradientTop = 100;
constexpr int kHeaderGradientBottom = 101;
constexpr int kHeaderBarText = 143;
// The bar's icons in the language bundle.
constexpr unsigned kCollapsedIcon = 21930;
constexpr unsigned kExpandedIcon = 21931;
constexpr unsigned kUploadIcon = 22074;
constexpr unsigned kDownloadIcon = 22075;
constexpr unsigned kUploadDisabledIcon = 22076;
constexpr unsigned kDownloadDisabledIcon = 22077;

// COLORREF keeps red in its low byte and blue in its third, so the parts are taken out one by one:
// 0x00FF0000 is pure blue here.
QColor SchemeQColor(int entry)
{
    const COLORREF colour = GetSchemeColor(entry);
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

} // namespace

CLocalHeaderBar::CLocalHeaderBar(QSplitter* splitter, Observable* viewObservable, COnlineChangeNotifier* onlineNotifier,
                                 QWidget* parent)
    : QWidget(parent), m_splitter(splitter), m_viewObservable(viewObservable), m_onlineNotifier(onlineNotifier)
{
    setObjectName(QStringLiteral("LocalHeaderBar"));
    setFixedHeight(kLocalHeaderBarHeight);
    setMinimumWidth(100);
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not follow the pointer.
    setMouseTracking(true);
    m_title = Text(21875, "Local folders");
    for (UINT id :
         {kCollapsedIcon, kExpandedIcon, kUploadIcon, kDownloadIcon, kUploadDisabledIcon, kDownloadDisabledIcon})
        m_icons.emplace(id, orquil::controls::LoadBundleIcon(id, 16, 16));
    m_link = Text(323, "Synchronise now");
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    m_progress->setCursor(Qt::PointingHandCursor);
    m_progress->hide();
    // Click knows no region for the progress bar, so its presses are caught through the filter.
    m_progress->installEventFilter(this);
    // The handle has to exist before the bar joins the observables, because Update drops a
    // notification when there is no window to post to.
    CreateHandle({}, u"LocalHeaderBar", this);
    if (m_viewObservable)
        m_observingView = m_viewObservable->AddObserver(this) != 0;
    if (m_onlineNotifier)
        m_observingOnline = m_onlineNotifier->AddObserver(this) != 0;
}

CLocalHeaderBar::~CLocalHeaderBar()
{
    // Both observables may outlive the bar and notify from other threads.
    Leave();
    DestroyHandle();
}

// The flags record which joins succeeded, so just those are undone; clearing them makes a second
// call skip the observables.
void CLocalHeaderBar::Leave()
{
    if (m_observingView && m_viewObservable)
        m_viewObservable->RemoveObserver(this);
    if (m_observingOnline && m_onlineNotifier)
        m_onlineNotifier->RemoveObserver(this);
    m_observingView = m_observingOnline = false;
    if (GetSafeHwnd()) {
        KillTimer(GetSafeHwnd(), kHeaderReadoutTimer);
        KillTimer(GetSafeHwnd(), kHeaderButtonsTimer);
    }
}

void CLocalHeaderBar::StartTimers()
{
    SetTimer(GetSafeHwnd(), kHeaderReadoutTimer, 1000);
    SetTimer(GetSafeHwnd(), kHeaderButtonsTimer, 500);
}

QFont CLocalHeaderBar::BoldFont() const
{
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QFont CLocalHeaderBar::LinkFont() const
{
    QFont link = font();
    link.setUnderline(true);
    return link;
}

// The anchor of the layout: buttons, progress bar and read-out text are placed leftwards from it,
// so a longer translated link moves them too. QRect takes inclusive corners, hence the -1 terms.
// At width 1000 with a text 100 wide, the link spans x 888 to 989.
QRect CLocalHeaderBar::LinkRect() const
{
    const QFontMetrics metrics(LinkFont());
    const int cx = metrics.horizontalAdvance(QString::fromStdU16String(m_link));
    const int cy = metrics.height();
    const int top = (height() - cy) / 2;
    return QRect(QPoint(width() - cx - 12, top), QPoint(width() - 10 - 1, top + cy - 1));
}

// As wide as its 16 pixel icon. With the link at 888 this button covers x 844 to 859 and the
// download button 864 to 879, which leaves 4 pixels between them.
QRect CLocalHeaderBar::UploadRect() const
{
    const QRect link = LinkRect();
    return QRect(QPoint(link.left() - 44, 3), QPoint(link.left() - 28 - 1, height() - 1));
}

QRect CLocalHeaderBar::DownloadRect() const
{
    const QRect link = LinkRect();
    return QRect(QPoint(link.left() - 24, 3), QPoint(link.left() - 8 - 1, height() - 1));
}

// Starts 4 pixels after the title, which paintEvent draws from x 8; a title 90 wide puts the
// toggle at 102. Both places have to use the same bold font, or the icon drifts from the text.
QRect CLocalHeaderBar::ToggleRect() const
{
    const int x = QFontMetrics(BoldFont()).horizontalAdvance(QString::fromStdU16String(m_title)) + 12;
    return QRect(x, 3, 16, std::max(0, height() - 3));
}

// Takes 15 percent of the bar's width and ends 10 pixels before the upload button: at width 1000
// with the link at 888, right is 834 and left is 684.
QRect CLocalHeaderBar::ProgressRect() const
{
    const int right = LinkRect().left() - 54;
    const int left = right - static_cast<int>(std::floor(width() * 0.15));
    return QRect(QPoint(left, 5), QPoint(right - 1, height() - 5 - 1));
}

QRect CLocalHeaderBar::TextRect() const
{
    // On a narrow bar the maximum holds the right edge at 149, which makes the rectangle empty, so
    // no click hits it.
    return QRect(QPoint(150, 2), QPoint(std::max(150, ProgressRect().left() - 5) - 1, height() - 1));
}

// The splitter's second size includes the bar itself, so its height comes off first. A size of 45
// counts as expanded and 44 does not; the 15 pixels left by a collapse are below the limit.
bool CLocalHeaderBar::IsLocalPaneExpanded() const
{
    if (!m_splitter || m_splitter->count() < 2)
        return false;
    const QList<int> sizes = m_splitter->sizes();
    return sizes[1] - kLocalHeaderBarHeight > 22;
}

// Collapsing stores the height it takes away as a share of the movable range, and expanding adds
// that share back, so the pane returns in proportion after a resize. Sizes 400 and 222 give a
// range of 600 and a local part of 200: the ratio becomes 185/600 and the sizes 585 and 37.
// Expanding adds 185 to 15 and restores 400 and 222. Before a first collapse the ratio is 0.5.
void CLocalHeaderBar::SetLocalPaneExpanded(bool expanded)
{
    if (!m_splitter || m_splitter->count() < 2 || expanded == IsLocalPaneExpanded())
        return;
    QList<int> sizes = m_splitter->sizes();
    const int total = sizes[0] + sizes[1];
    const int range = total - kLocalHeaderBarHeight;
    if (range <= 0)
        return;
    const int movable = sizes[1] - kLocalHeaderBarHeight;
    int local = 0;
    if (!expanded) {
        m_ratio = static_cast<double>(movable - kCollapsedRest) / range;
        local = kCollapsedRest;
    } else {
        // The small addend keeps a product such as 184.9999999999 from being floored to 184, which
        // would lose a pixel on the way back.
        local = movable + static_cast<int>(std::floor(range * m_ratio + 1e-9));
    }
    local = std::clamp(local, 0, range);
    sizes[1] = local + kLocalHeaderBarHeight;
    sizes[0] = total - sizes[1];
    m_splitter->setSizes(sizes);
    update();
}

void CLocalHeaderBar::RefreshReadout(bool fromTimer)
{
    HeaderTransferFigures figures;
    const bool active = m_hooks.readFigures && m_hooks.readFigures(figures) &&
                        std::int64_t{figures.uploads.jobs} + figures.downloads.jobs > 0;
    if (!active) {
        // Runs once when the transfers end; later idle ticks find the flag cleared and leave the
        // figures alone. A job count of 0 makes the next run set its range anew.
        if (m_readoutShown) {
            m_progress->hide();
            m_readoutShown = false;
            m_shownJobs = 0;
            m_readoutText.clear();
            if (m_hooks.resetFigures)
                m_hooks.resetFigures();
            update();
        }
        return;
    }
    const HeaderProgress progress = ComputeHeaderProgress(figures);
    // The range comes before the value below, since QProgressBar ignores a value outside its
    // range. Both are capped because it counts in int.
    if (progress.jobs != m_shownJobs) {
        m_shownJobs = progress.jobs;
        m_progress->setRange(0, static_cast<int>(std::min<std::int64_t>(progress.maximum, INT32_MAX)));
    }
    if (!m_readoutShown) {
        if (m_hooks.startFigures)
            m_hooks.startFigures();
        m_readoutShown = true;
        m_progress->setGeometry(ProgressRect());
        m_progress->show();
    }
    const int position = static_cast<int>(std::min<std::int64_t>(progress.position, INT32_MAX));
    if (position != m_progress->value() || !fromTimer)
        m_progress->setValue(position);
    m_readoutText = FormatTransferReadout(figures, Text(21877, "uploads"), Text(21878, "downloads"),
                                          Text(21876, "Time remaining"));
    // Painting calls this method too, and asking for a repaint from there would keep the bar
    // painting without end.
    if (fromTimer)
        update(TextRect());
}

void CLocalHeaderBar::RefreshButtons()
{
    int uploadSource = 0;
    int downloadSource = 0;
    const bool upload = m_hooks.canUpload && m_hooks.canUpload(uploadSource);
    const bool download = m_hooks.canDownload && m_hooks.canDownload(downloadSource);
    // Kept even when no button changes state, so that a click passes on the source of the latest
    // test.
    m_uploadSource = uploadSource;
    m_downloadSource = downloadSource;
    if (upload != m_uploadEnabled) {
        m_uploadEnabled = upload;
        ++m_buttonRedraws;
        update(UploadRect());
    }
    if (download != m_downloadEnabled) {
        m_downloadEnabled = download;
        ++m_buttonRedraws;
        update(DownloadRect());
    }
}

// The first region that holds the point takes the click, even when its button is disabled or its
// hook unset. The order decides on a narrow bar, where regions can overlap.
void CLocalHeaderBar::Click(QPoint point)
{
    if (LinkRect().contains(point)) {
        if (m_hooks.syncAll)
            m_hooks.syncAll();
    } else if (ToggleRect().contains(point)) {
        SetLocalPaneExpanded(!IsLocalPaneExpanded());
    } else if (m_readoutShown && TextRect().contains(point)) {
        if (m_hooks.showTransferStatus)
            m_hooks.showTransferStatus();
    } else if (UploadRect().contains(point)) {
        if (m_uploadEnabled && m_hooks.upload)
            m_hooks.upload(m_uploadSource);
    } else if (DownloadRect().contains(point)) {
        if (m_downloadEnabled && m_hooks.download)
            m_hooks.download(m_downloadSource);
    }
}

// The hint must be null or point to an UpdateType, as the cast is unchecked. The result says
// whether the code concerns the bar, even when there is no window to post to.
bool CLocalHeaderBar::Update(Observable*, void* hint)
{
    // Any thread: only a posted redraw.
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    const int code = update->GetCode();
    if (code != kSelectionChangedCode && code != kBrowseFinishedCode && code != OCP_CURRENTFOLDERCHANGED)
        return false;
    if (const HWND hwnd = GetSafeHwnd())
        PostMessageW(hwnd, WM_HEADER_REDRAW_BUTTONS, 0, 0);
    return true;
}

LRESULT CLocalHeaderBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HEADER_REDRAW_BUTTONS:
        // Repaints the buttons in their last known state; the tests themselves wait for the button
        // timer.
        update(UploadRect().united(DownloadRect()));
        return 0;
    case WM_TIMER:
        if (wParam == kHeaderReadoutTimer)
            RefreshReadout(true);
        else if (wParam == kHeaderButtonsTimer)
            RefreshButtons();
        return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

void CLocalHeaderBar::paintEvent(QPaintEvent*)
{
    // Every paint brings the read-out up to date, not only the timer.
    RefreshReadout(false);
    QPainter painter(this);
    {
        CDC dc(&painter);
        DrawGradientRect(&dc, RECT{0, 0, width(), height()}, GetSchemeColor(kHeaderGradientTop),
                         GetSchemeColor(kHeaderGradientBottom), FALSE, FALSE);
    }
    painter.setPen(SchemeQColor(kHeaderBarText));
    painter.setFont(BoldFont());
    painter.drawText(QRect(QPoint(8, 3), QPoint(250, height() - 1)), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdU16String(m_title));
    const auto drawIcon = [this, &painter](UINT id, QPoint at) {
        const auto found = m_icons.find(id);
        if (found != m_icons.end() && !found->second.isNull())
            painter.drawImage(at, found->second);
    };
    drawIcon(IsLocalPaneExpanded() ? kExpandedIcon : kCollapsedIcon, ToggleRect().topLeft());
    painter.setFont(LinkFont());
    painter.drawText(LinkRect(), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdU16String(m_link));
    drawIcon(m_uploadEnabled ? kUploadIcon : kUploadDisabledIcon, UploadRect().topLeft());
    drawIcon(m_downloadEnabled ? kDownloadIcon : kDownloadDisabledIcon, DownloadRect().topLeft());
    if (m_readoutShown) {
        painter.setFont(font());
        painter.drawText(TextRect(), Qt::AlignRight | Qt::AlignVCenter, QString::fromStdU16String(m_readoutText));
    }
}

void CLocalHeaderBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The progress bar is a real child and has to be moved by hand; the other regions are worked
    // out again when painting.
    m_progress->setGeometry(ProgressRect());
}

void CLocalHeaderBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Click(event->position().toPoint());
}

void CLocalHeaderBar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Follows the regions and conditions of Click, so a disabled button shows the arrow; a change
    // to one belongs in the other.
    const bool hand = LinkRect().contains(at) || ToggleRect().contains(at) || (m_readoutShown && TextRect().contains(at)) ||
                      (m_uploadEnabled && UploadRect().contains(at)) || (m_downloadEnabled && DownloadRect().contains(at));
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool CLocalHeaderBar::event(QEvent* event)
{
    // Disabled buttons show their tips too; elsewhere on the bar a tip still showing is taken
    // away.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (UploadRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), OnlineText(22111, "Upload the selection"), this);
        else if (DownloadRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), OnlineText(22112, "Download the selection"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

bool CLocalHeaderBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_progress && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (m_hooks.showTransferStatus)
            m_hooks.showTransferStatus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

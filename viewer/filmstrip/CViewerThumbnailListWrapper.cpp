#include "viewer/filmstrip/CViewerThumbnailListWrapper.h"

#include "browser/CInfoPalette.h"
#include "options/COptions.h"
#include "options/ViewerOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "viewer/Viewer.h"
#include "viewer/filmstrip/CRawProcessFileList.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kPrevTextId = 21332;
constexpr int kNextTextId = 21333;
constexpr int kIconSide = 16;

QString CaptionText(int id, const char16_t* fallback)
{
    const std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    return QString::fromStdU16String(text.empty() ? std::u16string(fallback) : text);
}

} // namespace

/// The caption strip: the bar's title, the previous and next buttons and the fold button.
class FilmstripCaption : public QWidget {
public:
    explicit FilmstripCaption(CViewerThumbnailListWrapper* bar) : QWidget(bar), m_bar(bar)
    {
        setMouseTracking(true);
        setFixedHeight(CViewerThumbnailListWrapper::kCaptionHeight);
    }

    QSize sizeHint() const override { return QSize(200, CViewerThumbnailListWrapper::kCaptionHeight); }
    QSize minimumSizeHint() const override { return QSize(100, CViewerThumbnailListWrapper::kCaptionHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_bar->PaintCaption(painter, rect());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_bar->OnCaptionClick(event->position().toPoint());
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // A double click is two clicks on a caption button, never the bar's own floating.
        if (event->button() == Qt::LeftButton)
            m_bar->OnCaptionClick(event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_bar->OnCaptionHover(event->position().toPoint(), true); }
    void leaveEvent(QEvent*) override { m_bar->OnCaptionHover(QPoint(-1, -1), false); }
    void resizeEvent(QResizeEvent*) override { m_bar->LayoutCaption(); }

private:
    CViewerThumbnailListWrapper* m_bar;
};

CViewerThumbnailListWrapper::CViewerThumbnailListWrapper(Viewer* frame)
    : COrquilDockingControlBar(QStringLiteral("Filmstrip"), frame), m_pFrame(frame)
{
    setObjectName(QStringLiteral("Filmstrip"));
    // The bar never floats and offers no docking menu.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setContextMenuPolicy(Qt::PreventContextMenu);
    m_caption = new FilmstripCaption(this);
    // The wheel anywhere over the bar scrolls the strip, its caption too.
    m_caption->installEventFilter(this);
    setTitleBarWidget(m_caption);
    m_body = new QWidget(this);
    m_body->installEventFilter(this);
    setWidget(m_body);
    QStyle* style = QApplication::style();
    m_iconExpanded = style->standardIcon(QStyle::SP_TitleBarShadeButton);
    m_iconExpandedHot = m_iconExpanded;
    m_iconCollapsed = style->standardIcon(QStyle::SP_TitleBarUnshadeButton);
    m_iconCollapsedHot = m_iconCollapsed;
}

CViewerThumbnailListWrapper::~CViewerThumbnailListWrapper()
{
    delete m_pList;
    m_pList = nullptr;
}

bool CViewerThumbnailListWrapper::CreateContents()
{
    if (m_pList)
        return true;
    m_pList = new CRawProcessFileList(m_pFrame, m_body, RECT{0, 0, 0, 0});
    if (!m_pList->GetList()) {
        delete m_pList;
        m_pList = nullptr;
        return false;
    }
    if (QAbstractScrollArea* area = ListArea()) {
        area->setFrameShape(QFrame::NoFrame);
        area->viewport()->installEventFilter(this);
        QScrollBar* inner = area->horizontalScrollBar();
        QObject::connect(inner, &QScrollBar::rangeChanged, this, [this] { SyncScrollBar(false); });
        QObject::connect(inner, &QScrollBar::valueChanged, this, [this] { SyncScrollBar(false); });
    }
    m_pList->GetList()->installEventFilter(this);
    // Labels take no room under the thumbnails.
    QFont tiny = m_pList->GetList()->font();
    tiny.setPixelSize(1);
    m_pList->GetList()->setFont(tiny);
    m_scrollBar = new QScrollBar(Qt::Horizontal, m_body);
    m_scrollBar->setProperty("controlId", kScrollBarId);
    m_scrollBar->setTracking(true);
    // Dragging the thumb scrolls the strip as it goes; the release adds nothing.
    QObject::connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncing)
            return;
        if (QAbstractScrollArea* area = ListArea())
            area->horizontalScrollBar()->setValue(value);
    });
    m_scrollBar->show();
    m_pInfoPalette = new CInfoPalette(nullptr, m_pFrame, m_body);
    m_pInfoPalette->setProperty("controlId", kInfoPaletteId);
    m_pInfoPalette->SetMargins(4, 1);
    bool show = true;
    if (COptions* options = m_pFrame ? m_pFrame->GetOptions() : nullptr) {
        auto guard = options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock())
            show = viewer->ViewerShowInfoPalette != 0;
    }
    m_bShowInfoPalette = show ? TRUE : FALSE;
    m_nPaletteWidth = kPaletteWidth;
    UpdateInfoPalette();
    setFixedHeight(FixedHeight());
    return true;
}

QAbstractScrollArea* CViewerThumbnailListWrapper::ListArea() const
{
    if (!m_pList || !m_pList->GetList())
        return nullptr;
    return qobject_cast<QAbstractScrollArea*>(m_pList->GetList()->GetActiveView());
}

void CViewerThumbnailListWrapper::SetEntries(const CDirRefTable& entries, int mode)
{
    if (!m_pList)
        return;
    m_pList->ClearList();
    m_pList->SetEntries(entries, mode);
    LayoutBody();
    if (m_caption)
        m_caption->update();
}

void CViewerThumbnailListWrapper::InsertEntryAfter(const DirEntryRefCountPtr& existing, const DirEntryRefCountPtr& added)
{
    if (m_pList)
        m_pList->InsertEntryAfter(existing, added);
}

void CViewerThumbnailListWrapper::ClearList()
{
    if (m_pList)
        m_pList->ClearList();
    if (m_caption)
        m_caption->update();
}

void CViewerThumbnailListWrapper::SelectEntryInStrip(const DirEntryRefCountPtr& entry, BOOL centre, BOOL hide)
{
    if (!m_pList || !m_pList->GetList())
        return;
    QWidget* list = m_pList->GetList();
    const QPoint place = list->pos();
    if (hide)
        list->move(-10000, -10000);
    const BOOL autoActivate = m_pList->m_bAutoActivate;
    m_pList->m_bAutoActivate = FALSE;
    m_pList->SelectEntry(entry, centre);
    m_pList->m_bAutoActivate = autoActivate;
    if (m_caption)
        m_caption->update();
    if (hide)
        list->move(place);
    ShowInfoPaletteForEntry(entry);
}

void CViewerThumbnailListWrapper::ShowInfoPaletteForEntry(const DirEntryRefCountPtr& entry)
{
    if (!m_pInfoPalette)
        return;
    m_pInfoPalette->SetEntry(entry);
    m_pInfoPalette->Refresh();
}

void CViewerThumbnailListWrapper::UpdateInfoPalette()
{
    if (!m_pInfoPalette)
        return;
    if (m_bShowInfoPalette && isVisible() && m_bExpanded) {
        m_nPaletteWidth = kPaletteWidth;
        m_pInfoPalette->show();
        LayoutInfoPalette();
    } else {
        m_nPaletteWidth = 0;
        m_pInfoPalette->hide();
    }
    LayoutBody();
    LayoutCaption();
}

void CViewerThumbnailListWrapper::ToggleInfoPalette()
{
    m_bShowInfoPalette = m_bShowInfoPalette ? FALSE : TRUE;
    if (COptions* options = m_pFrame ? m_pFrame->GetOptions() : nullptr) {
        auto guard = options->GetViewerOptions().GetGuard();
        if (CViewerOptions* viewer = guard.Lock()) {
            viewer->ViewerShowInfoPalette = m_bShowInfoPalette ? 1 : 0;
            viewer->Save();
        }
    }
    UpdateInfoPalette();
}

bool CViewerThumbnailListWrapper::IsInfoPaletteShown() const
{
    return m_pInfoPalette && !m_pInfoPalette->isHidden() && isVisible();
}

void CViewerThumbnailListWrapper::LayoutInfoPalette()
{
    if (!m_pInfoPalette || !m_bShowInfoPalette || !m_body || m_nPaletteWidth == 0)
        return;
    const int width = m_body->width();
    const int left = width > m_nPaletteWidth ? width - m_nPaletteWidth : 0;
    m_pInfoPalette->setGeometry(left, 0, width - left, m_body->height());
}

void CViewerThumbnailListWrapper::LayoutBody()
{
    if (!m_body || !m_pList || !m_pList->GetList())
        return;
    const int bar = m_scrollBar ? m_scrollBar->sizeHint().height() : 0;
    const int width = std::max(0, m_body->width() - 1 - m_nPaletteWidth);
    const int height = std::max(0, m_body->height() - bar);
    m_pList->GetList()->setGeometry(1, 0, width, height);
    SyncScrollBar(true);
    LayoutInfoPalette();
}

void CViewerThumbnailListWrapper::SyncScrollBar(bool force)
{
    QAbstractScrollArea* area = ListArea();
    if (!area || !m_scrollBar)
        return;
    QScrollBar* inner = area->horizontalScrollBar();
    m_syncing = true;
    m_scrollBar->setRange(inner->minimum(), inner->maximum());
    m_scrollBar->setPageStep(inner->pageStep());
    m_scrollBar->setSingleStep(inner->singleStep());
    m_scrollBar->setValue(inner->value());
    m_syncing = false;
    const BOOL scrolls = inner->maximum() > inner->minimum() && m_bExpanded ? TRUE : FALSE;
    if (force || scrolls != m_bListHasHScroll) {
        m_bListHasHScroll = scrolls;
        const QRect list = m_pList->GetList()->geometry();
        const int bar = m_scrollBar->sizeHint().height();
        m_scrollBar->setGeometry(list.left(), list.bottom() + 1, list.width(), bar);
        m_scrollBar->setVisible(scrolls != 0);
    }
    m_scrollBar->update();
}

int CViewerThumbnailListWrapper::FixedHeight() const
{
    const int bar = m_scrollBar ? m_scrollBar->sizeHint().height() : 16;
    return m_bExpanded ? kCaptionHeight + kListHeight + bar : kCaptionHeight + 1;
}

void CViewerThumbnailListWrapper::Expand(bool expanded)
{
    m_bExpanded = expanded ? TRUE : FALSE;
    // The body keeps its place in the dock row, only without height: a hidden one would give the
    // row's width away.
    if (m_body)
        m_body->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
    if (m_pList && m_pList->GetList())
        m_pList->GetList()->setVisible(expanded);
    setFixedHeight(FixedHeight());
    UpdateInfoPalette();
    SyncScrollBar(true);
}

bool CViewerThumbnailListWrapper::IsPrevEnabled() const
{
    // The strip's ends are those of its own items: a session's strip leaves out what it cannot open.
    if (m_pList && m_pList->GetCurrentIndex() >= 0)
        return m_pList->GetCurrentIndex() > 0;
    if (!m_pFrame)
        return false;
    return m_pFrame->GetEntries().GetCount() > 0 && m_pFrame->GetCurrentIndex() > 0;
}

bool CViewerThumbnailListWrapper::IsNextEnabled() const
{
    if (m_pList && m_pList->GetCurrentIndex() >= 0)
        return m_pList->GetCurrentIndex() < m_pList->GetItemCount(FALSE) - 1;
    if (!m_pFrame)
        return false;
    const int count = m_pFrame->GetEntries().GetCount();
    return count > 0 && m_pFrame->GetCurrentIndex() < count - 1;
}

void CViewerThumbnailListWrapper::LayoutCaption()
{
    const int h = kCaptionHeight;
    const int w = width();
    const int p = m_nPaletteWidth;
    const QFontMetrics metrics(font());
    const int tp = metrics.horizontalAdvance(CaptionText(kPrevTextId, u"Previous"));
    const int tn = metrics.horizontalAdvance(CaptionText(kNextTextId, u"Next"));
    const int y = (h - kIconSide) / 2;
    const int middle = w / 2 - p / 2;
    m_rcPrev = QRect(QPoint(middle - 5 - tp - 19, y), QPoint(middle - 5, y + kIconSide));
    m_rcPrevIcon = QRect(m_rcPrev.left(), y, kIconSide, kIconSide);
    m_rcNext = QRect(QPoint(middle + 5, y), QPoint(middle + 5 + tn + 20, y + kIconSide));
    m_rcNextIcon = QRect(m_rcNext.right() - kIconSide, y, kIconSide, kIconSide);
    m_rcToggle = QRect(QPoint((w - p) - 32, y), QPoint((w - p) - 16, y + kIconSide));
    if (m_caption)
        m_caption->update();
}

void CViewerThumbnailListWrapper::SetCaptionText(const QString& text)
{
    setWindowTitle(text.isEmpty() ? QStringLiteral("Filmstrip") : text);
    if (m_caption)
        m_caption->update();
}

void CViewerThumbnailListWrapper::PaintCaption(QPainter& painter, const QRect& rect)
{
    const QPalette& colours = palette();
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, colours.color(QPalette::Button).lighter(110));
    gradient.setColorAt(1, colours.color(QPalette::Button).darker(105));
    painter.fillRect(QRect(0, 0, rect.width() - m_nPaletteWidth, rect.height()), gradient);
    if (m_nPaletteWidth > 0)
        painter.fillRect(QRect(rect.width() - m_nPaletteWidth, 0, m_nPaletteWidth, rect.height()),
                         colours.color(QPalette::Button));
    painter.setPen(colours.color(QPalette::ButtonText));
    // The text ends before the previous button: a long hint in a narrow strip is shortened.
    const int textRight = m_rcPrev.isValid() ? m_rcPrev.left() - 4 : rect.width() - m_nPaletteWidth - 4;
    const QRect textRect(4, 0, std::max(0, textRight - 4), rect.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, textRect.width()));
    QStyle* style = QApplication::style();
    const bool prev = IsPrevEnabled();
    const bool next = IsNextEnabled();
    const QIcon left = style->standardIcon(QStyle::SP_ArrowLeft);
    const QIcon right = style->standardIcon(QStyle::SP_ArrowRight);
    left.paint(&painter, m_rcPrevIcon, Qt::AlignCenter, prev ? QIcon::Normal : QIcon::Disabled);
    right.paint(&painter, m_rcNextIcon, Qt::AlignCenter, next ? QIcon::Normal : QIcon::Disabled);
    painter.setPen(colours.color(prev ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(m_rcPrev.adjusted(kIconSide + 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     CaptionText(kPrevTextId, u"Previous"));
    painter.setPen(colours.color(next ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(m_rcNext.adjusted(4, 0, -kIconSide, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     CaptionText(kNextTextId, u"Next"));
    painter.setPen(colours.color(QPalette::Mid));
    if (IsPrevFramed())
        painter.drawRect(m_rcPrev.adjusted(0, 0, -1, -1));
    if (IsNextFramed())
        painter.drawRect(m_rcNext.adjusted(0, 0, -1, -1));
    const QIcon& toggle = m_bExpanded ? (m_bHotToggle ? m_iconExpandedHot : m_iconExpanded)
                                      : (m_bHotToggle ? m_iconCollapsedHot : m_iconCollapsed);
    toggle.paint(&painter, m_rcToggle, Qt::AlignCenter, m_bHotToggle ? QIcon::Active : QIcon::Normal);
}

bool CViewerThumbnailListWrapper::HitButton(WORD command, const QPoint* point) const
{
    const QPoint at = point ? *point : (m_caption ? m_caption->mapFromGlobal(QCursor::pos()) : QPoint(-1, -1));
    switch (command) {
    case kNextImage: return m_rcNext.contains(at);
    case kPrevImage: return m_rcPrev.contains(at);
    case kToggle: return m_rcToggle.contains(at);
    default: return false;
    }
}

void CViewerThumbnailListWrapper::OnCaptionClick(QPoint point)
{
    const HWND frame = m_pFrame ? m_pFrame->GetSafeHwnd() : nullptr;
    if (HitButton(kNextImage, &point)) {
        if (IsNextEnabled())
            PostMessageW(frame, WM_COMMAND, kNextImage, 0);
    } else if (HitButton(kPrevImage, &point)) {
        if (IsPrevEnabled())
            PostMessageW(frame, WM_COMMAND, kPrevImage, 0);
    } else if (HitButton(kToggle, &point)) {
        if (m_pFrame)
            m_pFrame->ExpandFilmstrip(!m_bExpanded);
        else
            Expand(!m_bExpanded);
    }
}

void CViewerThumbnailListWrapper::OnCaptionHover(QPoint point, bool inside)
{
    const BOOL prev = inside && HitButton(kPrevImage, &point);
    const BOOL next = inside && HitButton(kNextImage, &point);
    const BOOL toggle = inside && HitButton(kToggle, &point);
    m_bTrackingLeave = inside ? TRUE : FALSE;
    if (prev == m_bHotPrev && next == m_bHotNext && toggle == m_bHotToggle)
        return;
    m_bHotPrev = prev;
    m_bHotNext = next;
    m_bHotToggle = toggle;
    if (m_caption)
        m_caption->update();
}

void CViewerThumbnailListWrapper::ScrollListBy(int steps)
{
    QAbstractScrollArea* area = ListArea();
    if (!area || steps == 0)
        return;
    QScrollBar* inner = area->horizontalScrollBar();
    const int cell = CRawProcessFileList::kThumbnailSide + 21;
    inner->setValue(inner->value() + steps * std::max(inner->singleStep(), cell));
}

bool CViewerThumbnailListWrapper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        // The wheel over the strip scrolls it, focused or not; it never steps the frame.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int amount = delta.y() != 0 ? delta.y() : delta.x();
        if (amount != 0 && !(wheel->modifiers() & Qt::ControlModifier)) {
            ScrollListBy(amount > 0 ? -std::max(1, amount / 120) : std::max(1, -amount / 120));
            wheel->accept();
            return true;
        }
    }
    if (watched == m_body && event->type() == QEvent::Resize)
        LayoutBody();
    return COrquilDockingControlBar::eventFilter(watched, event);
}

void CViewerThumbnailListWrapper::resizeEvent(QResizeEvent* event)
{
    COrquilDockingControlBar::resizeEvent(event);
    LayoutCaption();
    LayoutBody();
}

void CViewerThumbnailListWrapper::showEvent(QShowEvent* event)
{
    COrquilDockingControlBar::showEvent(event);
    UpdateInfoPalette();
}

void CViewerThumbnailListWrapper::hideEvent(QHideEvent* event)
{
    COrquilDockingControlBar::hideEvent(event);
    UpdateInfoPalette();
}

bool CViewerThumbnailListWrapper::event(QEvent* event)
{
    // The bar offers no docking menu; the menu key over the strip is the frame's.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard && m_pFrame &&
        m_pFrame->GetSafeHwnd()) {
        event->accept();
        // The frame's menu asks which keys are held: those of the key that asked for it.
        const orquil::widgets::CEventKeyState keys(static_cast<QContextMenuEvent*>(event)->modifiers(),
                                                   QGuiApplication::mouseButtons());
        SendMessageW(m_pFrame->GetSafeHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                     MAKELPARAM(0xFFFF, 0xFFFF));
        return true;
    }
    return COrquilDockingControlBar::event(event);
}

LRESULT CViewerThumbnailListWrapper::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_FILMSTRIP_SYNC_SCROLL) {
        SyncScrollBar(wParam != 0);
        return 0;
    }
    return COrquilDockingControlBar::WindowProc(message, wParam, lParam);
}

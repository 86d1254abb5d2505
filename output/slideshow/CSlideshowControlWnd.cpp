#include "output/slideshow/CSlideshowControlWnd.h"

#include "output/slideshow/CD3DSlideShow.h"
#include "platform/lang/LanguageBundle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orquil::slideshow {

namespace {

constexpr int kFadeStep = 21;
constexpr int kTrackWidth = 130;

QString PanelText(int id)
{
    return QString::fromStdU16String(orquil::lang::LoadString(static_cast<UINT>(id)));
}

} // namespace

CSlideshowControlWnd::CSlideshowControlWnd(CD3DSlideShow* show) : QWidget(show), m_show(show)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    m_fadeIn.setInterval(10);
    m_fadeOut.setInterval(10);
    m_hide.setSingleShot(false);
    connect(&m_fadeIn, &QTimer::timeout, this, [this] { FadeStep(); });
    connect(&m_fadeOut, &QTimer::timeout, this, [this] { FadeStep(); });
    connect(&m_hide, &QTimer::timeout, this, [this] { HideCheck(); });
    SyncFromShow();
}

int CSlideshowControlWnd::SecondsAt(int offset)
{
    const int clamped = std::clamp(offset, -kThumbLimit, kThumbLimit);
    return std::max(1, (clamped + kThumbLimit) * 30 / kTrackWidth);
}

int CSlideshowControlWnd::OffsetOf(int seconds)
{
    return seconds * kTrackWidth / 30 - kThumbLimit;
}

void CSlideshowControlWnd::SetCounter(int current, int total)
{
    m_current = current;
    m_total = total;
    update();
}

void CSlideshowControlWnd::PlayFromPanel()
{
    if (m_show)
        m_show->Play(1);
    m_paused = false;
    update();
}

void CSlideshowControlWnd::PauseFromPanel()
{
    if (m_show)
        m_show->Pause(1);
    m_paused = true;
    update();
}

void CSlideshowControlWnd::SyncFromShow()
{
    if (!m_show)
        return;
    m_offset = OffsetOf(m_show->GetCurrentDisplayTime() / 1000);
    m_shuffle = m_show->GetDirection() == 2;
    m_repeat = m_show->GetRepeat() != 0;
    update();
}

void CSlideshowControlWnd::StartFadeIn()
{
    m_fadeOut.stop();
    m_hide.stop();
    m_fadeIn.start();
    show();
    raise();
}

void CSlideshowControlWnd::FadeStep()
{
    if (m_fadeIn.isActive()) {
        m_alpha = std::min(kMaxAlpha, m_alpha + kFadeStep);
        if (m_alpha == kMaxAlpha) {
            m_fadeIn.stop();
            if (m_autoHide)
                m_hide.start(m_hideDelayMs);
        }
    } else if (m_fadeOut.isActive()) {
        m_alpha = std::max(0, m_alpha - kFadeStep);
        if (m_alpha == 0) {
            m_fadeOut.stop();
            hide();
        }
    }
    update();
}

void CSlideshowControlWnd::HideCheck()
{
    // Without auto-hide, or with the mouse on the panel or a drag running, it stays.
    if (!m_autoHide || m_dragging || (isVisible() && rect().contains(mapFromGlobal(QCursor::pos()))))
        return;
    m_hide.stop();
    m_fadeOut.start();
}

void CSlideshowControlWnd::DragThumbTo(int offset)
{
    m_offset = std::clamp(offset, -kThumbLimit, kThumbLimit);
    if (m_show)
        m_show->SetTimes(SecondsAt(m_offset) * 1000); // the transition goes back to its default too
    update();
}

void CSlideshowControlWnd::ToggleRepeat()
{
    if (m_show)
        m_show->SetRepeat(m_show->GetRepeat() ? 0 : 1);
}

void CSlideshowControlWnd::ToggleShuffle()
{
    if (m_show)
        m_show->SetRandomOrder(m_show->GetDirection() != 2);
}

void CSlideshowControlWnd::ToggleMute()
{
    m_muted = !m_muted;
    if (m_show)
        m_show->SetMute(m_muted);
    update();
}

void CSlideshowControlWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CSlideshowControlWnd::Layout()
{
    const int w = width();
    const int h = height();
    m_play = QRect(w / 2 - 16, h - 20 - 32, 32, 32);
    m_previous = QRect(m_play.left() - 10 - 32, m_play.top(), 32, 32);
    m_next = QRect(m_play.right() + 1 + 10, m_play.top(), 32, 32);
    m_repeatBox = QRect(static_cast<int>(0.65 * w), h / 2 - 12, 24, 24);
    m_shuffleBox = m_repeatBox.translated(34, 0);
    m_mute = m_shuffleBox.translated(34, 0);
    m_counter = QRect(20, h / 2 - 15, 90, 35);
    m_track = QRect(static_cast<int>(0.15 * w), h / 2, kTrackWidth, 10);
    m_close = QRect(w - 80, 8, 64, 20);
}

void CSlideshowControlWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 25, 25);
    painter.fillPath(shape, QColor(20, 20, 20, m_alpha));
    const QColor ink(255, 255, 255, m_alpha);
    painter.setPen(ink);
    painter.setBrush(ink);
    painter.drawText(m_counter, Qt::AlignCenter, QStringLiteral("%1/%2").arg(m_current).arg(m_total));
    painter.drawText(m_close, Qt::AlignCenter, PanelText(32036));
    // Play is a triangle while paused, pause two bars while playing.
    if (m_paused) {
        const QPointF tri[] = {m_play.topLeft() + QPointF(8, 4), m_play.bottomLeft() + QPointF(8, -4),
                               QPointF(m_play.right() - 4, m_play.center().y())};
        painter.drawPolygon(tri, 3);
    } else {
        painter.drawRect(m_play.adjusted(8, 4, -20, -4));
        painter.drawRect(m_play.adjusted(20, 4, -8, -4));
    }
    const QPointF prev[] = {m_previous.topRight() + QPointF(-6, 6), m_previous.bottomRight() + QPointF(-6, -6),
                            QPointF(m_previous.left() + 6, m_previous.center().y())};
    painter.drawPolygon(prev, 3);
    const QPointF next[] = {m_next.topLeft() + QPointF(6, 6), m_next.bottomLeft() + QPointF(6, -6),
                            QPointF(m_next.right() - 6, m_next.center().y())};
    painter.drawPolygon(next, 3);
    painter.setBrush(Qt::NoBrush);
    for (auto [box, on, text] : {std::tuple{m_repeatBox, m_repeat, QStringLiteral("R")},
                                 std::tuple{m_shuffleBox, m_shuffle, QStringLiteral("S")},
                                 std::tuple{m_mute, !m_muted, QStringLiteral("M")}}) {
        painter.setPen(QColor(255, 255, 255, on ? m_alpha : m_alpha / 3));
        painter.drawRoundedRect(box, 4, 4);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    if (m_slider) {
        painter.setPen(ink);
        painter.drawRect(m_track);
        const int thumb = m_track.center().x() + m_offset;
        painter.setBrush(ink);
        painter.drawRect(QRect(thumb - 4, m_track.top() - 5, 8, m_track.height() + 10));
        const int seconds = m_show ? m_show->GetCurrentDisplayTime() / 1000 : 0;
        painter.drawText(QRect(m_track.left(), m_track.top() - 24, 240, 18), Qt::AlignLeft,
                         QStringLiteral("%1 = %2").arg(PanelText(32048)).arg(seconds));
    }
}

void CSlideshowControlWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_slider && m_track.adjusted(-kThumbLimit, -8, kThumbLimit, 8).contains(p))
        m_dragging = true;
}

void CSlideshowControlWnd::mouseMoveEvent(QMouseEvent* event)
{
    StartFadeIn();
    if (m_dragging)
        DragThumbTo(event->position().toPoint().x() - m_track.center().x());
}

void CSlideshowControlWnd::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    if (!m_show)
        return;
    if (m_play.contains(p))
        m_paused ? PlayFromPanel() : PauseFromPanel();
    else if (m_previous.contains(p))
        m_show->Previous();
    else if (m_next.contains(p))
        m_show->Next();
    else if (m_repeatBox.contains(p))
        ToggleRepeat();
    else if (m_shuffleBox.contains(p))
        ToggleShuffle();
    else if (m_mute.contains(p))
        ToggleMute();
    else if (m_close.contains(p))
        m_show->Close();
    SyncFromShow();
}

} // namespace orquil::slideshow

/*
 * Draws a ring of dots into a set of pixmaps once, then has a small child widget on the tool bar
 * show one of them at a time. A single-shot timer drives it: each tick asks the status whether
 * work is pending, moves the frame on or hides the widget, and arms the timer again with the delay
 * that fits. The widget holds references to the indicator's frame list and frame number, so a tick
 * only has to change the number and request a repaint.
 */
#include "ui/online/TransferActivityIndicator.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kFrames = 8;

/// Eight frames of a turning ring of dots, on a transparent ground.
std::vector<QPixmap> MakeFrames()
{
    std::vector<QPixmap> frames;
    for (int f = 0; f < kFrames; ++f) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int dot = 0; dot < kFrames; ++dot) {
            const double angle = (dot * 2 * M_PI) / kFrames;
            // The zero shade moves on by one dot per frame, which makes the ring turn. Adding
            // kFrames keeps the remainder from going negative: in frame 3, dot 2 gives (2 - 3 + 8)
            // % 8 = 7, a shade of 196 and a red of 236, while dot 3 gives 0 and a red of 40.
            const int shade = ((dot - f + kFrames) % kFrames) * 28;
            painter.setBrush(QColor(40 + shade, 90 + shade / 2, 200));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPointF(8 + 5.5 * std::cos(angle), 8 + 5.5 * std::sin(angle)), 1.6, 1.6);
        }
        frames.push_back(pixmap);
    }
    return frames;
}

/// The square's child window: it paints the current frame.
class IndicatorView : public QWidget {
public:
    IndicatorView(QWidget* parent, const std::vector<QPixmap>& frames, const int& frame)
        : QWidget(parent), m_frames(frames), m_frame(frame)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_frame < 0 || m_frame >= static_cast<int>(m_frames.size()))
            return;
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_frames[static_cast<std::size_t>(m_frame)]);
    }

private:
    const std::vector<QPixmap>& m_frames;
    const int& m_frame;
};

} // namespace

bool TransferStatus::Busy() const
{
    // The counters are read one by one, not as a snapshot. Relaxed order is enough because the
    // answer only picks what the next tick does.
    for (const auto& counter : pending)
        if (counter.load(std::memory_order_relaxed) > 0)
            return true;
    return false;
}

TransferActivityIndicator::TransferActivityIndicator(const TransferStatus* status, const QRect& rect, QWidget* toolBar)
    : m_status(status), m_toolBar(toolBar), m_frames(MakeFrames())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
    if (m_toolBar)
        m_view = new IndicatorView(m_toolBar, m_frames, m_frame);
    SetPosition(rect);
}

TransferActivityIndicator::~TransferActivityIndicator()
{
    m_timer.stop();
    // The view belongs to the tool bar, which may already be gone with its children.
}

void TransferActivityIndicator::SetPosition(const QRect& rect)
{
    const int left = rect.x() + rect.width() / 2 - 8;
    const int top = rect.y() + rect.height() / 2 - 8;
    // The old square must be repainted before m_square is overwritten, or its place would be lost.
    if (m_toolBar && !m_square.isNull())
        m_toolBar->update(m_square);
    m_square = QRect(left, top, 16, 16);
    if (m_view)
        m_view->setGeometry(m_square);
}

void TransferActivityIndicator::Start()
{
    if (m_timer.isActive())
        return;
    // A zero delay runs the first Tick from the event loop, not inside this call.
    m_timer.start(0);
}

void TransferActivityIndicator::Stop()
{
    m_timer.stop();
    if (m_view)
        m_view->hide();
    m_drawn = false;
}

void TransferActivityIndicator::Tick()
{
    if (m_status && m_status->Busy()) {
        m_frame = (m_frame + 1) % FrameCount();
        if (m_view) {
            m_view->show();
            m_view->raise();
            m_view->update();
        }
        m_drawn = true;
        // While idle the timer still runs, at the slower kIdleDelay, so new work can take up to
        // about a second to show.
        m_timer.start(kFrameDelay);
        return;
    }
    if (m_drawn) {
        if (m_view)
            m_view->hide();
        m_drawn = false;
    }
    m_timer.start(kIdleDelay);
}

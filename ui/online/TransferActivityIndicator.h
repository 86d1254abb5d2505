#pragma once
// The online tool bar's activity icon: a small animation that runs while transfers are pending
// and goes once they end. The frames advance on a timer of the window's own thread.

#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

/// The pending-work counters of an online source; the transfer threads change them.
struct TransferStatus {
    std::atomic<std::int32_t> pending[5]{};
    bool Busy() const;
};

class TransferActivityIndicator : public QObject {
public:
    static constexpr int kFrameDelay = 100;
    static constexpr int kIdleDelay = 1000;

    /// Draws into a 16 x 16 square centred in rect on the tool bar.
    TransferActivityIndicator(const TransferStatus* status, const QRect& rect, QWidget* toolBar);
    ~TransferActivityIndicator() override;

    void SetPosition(const QRect& rect);
    /// Starts the animation's timer unless it runs.
    void Start();
    /// Stops it; the icon goes.
    void Stop();

    bool IsRunning() const { return m_timer.isActive(); }
    bool IsShown() const { return m_drawn; }
    int Frame() const { return m_frame; }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    QRect Square() const { return m_square; }
    QTimer& Timer() { return m_timer; }
    QWidget* View() const { return m_view; }

private:
    void Tick();

    const TransferStatus* m_status;
    QWidget* m_toolBar;
    QWidget* m_view = nullptr;
    QRect m_square;
    std::vector<QPixmap> m_frames;
    QTimer m_timer;
    int m_frame = 0;
    bool m_drawn = false;
};

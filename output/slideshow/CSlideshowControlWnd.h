#pragma once
// The control panel that fades in over the GPU engine's show when the mouse moves: a slide counter,
// a delay slider, play or pause, previous and next, repeat, shuffle and mute, and a close label.

#include <QRect>
#include <QTimer>
#include <QWidget>

namespace orquil::slideshow {

class CD3DSlideShow;

class CSlideshowControlWnd : public QWidget {
public:
    explicit CSlideshowControlWnd(CD3DSlideShow* show);

    static constexpr int kMaxAlpha = 210;
    static constexpr int kThumbLimit = 65;

    void SetCounter(int current, int total);
    void ShowDelaySlider(bool show) { m_slider = show; }
    void SetAutoHide(bool autoHide) { m_autoHide = autoHide; }
    void SetAutoHideDelay(int ms) { m_hideDelayMs = ms; }
    void PlayFromPanel();
    void PauseFromPanel();
    /// The thumb, repeat and shuffle follow the show.
    void SyncFromShow();
    void StartFadeIn();

    /// One step of the fades and the hide check (the timers call them; tests too).
    void FadeStep();
    void HideCheck();

    int Alpha() const { return m_alpha; }
    int SliderOffset() const { return m_offset; }
    bool IsPaused() const { return m_paused; }
    bool IsMuted() const { return m_muted; }
    /// The thumb dragged to an offset from the track centre: the show takes the seconds there.
    void DragThumbTo(int offset);
    /// Seconds of a thumb offset, and back.
    static int SecondsAt(int offset);
    static int OffsetOf(int seconds);
    void ToggleRepeat();
    void ToggleShuffle();
    void ToggleMute();
    QTimer& FadeInTimer() { return m_fadeIn; }
    QTimer& FadeOutTimer() { return m_fadeOut; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();

    CD3DSlideShow* m_show;
    QTimer m_fadeIn;
    QTimer m_fadeOut;
    QTimer m_hide;
    int m_alpha = 0;
    bool m_slider = true;
    bool m_autoHide = true;
    int m_hideDelayMs = 1500;
    bool m_dragging = false;
    bool m_paused = false;
    bool m_muted = false;
    bool m_repeat = false;
    bool m_shuffle = false;
    int m_current = 0;
    int m_total = 0;
    int m_offset = 0;
    QRect m_play, m_previous, m_next, m_close, m_track, m_counter, m_mute, m_repeatBox, m_shuffleBox;
};

} // namespace orquil::slideshow

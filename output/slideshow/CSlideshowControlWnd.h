#pragma once
// The control panel that fades in over the GPU engine's show when the mouse moves: a slide counter,
// a delay slider, play or pause, previous and next, repeat, shuffle and mute, and a close label.

#include "platform/base/WinTypes.h"

#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

class QMenu;

namespace orquil::slideshow {

class CD3DSlideShow;

class CSlideshowControlWnd : public QWidget {
public:
    explicit CSlideshowControlWnd(CD3DSlideShow* show);

    static constexpr int kMaxAlpha = 210;
    static constexpr int kFadeStep = 10;
    static constexpr int kThumbLimit = 65;

    /// The panel's commands (the context menu sends them).
    enum Command : UINT {
        kToggleRepeat = 32753,
        kToggleShuffle = 32754,
        kToggleMute = 32755,
        kSixSecondsPerSlide = 32759,
        kThreeSecondsPerSlide = 32760,
        kTwoSecondsPerSlide = 32761,
    };
    enum class Button { Play, Previous, Next, Close, Mute, Repeat, Shuffle };
    enum ButtonState { kNormal = 0, kHover = 1, kPressed = 2 };

    void SetCounter(int current, int total);
    void ShowDelaySlider(bool show) { m_slider = show; }
    void SetAutoHide(bool autoHide) { m_autoHide = autoHide; }
    void SetAutoHideDelay(int ms) { m_hideDelayMs = ms; }
    void PlayFromPanel();
    void PauseFromPanel();
    /// The thumb, repeat and shuffle follow the show.
    void SyncFromShow();
    void StartFadeIn();
    void ReleaseImages();
    /// Carries out one of the panel's commands; false for any other id.
    bool OnCommand(UINT id);
    /// The panel's context menu: its commands, each action holding its id, ticked as the show stands.
    std::unique_ptr<QMenu> CommandMenu();

    /// One step of the fades and the hide check (the timers call them; tests too).
    void FadeStep();
    void HideCheck();

    int Alpha() const { return m_alpha; }
    int SliderOffset() const { return m_offset; }
    bool IsPaused() const { return m_paused; }
    bool IsMuted() const { return m_muted; }
    int StateOf(Button button) const { return m_states[Index(button)]; }
    QRect RectOf(Button button) const { return m_rects[Index(button)]; }
    QRect TrackRect() const { return m_track; }
    QRect ThumbRect() const;
    /// The bitmap a button shows now (by its state and switch); null when it could not be loaded.
    QPixmap ImageOf(Button button) const;
    /// The label over the toggles while one of them is hovered; empty otherwise.
    QString HoverLabel() const;
    /// The thumb dragged to an offset from the track centre: the show takes the seconds there.
    void DragThumbTo(int offset);
    /// Seconds of a thumb offset, and back.
    static int SecondsAt(int offset);
    static int OffsetOf(int seconds);
    QTimer& FadeInTimer() { return m_fadeIn; }
    QTimer& FadeOutTimer() { return m_fadeOut; }
    QTimer& HideTimer() { return m_hide; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kButtons = 7;
    static int Index(Button button) { return static_cast<int>(button); }
    /// The show, while it can still take requests.
    CD3DSlideShow* Show() const;
    void LoadImages();
    void Layout();
    void SetState(Button button, int state);
    void MoveSlider(int x);
    /// The text the panel writes in: bold, 14 pixels.
    QFont PanelFont() const;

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
    std::array<QRect, kButtons> m_rects{};
    std::array<int, kButtons> m_states{};
    QRect m_track;
    QRect m_counter;
    /// The button bitmaps by resource id, 32000 upwards.
    std::array<QPixmap, 31> m_images{};
};

} // namespace orquil::slideshow

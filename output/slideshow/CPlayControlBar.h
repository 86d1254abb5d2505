#pragma once
// The strip of controls across the top of the CPU engine's show: play or pause, stop, previous,
// the list of the show's files, next, the balance between music and linked audio, and close.

#include <QPoint>
#include <QTimer>
#include <QWidget>

class CTitleBarButton;
class QSlider;
class QToolButton;

namespace orquil::slideshow {

class COldSlideShow;

class CPlayControlBar : public QWidget {
public:
    explicit CPlayControlBar(COldSlideShow* engine);

    void ShowSlider(bool show);
    void SetAutoHide(bool autoHide) { m_autoHide = autoHide; }
    void SetAutoHideDelay(int ms) { m_hideDelayMs = ms; }
    /// A mouse movement over the show, in screen coordinates.
    void OnParentMouseMove(QPoint screen);

    void PlayAction(bool autoShow);
    void PauseAction(bool autoShow);
    void StopAction(bool restart);
    /// The buttons as a show in that play state has them: 0 playing (pause, stop enabled), 1
    /// paused (play, stop enabled), 2 stopped or run out (play, stop disabled).
    void ShowLook(int playState);
    void NextAction();
    void PreviousAction();
    /// The balance slider moved: music gets the position, the linked audio the rest.
    void OnBalance(int position);
    /// The file menu chose play position index (0-based).
    void ChooseFile(int index);
    /// The hide timer's check.
    void OnHideTimer();
    void AutoShow();

    bool IsPlayShown() const;
    bool IsStopEnabled() const;
    QSlider* Slider() const { return m_slider; }
    CTitleBarButton* CloseButton() const { return m_close; }
    QTimer& HideTimer() { return m_hideTimer; }
    bool IsHideArmed() const { return m_hideTimer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OpenFileMenu();
    void FocusEngine();

    COldSlideShow* m_engine;
    QToolButton* m_play = nullptr;
    QToolButton* m_pause = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_files = nullptr;
    QToolButton* m_next = nullptr;
    CTitleBarButton* m_close = nullptr;
    QSlider* m_slider = nullptr;
    QTimer m_hideTimer;
    bool m_sliderShown = false;
    bool m_autoHide = true;
    int m_hideDelayMs = 2000;
    QPoint m_lastMouse{0, 0};
};

} // namespace orquil::slideshow

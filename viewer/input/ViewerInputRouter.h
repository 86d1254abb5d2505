#pragma once
// Keys and some mouse input of the viewer frame, seen before any of its windows gets them: the
// arrows step through the pictures or pan a zoomed one while held, E shows the exposure warning
// while held, the wheel steps, zooms or turns pages, the middle button toggles full screen. Edit
// boxes keep their keys, and while a modal dialog of the frame is open no accelerator fires.

#include "platform/base/WinTypes.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class Viewer;
class QKeyEvent;
class QWheelEvent;
class QWidget;

class ViewerInputRouter : public QObject {
public:
    /// The pan lock command that L runs.
    static constexpr WORD VIEWER_PANLOCK = 2160;
    /// Period of the keyboard pan while an arrow is held.
    static constexpr int kPanPeriodMs = 15;

    explicit ViewerInputRouter(Viewer* frame);
    ~ViewerInputRouter() override;

    /// Whether the pan runs (an arrow is held over a zoomed picture).
    bool IsPanning() const;
    /// One step of the keyboard pan; the pan timer calls it, tests too.
    void PanStep();
    /// The four pan flags go down (focus lost, frame hidden).
    void StopPanning();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Whether the event is for the frame or one of its windows.
    bool IsFramesEvent(QObject* watched) const;
    /// Whether a text box of the frame has the keyboard: it keeps every key.
    bool IsEditFocused() const;
    /// Whether the key goes to the frame itself (no control of its own wants it).
    bool IsFrameKeyTarget() const;
    /// The frame itself, its picture, the filmstrip or the tool bar has the keyboard.
    bool IsShowOriginalKeyTarget() const;
    /// In a session, a control of the view tabs (the zoom slider, the tabs) has the keyboard.
    bool IsSessionControlFocused() const;
    /// Lets a shown or asked-for original go; false when there is none.
    bool ReleaseOriginal();
    bool OnKey(QKeyEvent* key, bool press);
    bool OnSessionKey(QKeyEvent* key, bool press);
    bool OnWheel(QObject* watched, QWheelEvent* wheel);
    /// Whether the key would be taken here: its accelerator must not fire first.
    bool ClaimsShortcut(QKeyEvent* key) const;
    bool CanScroll() const;

    Viewer* m_frame;
    QTimer m_panTimer;
    /// The keyboard pan's speed follows the time between its steps, smoothed; 0 before the first.
    DWORD m_dwLastPanTick = 0;
    int m_nPanInterval = 0;
    /// Shift and Ctrl as last seen with a key: they size the pan's step.
    Qt::KeyboardModifiers m_panModifiers;
};

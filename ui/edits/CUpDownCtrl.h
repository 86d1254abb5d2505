#pragma once
// The up-down control ("msctls_updown32"): two halves that step a position inside a range, an
// optional buddy window that shows the position as an integer, acceleration while a half is held,
// and UDN_DELTAPOS to the parent before every step (a non-zero answer cancels the step).

#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <vector>

struct NMUPDOWN {
    NMHDR hdr;
    int iPos = 0;
    int iDelta = 0;
};

struct UDACCEL {
    UINT nSec = 0;
    UINT nInc = 0;
};

inline constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);
inline constexpr DWORD UDS_WRAP = 0x0001;
inline constexpr DWORD UDS_SETBUDDYINT = 0x0002;
inline constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
inline constexpr DWORD UDS_ARROWKEYS = 0x0020;
inline constexpr DWORD UDS_HORZ = 0x0040;

inline constexpr char16_t UpDownClassName[] = u"msctls_updown32";

class CUpDownCtrl : public QWidget, public CWindowBase {
public:
    explicit CUpDownCtrl(QWidget* parent = nullptr, int id = 0, DWORD style = UDS_SETBUDDYINT | UDS_ARROWKEYS);
    ~CUpDownCtrl() override;

    DWORD GetStyle() const { return m_style; }
    /// Answers the previous buddy. With UDS_SETBUDDYINT the buddy shows the position at once.
    QWidget* SetBuddy(QWidget* buddy);
    QWidget* GetBuddy() const { return m_buddy; }
    /// The range may run downwards (lower above upper): the up half then decreases the position.
    void SetRange32(int lower, int upper);
    void GetRange32(int& lower, int& upper) const;
    /// Clamped to the range; answers the previous position.
    int SetPos32(int position);
    /// With an integer buddy the position is read from the buddy's text when that is a number.
    int GetPos32() const;
    /// The steps while a half is held: after nSec seconds the increment becomes nInc.
    BOOL SetAccel(const std::vector<UDACCEL>& accel);
    const std::vector<UDACCEL>& GetAccel() const { return m_accel; }
    /// The increment after holding a half for that long.
    int IncrementAfter(qint64 heldMs) const;

    /// One step of the up (true) or down half with the increment: UDN_DELTAPOS first, then the
    /// new position, the buddy's text and WM_VSCROLL (WM_HSCROLL when horizontal) with
    /// SB_THUMBPOSITION. FALSE when the parent cancelled or the position did not change.
    BOOL Step(bool up, int increment);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool IsUpHalf(const QPoint& point) const;
    void Repeat();
    void WriteBuddy();

    DWORD m_style;
    QWidget* m_buddy = nullptr;
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
    std::vector<UDACCEL> m_accel{{0, 1}, {2, 5}, {5, 20}};
    int m_pressedHalf = 0; // 1 up, -1 down
    QElapsedTimer m_held;
    QTimer m_repeat;
};

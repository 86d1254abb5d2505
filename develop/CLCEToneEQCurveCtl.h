#pragma once
// The Tone EQ's curve control: the brightening curve over the darkening one across the tones, with
// the tones under the pointer marked. Dragging on it raises or lowers the bands around the tone
// under the press (with the right button or Shift the darkening ones), the wheel steps them, and
// a double click asks for the amount that suits the tone; each reaches the notify window.

#include "develop/LightingValues.h"
#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <QWidget>

#include <array>

// The lighting tool's pages have a light-curve control of this name as well; this one lives in a
// namespace of its own so that a program holding both has each class once.
namespace develop_page {

class CLCEToneEQCurveCtl : public QWidget {
public:
    /// lParam: a ToneEQEvent, or null for a plain move or wheel turn.
    static constexpr DWORD kToneEventMessage = WM_USER + 256;
    /// wParam: the tone; the amount of the brightening or the darkening side that suits it.
    static constexpr DWORD kSuggestBrighteningMessage = WM_USER + 257;
    static constexpr DWORD kSuggestDarkeningMessage = WM_USER + 258;

    explicit CLCEToneEQCurveCtl(QWidget* parent = nullptr);

    void SetNotifyWindow(HWND window) { m_notify = window; }
    void SetInteractive(bool on) { m_interactive = on; }
    /// The two 256-entry gain curves (1 is no change); null keeps a side flat.
    void SetCurves(const double* brightening, const double* darkening);
    /// Marks the tones a and b (kept to 0 … 255); ClearHighlight removes the marks.
    void SetHighlight(int a, int b);
    void ClearHighlight() { SetHighlight(-99, -99); }
    int HighlightA() const { return m_highlight[0]; }
    /// The tone under client x.
    int ToneAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Send(const ToneEQEvent* event);
    HWND m_notify = nullptr;
    bool m_interactive = true;
    bool m_dragging = false;
    bool m_dragDarkening = false;
    int m_pressY = 0;
    int m_pressTone = 0;
    std::array<double, 256> m_brightening{};
    std::array<double, 256> m_darkening{};
    std::array<int, 2> m_highlight{-99, -99};
};

} // namespace develop_page

using develop_page::CLCEToneEQCurveCtl;

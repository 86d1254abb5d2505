/*
 * A small child window with its own painting and message handling that keeps enabled, hot and
 * pressed flags, a target window handle and separate face colours for the plain and the hot look.
 */
#pragma once
// The three small buttons under a grouped list's scroll bar: previous group (kind 1), contents
// (kind 2) and next group (kind 3).

#include "platform/widgets/CWnd.h"

class CGroupingButton : public CWnd {
public:
    CGroupingButton(HWND target, int kind, QWidget* parent);

    // CGroupingListCtrl calls this for kinds 1 and 3 as its visible range moves.
    void SetEnabled(BOOL enabled);
    BOOL IsEnabled() const { return m_enabled; }
    BOOL IsHot() const { return m_hot; }
    int GetKind() const { return m_kind; }
    void SetSchemeColors(COLORREF background);
    void SetFaceColors(COLORREF bottom, COLORREF top, COLORREF hotBottom, COLORREF hotTop, COLORREF text,
                       COLORREF disabledText);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint(CDC* dc) override;

private:
    int m_kind;
    int m_enabled = 0;
    int m_hot = 0;
    int m_pressed = 0;
    HWND m_target;
    COLORREF m_bottom;
    COLORREF m_top;
    COLORREF m_hotBottom;
    COLORREF m_hotTop;
    COLORREF m_text;
    COLORREF m_disabledText;
    COLORREF m_background = RGB(255, 255, 255);
};

#pragma once
// The base of the edit view's interactive tools (crop frame, pickers, straightening line, red-eye
// points, text boxes and the others). The view hands a tool its mouse, wheel, cursor, focus and paint
// events only while TakesInput() holds and its tool-input flag is set or Alt is down; a tool reports
// to its page through CSubject::Notify. Every hook has the default an inert tool needs.

#include "edit/CSubject.h"
#include "platform/base/WinTypes.h"

#include <string>

class CDC;
class CEditDIBView;
class CWnd;

class CEditViewTool : public CSubject {
public:
    CEditViewTool() = default;
    ~CEditViewTool() override = default;

    /// The view the tool now works in (it passes itself).
    virtual void SetView(CEditDIBView* /*view*/) {}
    // Mouse events in view client coordinates; non-zero when handled.
    virtual int OnLButtonDown(UINT /*flags*/, POINT /*point*/) { return 0; }
    virtual int OnLButtonUp(UINT /*flags*/, POINT /*point*/) { return 0; }
    virtual int OnRButtonDown(UINT /*flags*/, POINT /*point*/) { return 0; }
    virtual int OnRButtonUp(UINT /*flags*/, POINT /*point*/) { return 0; }
    virtual int OnLButtonDblClk(UINT /*flags*/, POINT /*point*/) { return 0; }
    virtual int OnRButtonDblClk(UINT /*flags*/, POINT /*point*/) { return 0; }
    virtual int OnMouseMove(UINT /*flags*/, POINT /*point*/) { return 0; }
    virtual int OnMouseWheel(UINT /*flags*/, short /*delta*/, POINT /*point*/) { return 0; }
    virtual int OnMouseLeave() { return 0; }
    /// Non-zero when the tool paints the whole view itself, so the view skips its own painting.
    virtual int OnPaint() { return 0; }
    /// Non-zero: the view refreshes its tool cursor; 0: it shows the arrow.
    virtual int OnSetCursor(CWnd* /*window*/, UINT /*hitTest*/, UINT /*message*/) { return 0; }
    virtual void SetEnabled(int /*enabled*/) {}
    virtual int OnKillFocus(CWnd* /*newFocus*/) { return 0; }
    /// The session replaced the view's image.
    virtual void OnImageChanged() {}
    virtual void SetMode(int /*mode*/) {}
    /// -1 (true): the tool takes input and painting.
    virtual int GetMode() { return -1; }
    bool TakesInput() { return GetMode() != 0; }
    /// Draws the tool's overlay into the view's back buffer.
    virtual void DrawOverlay(CDC* /*dc*/) {}
    /// Called by the view on a mouse move it refused, when CanResetWhenIdle allows it.
    virtual void Reset() {}
    virtual void SetSampleDepth(int /*depth*/) {}
    virtual int GetSampleDepth() { return 3; }
    virtual void SetOption(int /*id*/, const void* /*value*/) {}
    /// Whether the view may Reset the tool on a mouse move it refused.
    virtual int CanResetWhenIdle() { return 1; }

protected:
    int m_nValue = 0;
    std::u16string m_text;
};

/*
 * Defines the abstract interface through which a picture display gets its image, zoom and scroll
 * position, paints itself and receives mouse and timer input, with the small record that its Paint
 * call takes.
 */
#pragma once
// The interface of every image display. Components and subclasses call these in slot order, so the
// order is part of the interface.

#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"

class CDC;
class IImage;

struct PAINTSTRUCT {
    RECT rcPaint{};
    BOOL fErase = FALSE;
};

class IImageView {
public:
    // ImageView implements this by deleting itself, so the pointer is dead after the call.
    virtual void Release() = 0;
    virtual int SetImage(IImage* image, int flags, int page) = 0;
    virtual void SetFitBox(int width, int height) = 0;
    virtual void SetZoom(double zoom, bool force) = 0;
    virtual double GetZoom() const = 0;
    virtual HWND GetWindow() const = 0;
    // The destructor stands among the slots too: moving it shifts each function declared after it.
    virtual ~IImageView() = default;
    // In ImageView, applied receives the part of the movement the scroll limits allowed, and may
    // be null.
    virtual void ScrollBy(POINT* applied, int dx, int dy) = 0;
    virtual void OnDecodeProgress() = 0;
    virtual int QueryAfterProgress() = 0;
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void Paint(PAINTSTRUCT* paint, CDC* dc) = 0;
    virtual void EraseBackground(CDC* dc, const RECT* rect) = 0;
    virtual void OnMouseMove(POINT point, WPARAM keys) = 0;
    virtual void OnLButtonDown(POINT point, WPARAM keys) = 0;
    virtual void OnLButtonUp(POINT point, WPARAM keys) = 0;
    virtual void OnTimer(UINT_PTR id) = 0;
    virtual void OnSelectionMade() = 0;
    virtual void OnSelectionClicked() = 0;
};

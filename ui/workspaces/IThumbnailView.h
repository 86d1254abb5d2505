#pragma once
// The thumbnail view a hosted component receives: its operations in slot order (components call
// them by slot). Entry references are passed by value: the view releases the one it was given.

#include "plugins/CIDirEntryRefCountPtr.h"

#include "platform/base/WinTypes.h"

#include <cstdint>

class IThumbnailView {
public:
    /// Slot 0: destroys the control and frees it.
    virtual void Destroy() = 0;
    virtual HWND GetViewWindow() = 0;
    virtual void AddEntry(CIDirEntryRefCountPtr entry) = 0;
    virtual void ReleaseEntry(CIDirEntryRefCountPtr entry) = 0;
    virtual void RemoveSelected() = 0;
    /// Slot 5: 0, with a selection or without (callers may expect no more).
    virtual std::intptr_t QuerySelection() = 0;
    virtual int GetEntryCount() = 0;
    virtual void SetViewTextBackgroundColor(COLORREF color) = 0;
    virtual void SetSelectedTextColor(COLORREF color) = 0;
    virtual void SetSelectedLabelColor(COLORREF color) = 0;
    virtual void SetLabelTextColor(COLORREF color) = 0;
    virtual void SetViewBackgroundColor(COLORREF color) = 0;
    virtual void SetCellColor(COLORREF color) = 0;
    virtual void SetSelectedCellColor(COLORREF color) = 0;
    virtual void SetThumbnailSize(int width, int height) = 0;
    virtual void SetThumbnailWidth(int width) = 0;
    virtual void SetThumbnailHeight(int height) = 0;
    virtual void SetThumbnailLeft(int x) = 0;
    virtual void SetThumbnailTop(int y) = 0;
    virtual void SetLabelHeight(int height) = 0;
    virtual void SetFrameStyle(int value) = 0;
    virtual void SetSpareValue2(int value) = 0;
    virtual void SetSpareValue1(int value) = 0;

protected:
    ~IThumbnailView() = default;
};

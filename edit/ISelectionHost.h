#pragma once
// What the selections page needs of the edit view's selection. The edit session offers it (the
// page finds it on its filter host); tests fake it.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

class ISelectionHost {
public:
    /// tool 3 freehand, 2 rectangle (variant 0) or ellipse (1), 13 magic wand.
    virtual void SelectDrawingTool(int tool, int variant) = 0;
    virtual void SetMagicWand(int threshold, int global, int mode) = 0;
    /// The current mask (8-bit, the picture's size), or null without a selection.
    virtual CDIBPtr GetSelectionMask() = 0;
    /// Null clears the selection.
    virtual void SetSelectionMask(const CDIBPtr& mask) = 0;
    virtual SIZE GetImageSize() = 0;
    /// Shows a mask in place of the picture while the show button is held; null ends it.
    virtual void ShowMask(const CDIBPtr& mask) = 0;

protected:
    ~ISelectionHost() = default;
};

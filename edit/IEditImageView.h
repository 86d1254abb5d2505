#pragma once
// The edit image view as the session drives it: the working image, the preview over it as its
// secondary image, and the zoom and visible part the preview is rendered for.

#include "core/CMultiMonitorColorManager.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

class IEditImageView {
public:
    virtual ~IEditImageView() = default;
    virtual void SetImage(const CDIBPtr& image) = 0;
    virtual CDIBPtr GetImage() const = 0;
    virtual void SetSecondaryImage(const CDIBPtr& image) = 0;
    virtual CDIBPtr GetSecondaryImage() const = 0;
    /// The zoom as numerator over denominator (1/2 shows a half-size picture).
    virtual void GetZoom(int& numerator, int& denominator) const = 0;
    /// The part of the image shown, in image pixels.
    virtual RECT GetVisibleImageRect() const = 0;
    virtual bool HasWindow() const = 0;
    /// The scale of the secondary image against the image (the view stretches it by the inverse).
    /// The part of the image, in image pixels, that the secondary image covers.
    virtual void SetPreviewPlacement(const RECT& imageRect) = 0;
    virtual void Repaint() = 0;
    /// Marks the selection (8-bit mask, 255 selected) over the picture; null marks none.
    virtual void ShowSelection(const CDIBPtr& /*mask*/) {}
    /// Shows a mask in place of the picture (null: the picture again).
    virtual void ShowMaskInstead(const CDIBPtr& /*mask*/) {}
    /// The colour manager of the screen the view is on; empty when the view paints unmanaged.
    virtual ColorManagerPtr GetDisplayColorManager() const { return {}; }
};

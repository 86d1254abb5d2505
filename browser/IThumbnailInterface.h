#pragma once
// What the thumbnail painter asks of the list it paints for: options, colours, pictures and the
// overlays it has the list draw.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <QIcon>

#include <string>

class QPainter;

class IThumbnailInterface {
public:
    virtual ~IThumbnailInterface() = default;

    virtual BOOL IsThumbnailListReady() { return TRUE; }
    virtual BOOL HasAnyOverlay() = 0;
    virtual BOOL HasCornerOverlays() = 0;
    virtual BOOL HasIconOverlays() = 0;
    /// Overlay switches 0..14 counted from the metadata overlay; 14 is the label overlay.
    virtual BOOL GetOverlaySwitch(int index) = 0;
    virtual BOOL ShowShortcutOverlay() { return TRUE; }
    virtual BOOL ShowTaggedOverlay() { return TRUE; }
    virtual BOOL HasHotSpots() { return FALSE; }
    virtual int GetThumbsFieldLines(int index) = 0;
    virtual BOOL GetThumbsFieldText(int item, int index, std::u16string& text) = 0;
    virtual int GetThumbsFieldCount() = 0;
    virtual int GetThumbsLineTotal() = 0;
    virtual int GetTilesFieldLines(int index) = 0;
    virtual BOOL GetTilesFieldText(int item, int index, std::u16string& text) = 0;
    virtual int GetTilesFieldCount() = 0;
    /// -1 when the item has no icon.
    virtual int GetItemIconIndex(int item) = 0;
    /// The item's own icon, drawn where it has no picture; none by default.
    virtual QIcon GetItemTypeIcon(int item, bool large)
    {
        (void)item, (void)large;
        return {};
    }
    virtual CDIBPtr GetItemThumbnailSmall(int item) = 0;
    virtual CDIBPtr GetItemThumbnail(int item) = 0;
    virtual BOOL AreLabelsShown() = 0;
    virtual BOOL GetShowDropShadow() = 0;
    virtual BOOL GetShowThumbFrame() = 0;
    virtual BOOL GetShowThumbBackground() = 0;
    virtual BOOL GetShowThumbOutline() = 0;
    virtual int GetThumbnailTag() = 0;
    /// The size of the image file's own picture; 0 and 0 when unknown.
    virtual SIZE GetItemImageSize(int item) = 0;
    virtual COLORREF GetBackgroundColor() = 0;
    virtual COLORREF GetOutlineColor(int item) = 0;
    virtual COLORREF GetThumbBackColor() = 0;
    virtual COLORREF GetTextColor() = 0;
    /// The label's text colour; the info lines' colour by default.
    virtual COLORREF GetLabelTextColor() { return GetTextColor(); }
    virtual BOOL GetHighQualityScaling() = 0;
    virtual BOOL IsReorderEnabled() = 0;
    virtual void DrawOverlays(int item, QPainter& painter, const RECT& cell, BOOL selected) = 0;
    virtual void DrawHotSpots(int item, QPainter& painter, const RECT& cell, int flag) = 0;
    virtual BOOL OnHotSpotClick(int item, const RECT& box, POINT point, BOOL wasSelected) = 0;
    virtual BOOL IsItemTagged(int item) = 0;
};

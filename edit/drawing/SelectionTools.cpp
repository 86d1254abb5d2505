#include "edit/drawing/SelectionTools.h"

#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/CMagicWandSelector.h"

#include <algorithm>
#include <new>

void CMagicWandTool::OnButtonUp(POINT point, UINT flags)
{
    const SIZE size = GetViewImageSize();
    if (point.x < 0 || point.y < 0 || point.x >= size.cx || point.y >= size.cy)
        return;
    const CDIBPtr current = GetViewSelectionMask();
    const DrawingToolSettings* settings = GetSettings();
    SetBusyCursor(true);
    const CDIBPtr image = drawing::Copy24(GetViewImage());
    CDIBPtr region;
    if (image.IsValid()) {
        try {
            region = CDIBFactory::Acquire()->GetGreyDIB(size.cx, size.cy);
        } catch (const std::bad_alloc&) {
            region = {};
        }
    }
    if (!region.IsValid()) {
        SetBusyCursor(false);
        return;
    }
    // Rows are stored bottom-up: the seed's blue, green and red bytes.
    const BYTE* seed = image->GetScanLine(size.cy - point.y - 1) + 3 * point.x;
    CMagicWandSelectorParams params;
    params.ReferenceColor = RGBQUAD{seed[0], seed[1], seed[2], 0};
    params.Tolerance = settings->Tolerance;
    params.StartX = point.x;
    params.StartY = point.y;
    params.MatchMode = std::clamp(settings->WandParam, 0, 2);
    params.Contiguous = !settings->WandFlag;
    if (!SelectByMagicWand(region, image, params)) {
        SetBusyCursor(false);
        return;
    }
    // The previous selection is never changed in place: the host gets a new mask.
    const bool hasSelection = current.IsValid() && current->GetBitCount() == 8 && current->GetWidth() == size.cx &&
                              current->GetHeight() == size.cy && current->GetBits() && region->GetBits() &&
                              current->GetStride() == region->GetStride();
    const int mode = !hasSelection ? 0 : (flags & MK_SHIFT) ? 1 : (flags & MK_CONTROL) ? 2 : 0;
    if (mode != 0) {
        const std::size_t bytes = region->GetImageSize();
        BYTE* out = region->GetBits();
        const BYTE* old = current->GetBits();
        for (std::size_t i = 0; i < bytes; ++i)
            out[i] = mode == 1 ? std::max(old[i], out[i]) : std::min<BYTE>(old[i], static_cast<BYTE>(255 - out[i]));
    }
    InvalidateImageRect(RECT{0, 0, size.cx, size.cy}, false);
    SetBusyCursor(false);
    if (m_pHost)
        m_pHost->SetSelectionMask(region, DrawingString(IDS_DRAW_MAGIC_WAND));
}

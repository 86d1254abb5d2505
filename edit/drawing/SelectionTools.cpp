#include "edit/drawing/SelectionTools.h"

#include "edit/canvas/SelectionMask.h"
#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingStrings.h"
#include "imaging/CDIB.h"

#include <algorithm>
#include <new>

void CMagicWandTool::OnButtonUp(POINT point, UINT flags)
{
    const SIZE size = GetViewImageSize();
    if (point.x < 0 || point.y < 0 || point.x >= size.cx || point.y >= size.cy)
        return;
    const CDIBPtr current = GetViewSelectionMask();
    const DrawingToolSettings* settings = GetSettings();
    CDIBPtr grown;
    try {
        // The previous selection is never changed in place: the wand grows a copy of it.
        SelectionMask next(current, size.cx, size.cy);
        if (!next.GetMask().IsValid())
            return;
        SetBusyCursor(true);
        const CDIBPtr image = drawing::Copy24(GetViewImage());
        if (image.IsValid() && image->GetWidth() == size.cx && image->GetHeight() == size.cy) {
            // Rows are stored bottom-up: the seed's blue, green and red bytes.
            const BYTE* seed = image->GetScanLine(size.cy - point.y - 1) + 3 * point.x;
            const int mode = (flags & MK_SHIFT)     ? SelectionMask::Add
                             : (flags & MK_CONTROL) ? SelectionMask::Subtract
                                                    : SelectionMask::Replace;
            // A wand short of memory hands over nothing: the old selection is no new step.
            if (next.MagicWand(image, point.x, point.y, seed, settings->Tolerance, mode,
                               std::clamp(settings->WandParam, 0, 2), settings->WandFlag ? 0 : 1))
                grown = next.GetMask();
        }
    } catch (const std::bad_alloc&) {
        grown = {}; // too large to grow: the selection stays as it was
    }
    SetBusyCursor(false);
    if (!grown.IsValid())
        return;
    InvalidateImageRect(RECT{0, 0, size.cx, size.cy}, false);
    if (m_pHost)
        m_pHost->SetSelectionMask(grown, DrawingString(IDS_DRAW_MAGIC_WAND));
}

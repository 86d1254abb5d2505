// Until the controller's own source is in this tree: the two icon tables and an overlay image
// lookup that finds nothing, so the overlay tests link.
#include "browser/CFileListController.h"

namespace {
constexpr std::array<UINT, kOverlayBitmapCount> kStandInSetA{
    2115, 2116, 2117, 2118, 2119, 2134, 2133, 2132, 2192, 4, 2427, 10658, 10657,
    11014, 22021, 22022, 22102, 22324, 22325, 22326, 22327, 22328, 355, 22323, 22479};
constexpr std::array<UINT, kOverlayBitmapCount> kStandInSetB{
    2115, 2116, 2117, 2118, 2119, 22738, 22737, 22736, 22743, 4, 2427, 10658, 10657,
    22735, 22740, 22741, 22734, 22324, 22325, 22326, 22327, 22328, 355, 22323, 22479};
} // namespace

const std::array<UINT, kOverlayBitmapCount>& CFileListController::OverlaySetA() { return kStandInSetA; }
const std::array<UINT, kOverlayBitmapCount>& CFileListController::OverlaySetB() { return kStandInSetB; }
HBITMAP CFileListController::GetOverlayBitmap(UINT, bool) { return nullptr; }

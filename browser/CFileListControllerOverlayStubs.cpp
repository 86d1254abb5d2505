// Temporary do-nothing bodies of the controller's overlay and info-tip operations, until their
// real definitions land.
#include "browser/CFileListController.h"

// Neutral answers stand in for each operation: clicks are reported as not taken, hits as
// kOverlayNone and queries as false, while the void bodies leave their arguments and
// m_rcOverlaySlots untouched; only ResetOverlayOrder changes state, restoring the standard slot
// order.
void CFileListController::LayoutHotSpots() {}
bool CFileListController::OnOverlayLButtonDown(int, int, POINT, POINT, bool) { return false; }
int CFileListController::HitTestOverlay(int, int, POINT, POINT) { return kOverlayNone; }
bool CFileListController::OnOverlayRButtonUp(int, int, POINT, POINT, bool) { return false; }
bool CFileListController::IsTagBoxDoubleClick(POINT, POINT, int, int, bool) { return false; }
void CFileListController::ShowGroupInfoTip(const std::u16string&, const std::u16string&, int, POINT, QWidget*) {}
// The text buffer is not written, not even with a terminator, so the caller must have initialised
// it before reading it.
void CFileListController::BuildItemInfoTipText(int, int, char16_t*) {}
void CFileListController::ShowItemInfoTip(int, int, const std::u16string&, POINT, QWidget*) {}
bool CFileListController::IsItemWritable(int, int, bool) { return false; }
bool CFileListController::IsShortcutItem(int, int) { return false; }
// As a COLORREF, 0 is black, a real colour and not a "no colour" mark.
COLORREF CFileListController::GetItemLabelColor(int, int) { return 0; }
bool CFileListController::IsParentFolderWritable(int, int) { return false; }
void CFileListController::DrawOverlays(int, int, CDC*, const RECT*, bool, bool) {}
// -1 means that the kind holds no slot.
int CFileListController::GetOverlaySlot(const DirEntryRefCountPtr&, int) { return -1; }
int CFileListController::GetOverlayKindAt(const DirEntryRefCountPtr&, int) { return kOverlayNone; }
void CFileListController::ResetOverlayOrder() { m_overlayOrder = kStandardOverlayOrder; }
bool GetCategoryName(std::int64_t, std::u16string&, CCategoryManager*) { return false; }

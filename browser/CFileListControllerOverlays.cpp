// The controller's overlay slots, overlay drawing and the mouse hits on overlays.
#include "browser/CFileListController.h"

#include "browser/CThumbnail.h"
#include "browser/OverlayPainter.h"
#include "browser/OverlaySlots.h"
#include "options/COptions.h"
#include "platform/gdi/CDC.h"
#include "platform/widgets/CWnd.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QApplication>
#include <QWidget>

#include <mutex>

namespace {

// The overlay switches, icon mode and preset, each read under the thumbnail group's lock.
OverlaySwitches ReadOverlaySwitchesOf(COptions* options, int viewStyle)
{
    OverlaySwitches switches;
    switches.viewStyle = viewStyle;
    // Without options the switches keep their defaults apart from the view style, so callers need
    // no null check of their own.
    if (!options)
        return switches;
    LockedSharedRef<CThumbnailOptions> group = options->GetThumbnailOptions();
    for (int i = 0; i < 16; ++i) {
        // The guard lives for one pass only, so the lock is released before the next pass takes it
        // again. If Lock() yields no group, the switch keeps its default.
        auto guard = group.GetGuard();
        if (CThumbnailOptions* thumbnails = guard.Lock())
            switches.on[static_cast<std::size_t>(i)] = thumbnails->GetOverlay(i) != 0;
    }
    // The icon mode and preset share one guard, so these two are read together, apart from the
    // sixteen switches above.
    auto guard = group.GetGuard();
    if (CThumbnailOptions* thumbnails = guard.Lock()) {
        switches.iconMode = thumbnails->OverlayIconMode;
        switches.iconPreset = thumbnails->OverlayIconPreset;
    }
    return switches;
}

// The painter of the list's cells answers the cell geometry with this controller as its host.
RECT OverlayCellRectOf(CFileListController& controller, SIZE box, bool tiles)
{
    // A throwaway painter is enough, since only its geometry is wanted. Init has to come before
    // GetCellRect because it supplies the host and the fonts.
    CAFLThumbnail painter;
    const QFont font = QApplication::font();
    painter.Init(&controller, font, font, 1.0);
    return painter.GetCellRect(box, tiles ? CThumbnail::kTileMode : CThumbnail::kThumbnailMode);
}

// The point less the list's scroll positions, in screen coordinates.
POINT OverlayScreenPoint(HWND listWnd, POINT point)
{
    QWidget* widget = orquil::widgets::WidgetFromHandle(listWnd);
    QPoint local(point.x, point.y);
    // The incoming point includes the scroll offset, which the widget's own coordinates do not.
    // With a vertical position of 1000, the point (50, 1200) becomes (50, 200) before it is mapped
    // to the screen. A widget of another type gets no such correction.
    if (auto* list = dynamic_cast<CGroupingListCtrl*>(widget))
        local -= QPoint(list->GetHorzPosition(), list->GetVertPosition());
    // Without a widget there is nothing to map through, so the point comes back as it was given.
    const QPoint global = widget ? widget->mapToGlobal(local) : local;
    return POINT{global.x(), global.y()};
}

} // namespace

// Only the order is restored. The slot rectangles stay as they are, because LayoutHotSpots does
// not depend on the order.
void CFileListController::ResetOverlayOrder()
{
    m_overlayOrder = kStandardOverlayOrder;
}

// Fills m_rcOverlaySlots, which both DrawOverlays and the hit tests read, so what is painted and
// what is clickable agree. It has to run again after a change of thumbnail size, of tiles view or
// of the rating and label switches; otherwise both go on using the old rectangles.
void CFileListController::LayoutHotSpots()
{
    SIZE box{};
    GetThumbnailSize(box);
    const RECT cell = OverlayCellRectOf(*this, box, IsTilesView());
    m_rcOverlaySlots = LayoutOverlaySlots(cell, GetOverlaySwitch(kOverlayRating), GetOverlaySwitch(kOverlayLabel));
}

// Finds the slot that an overlay kind takes for this entry, or -1 for a null entry. The answer is
// worked out afresh on each call from the order, the switches and the entry's facts, so it can
// change when any of these does.
int CFileListController::GetOverlaySlot(const DirEntryRefCountPtr& entry, int kind)
{
    if (entry.IsNull())
        return -1;
    const OverlaySwitches switches = ReadOverlaySwitchesOf(m_pFrameOptions, GetViewMode());
    // The browser knows which audio item is playing. Without a browser, 0 is passed in place of
    // its ID.
    const OverlayFacts facts = ReadOverlayFacts(entry, m_pBrowser ? m_pBrowser->GetPlayingAudioItemID() : 0);
    return ClaimOverlaySlot(m_overlayOrder, switches, facts, kind);
}

// The reverse question to GetOverlaySlot, answered from the same order, switches and facts, so the
// two have to be kept in step. A null entry gives kOverlayNone.
int CFileListController::GetOverlayKindAt(const DirEntryRefCountPtr& entry, int slot)
{
    if (entry.IsNull())
        return kOverlayNone;
    const OverlaySwitches switches = ReadOverlaySwitchesOf(m_pFrameOptions, GetViewMode());
    const OverlayFacts facts = ReadOverlayFacts(entry, m_pBrowser ? m_pBrowser->GetPlayingAudioItemID() : 0);
    return OverlayKindAtSlot(m_overlayOrder, switches, facts, slot);
}

// Collects all that the painter needs and leaves the drawing to PaintCellOverlays. A null device
// context, cell or entry draws nothing, and the selected state has no influence on the result.
void CFileListController::DrawOverlays(int group, int item, CDC* dc, const RECT* cell, bool selected, bool hot)
{
    (void)selected;
    if (!dc || !cell)
        return;
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    if (entry.IsNull())
        return;
    const OverlaySwitches switches = ReadOverlaySwitchesOf(m_pFrameOptions, GetViewMode());
    // Leaving here spares the reading of facts and the loading of labels and badges when no
    // overlay is switched on.
    if (!switches.AnyShown())
        return;
    // Not const, unlike in the other methods, because the icon index may still be filled in below.
    OverlayFacts facts = ReadOverlayFacts(entry, m_pBrowser ? m_pBrowser->GetPlayingAudioItemID() : 0);
    CColorLabelMapper& labels = GetColorLabelMapper();
    labels.EnsureNamesLoaded();
    CFormatBadges& badges = GetFormatBadges();
    badges.EnsureLoadedFromBundle();
    // The icon stands in only where the format has no badge.
    if (facts.hasTypeIcon && switches.Shows(kOverlayIcon) && !badges.GetBadge(facts.formatCode, facts.isRaw))
        facts.iconIndex = OverlaySmallIconIndex(entry);
    // The context is a local whose bitmap lookup captures this controller, so it is meant for this
    // one paint call. The slot rectangles come from the last LayoutHotSpots.
    OverlayPaintContext context{
        switches, m_rcOverlaySlots, m_overlayOrder,  [this](UINT id) { return GetOverlayBitmap(id, false); },
        badges,   labels,           m_hSysImageList, GetColorScheme()};
    PaintCellOverlays(*dc, *cell, hot, facts, context);
}

namespace {

// The common hit rule of the three mouse handlers for the entry at (group, item).
int HitOverlayOf(CFileListController& controller, COptions* options, const OverlaySlotRects& slots,
                 const OverlayOrder& order, const DirEntryRefCountPtr& entry, POINT boxOrigin, POINT point,
                 int audioEntryId, OverlayFacts& facts)
{
    // When this leaves early, facts is still as the caller made it. Callers therefore have to
    // check the returned kind before they rely on facts.
    const OverlaySwitches switches = ReadOverlaySwitchesOf(options, controller.GetViewMode());
    if (!switches.AnyShown() || entry.IsNull())
        return kOverlayNone;
    facts = ReadOverlayFacts(entry, audioEntryId);
    return HitTestOverlaySlots(slots, order, switches, facts, boxOrigin, point);
}

} // namespace

// Returns true only when the browser handled the click; false leaves it to the caller. The hit is
// tested first, then whether that kind takes a left click in this row state, and only then is the
// browser asked.
bool CFileListController::OnOverlayLButtonDown(int group, int item, POINT boxOrigin, POINT point, bool rowSelected)
{
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    OverlayFacts facts;
    const int kind = HitOverlayOf(*this, m_pFrameOptions, m_rcOverlaySlots, m_overlayOrder, entry, boxOrigin, point,
                                  m_pBrowser ? m_pBrowser->GetPlayingAudioItemID() : 0, facts);
    if (kind == kOverlayNone || !TakesOverlayLeftClick(kind, rowSelected) || !m_pBrowser)
        return false;
    // The hit test works with the list's own point, but the browser is handed a screen position,
    // so the conversion waits until the click is known to count.
    const POINT screen = OverlayScreenPoint(GetListWnd(), point);
    return m_pBrowser->OnOverlayIconClicked(entry, screen, kind, rowSelected) != FALSE;
}

// The same rule as for the clicks but without their filter on kinds, so it can name an overlay
// that OnOverlayLButtonDown would then refuse.
int CFileListController::HitTestOverlay(int group, int item, POINT boxOrigin, POINT point)
{
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    OverlayFacts facts;
    return HitOverlayOf(*this, m_pFrameOptions, m_rcOverlaySlots, m_overlayOrder, entry, boxOrigin, point,
                        m_pBrowser ? m_pBrowser->GetPlayingAudioItemID() : 0, facts);
}

// Follows the left button's path, except that the filter asks whether the entry is a folder and
// not whether the row is selected. The row state is still passed on to the browser.
bool CFileListController::OnOverlayRButtonUp(int group, int item, POINT boxOrigin, POINT point, bool rowSelected)
{
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    OverlayFacts facts;
    const int kind = HitOverlayOf(*this, m_pFrameOptions, m_rcOverlaySlots, m_overlayOrder, entry, boxOrigin, point,
                                  m_pBrowser ? m_pBrowser->GetPlayingAudioItemID() : 0, facts);
    // The kind is tested first, since facts.isFolder is filled in only once the hit test has got
    // as far as reading the entry.
    if (kind == kOverlayNone || !TakesOverlayRightClick(kind, facts.isFolder) || !m_pBrowser)
        return false;
    const POINT screen = OverlayScreenPoint(GetListWnd(), point);
    return m_pBrowser->OnOverlayIconRightClicked(entry, screen, kind, rowSelected) != FALSE;
}

// The points come before group and item here, the other way round from the click handlers, and all
// four indices are plain ints. The caller passes firstClickTaken, which goes unchanged to
// IsTagBoxHit together with the current slots, order, switches and facts.
bool CFileListController::IsTagBoxDoubleClick(POINT boxOrigin, POINT point, int group, int item, bool firstClickTaken)
{
    const DirEntryRefCountPtr entry = m_groups.GetEntry(group, item);
    if (entry.IsNull())
        return false;
    const OverlaySwitches switches = ReadOverlaySwitchesOf(m_pFrameOptions, GetViewMode());
    const OverlayFacts facts = ReadOverlayFacts(entry, m_pBrowser ? m_pBrowser->GetPlayingAudioItemID() : 0);
    return IsTagBoxHit(m_rcOverlaySlots, m_overlayOrder, switches, facts, boxOrigin, point, firstClickTaken);
}

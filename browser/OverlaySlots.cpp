/*
 * Decides where each overlay of a thumbnail cell sits and which one a point meets.
 * LayoutOverlaySlots makes the rectangles, while WalkOverlayClaims numbers the kinds by running
 * through the given order. Painting asks for the slot of a kind and hit testing for the kind at a
 * slot, so the two agree only if they pass the same order, switches and facts; nothing is stored
 * between calls. Other functions turn options into switches, mark the catalogue fields the
 * overlays read, and settle click and info tip questions.
 */
#include "browser/OverlaySlots.h"

#include "imageio/FileListViewSettings.h"
#include "options/ThumbnailOptions.h"

#include <algorithm>

namespace {

// These kinds take a slot even when switched off or without a value, so turning one off does not
// renumber the kinds after it.
bool IsAlwaysClaimingKind(int kind)
{
    return kind == kOverlayRating || kind == kOverlayIcon || kind == kOverlayExcluded || kind == kOverlayLabel;
}

// Right and bottom edges are outside, so a zeroed slot contains no point and cannot be hit.
bool PointIn(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT Moved(const RECT& r, POINT by)
{
    return RECT{r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y};
}

// Walks the order and calls visit(kind, slot) for every kind that takes a slot, until it answers true.
template <class Visit>
void WalkOverlayClaims(const OverlayOrder& order, const OverlaySwitches& switches, const OverlayFacts& facts,
                       Visit visit)
{
    // Starts before the first slot. An order of excluded, offline, label, rating, icon gives 0, 0,
    // 1, 2, 3, and the status kinds that apply go on from 4.
    int slot = -1;
    for (int kind : order) {
        bool took = false;
        if (IsAlwaysClaimingKind(kind)) {
            ++slot;
            took = true;
        } else if (kind == kOverlayOffline) {
            // Shares the slot of the kind before it.
            took = slot >= 0;
        } else if (kind == kOverlayTagged) {
            // The tag has a fixed corner slot. A claiming kind listed after it would count on from
            // 13, so its place in the order matters.
            slot = 12;
            took = true;
        } else if (kind != kOverlayShortcut && kind != kOverlayUntagged && switches.Shows(kind) &&
                   OverlayApplies(kind, facts)) {
            ++slot;
            took = true;
        }
        // A slot past the end is skipped without ending the walk, because the tag may still follow
        // with its fixed number.
        if (took && slot < kOverlaySlotCount && visit(kind, slot))
            return;
    }
}

} // namespace

bool OverlaySwitches::AnyShown() const
{
    // Leaves out the last switch, the one for unset values, which shows nothing by itself.
    return std::any_of(on.begin(), on.begin() + 15, [](bool b) { return b; });
}

bool OverlaySwitches::AnyStatusShown() const
{
    // These are the kinds drawn along the cell's bottom edge; the label band moves up when one of
    // them is on.
    for (int kind : {kOverlayMetadata, kOverlayCategory, kOverlayAudio, kOverlayAutoRotate, kOverlayDeveloped,
                     kOverlayEdited, kOverlayGeotagged, kOverlayTagged})
        if (Shows(kind))
            return true;
    return false;
}

OverlaySwitches OverlaySwitches::FromOptions(const CThumbnailOptions& options, int viewStyle)
{
    OverlaySwitches s;
    for (int i = 0; i < 16; ++i)
        s.on[static_cast<std::size_t>(i)] = options.GetOverlay(i) != 0;
    s.iconMode = options.OverlayIconMode;
    s.iconPreset = options.OverlayIconPreset;
    s.viewStyle = viewStyle;
    return s;
}

void AddOverlayFields(const OverlaySwitches& overlays, FileListViewSettings& selection)
{
    // Flag index of the selection for each overlay kind (-1: the overlay reads no catalogue field).
    static constexpr std::array<int, 16> kFlagOfKind = {
        0,  // metadata: catalogue information and pending upload
        1,  // categories
        -1, // audio: read from the file
        3,  // rating
        -1, -1, -1, -1,
        4, 4, // tagged, untagged
        5,    // auto-rotate: the thumbnail's rotated state
        6,    // developed
        7,    // edited
        8,    // geotagged
        9,    // colour label
        3,    // the unset overlays are the rating's and the label's
    };
    // Flags are only set, never cleared, so fields already selected for other reasons stay.
    for (std::size_t kind = 0; kind < kFlagOfKind.size(); ++kind)
        if (overlays.on[kind] && kFlagOfKind[kind] >= 0)
            selection.viewValues[static_cast<std::size_t>(kFlagOfKind[kind])] = 1;
    // The table holds one flag per kind but the unset switch needs two: the rating's comes from
    // the table, the label's is added here.
    if (overlays.on[kOverlayNone])
        selection.viewValues[9] = 1;
}

bool OverlayApplies(int kind, const OverlayFacts& facts)
{
    switch (kind) {
    case kOverlayMetadata: return facts.metadataFlag;
    case kOverlayCategory: return facts.hasCategories;
    case kOverlayAudio: return facts.hasAudio;
    case kOverlayAutoRotate: return facts.autoRotate;
    case kOverlayDeveloped: return facts.developed;
    case kOverlayEdited: return facts.edited;
    case kOverlayGeotagged: return facts.geotagged;
    // Rating, label, tag and the other kinds with claim rules of their own end here.
    default: return false;
    }
}

// Expects a cell with its corner at 0,0: callers add the real corner afterwards, and the bottom
// row is measured from the height alone.
OverlaySlotRects LayoutOverlaySlots(const RECT& cell, bool showRatings, bool showLabel)
{
    const LONG L = cell.left, T = cell.top, R = cell.right, B = cell.bottom;
    const LONG H = B - T, M = (L + R) / 2, Y1 = T + 3, Y2 = T + 19;
    OverlaySlotRects s{};
    s[0] = RECT{L + 1, Y1, L + 17, Y2};
    // Slot 1 is meant for the label and slot 2 for the rating, so the order has to number them
    // that way. A hidden one leaves its slot zeroed.
    if (showRatings && showLabel) {
        s[1] = RECT{M - 22, Y1, M - 6, Y2};
        s[2] = RECT{M - 4, Y1, M + 12, Y2};
    } else if (showLabel) {
        s[1] = RECT{M - 13, Y1, M + 3, Y2};
    } else if (showRatings) {
        s[2] = RECT{M - 13, Y1, M + 3, Y2};
    }
    s[3] = RECT{R - 35, Y1, R - 3, Y2};
    for (int slot = 4; slot <= 11; ++slot) {
        const LONG x = 3 + 18 * (slot - 4);
        // Keeps the row clear of the tag's corner. In a cell 160 wide the limit is 140, so slot 10
        // (111 to 127) fits and slot 11 (129 to 145) stays empty.
        if (x + 16 <= R - L - 20)
            s[static_cast<std::size_t>(slot)] = RECT{x, H - 18, x + 16, H - 2};
    }
    s[12] = RECT{R - 19, H - 18, R - 3, H - 2};
    return s;
}

// Answers -1 when the kind is not in the order, does not apply or falls past the last slot.
int ClaimOverlaySlot(const OverlayOrder& order, const OverlaySwitches& switches, const OverlayFacts& facts, int kind)
{
    int answer = -1;
    WalkOverlayClaims(order, switches, facts, [&](int met, int slot) {
        if (met != kind)
            return false;
        answer = slot;
        return true;
    });
    return answer;
}

// If two kinds share a slot, the one earlier in the order is the answer, as the walk stops at the
// first match.
int OverlayKindAtSlot(const OverlayOrder& order, const OverlaySwitches& switches, const OverlayFacts& facts, int slot)
{
    int answer = kOverlayNone;
    WalkOverlayClaims(order, switches, facts, [&](int met, int claimed) {
        if (claimed != slot)
            return false;
        answer = met;
        return true;
    });
    return answer;
}

int HitTestOverlaySlots(const OverlaySlotRects& slots, const OverlayOrder& order, const OverlaySwitches& switches,
                        const OverlayFacts& facts, POINT boxOrigin, POINT point)
{
    if (!switches.AnyShown() || !switches.ShowsThumbnails())
        return kOverlayNone;
    int candidate = kOverlayNone;
    for (int slot = 0; slot < kOverlaySlotCount && candidate == kOverlayNone; ++slot) {
        const int kind = OverlayKindAtSlot(order, switches, facts, slot);
        if (kind != kOverlayNone && PointIn(Moved(slots[static_cast<std::size_t>(slot)], boxOrigin), point) &&
            switches.Shows(kind))
            candidate = kind;
    }
    if (candidate == kOverlayNone)
        return kOverlayNone;
    const bool unsetShown = switches.ShowsUnset() && facts.isFile && !facts.excluded;
    // Without a value, a rating, label or tag can be hit only if its placeholder may be shown.
    if (!unsetShown) {
        if ((candidate == kOverlayTagged && !facts.tagged) || (candidate == kOverlayRating && !facts.hasRating) ||
            (candidate == kOverlayLabel && !facts.hasLabel))
            return kOverlayNone;
    }
    // Both kinds can hold a slot on an entry that is neither offline nor excluded; a point there
    // meets no picture.
    if ((candidate == kOverlayOffline && !facts.offline) || (candidate == kOverlayExcluded && !facts.excluded))
        return kOverlayNone;
    return candidate;
}

bool TakesOverlayLeftClick(int kind, bool rowSelected)
{
    if (kind < 0 || kind >= kOverlayNone)
        return false;
    // Outside a selected row only bits 3, 8, 10 and 14 take the click: rating, tag, auto-rotate
    // and label. The range check above keeps the shift valid.
    return rowSelected || ((0x4508u >> kind) & 1u) != 0;
}

bool TakesOverlayRightClick(int kind, bool isFolder)
{
    if (kind < 0 || kind >= kOverlayNone)
        return false;
    // On a folder, rating, tag and label (bits 3, 8 and 14) refuse the click; files accept it for
    // every kind in range.
    return !isFolder || ((0x4108u >> kind) & 1u) == 0;
}

bool IsTagBoxHit(const OverlaySlotRects& slots, const OverlayOrder& order, const OverlaySwitches& switches,
                 const OverlayFacts& facts, POINT boxOrigin, POINT point, bool firstClickTaken)
{
    if (!switches.AnyShown())
        return false;
    const int slot = ClaimOverlaySlot(order, switches, facts, kOverlayTagged);
    // The -1 of a tag missing from the order must be caught before it is used as an index.
    if (slot < 0 || !PointIn(Moved(slots[static_cast<std::size_t>(slot)], boxOrigin), point))
        return false;
    return switches.Shows(kOverlayTagged) && facts.isFile && !facts.excluded &&
           (switches.ShowsUnset() || firstClickTaken);
}

std::u16string ComposeInfoTipText(const std::vector<std::u16string>& lines)
{
    std::u16string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string line = lines[i];
        // A line exactly at the limit is also given dots, though nothing is cut from it.
        if (line.size() >= kInfoTipLineLimit)
            line = line.substr(0, kInfoTipLineLimit) + u"...";
        if (text.size() + line.size() >= kInfoTipTextLimit) {
            // A line break can bring the text to the full limit, where the unsigned subtraction
            // would wrap round; room is then 0 and only the dots are added.
            const std::size_t room = text.size() < kInfoTipTextLimit - 1 ? kInfoTipTextLimit - 1 - text.size() : 0;
            text += line.substr(0, room);
            text += u"...";
            return text;
        }
        text += line;
        if (i + 1 < lines.size())
            text += u'\n';
    }
    return text;
}

bool WantsInfoTipPreview(bool showTipThumbs, bool showsThumbnails, std::int32_t thumbWidth, float thumbAspect)
{
    if (!showTipThumbs)
        return false;
    if (!showsThumbnails)
        return true;
    // An aspect above 1 narrows the picture: a width of 300 at 1.25 gives 0.75 * 300 = 225, below
    // 240, so the tip shows a preview; at 1.0 it stays 300 and does not.
    const double width = thumbAspect > 1.0f ? (2.0 - thumbAspect) * thumbWidth : thumbWidth;
    return width < 240.0;
}

#pragma once
// The overlay images of a thumbnail cell: the 13 slots of a cell, which overlay kind claims which
// slot for an entry, the mouse hit rule over the slots and the info-tip text rules. Pure functions over plain records,
// so the controller, the painter and the tests share them.

#include "browser/CFileListController.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CThumbnailOptions;
class FileListViewSettings;

using OverlayOrder = std::array<std::int32_t, kOverlaySlotCount>;
using OverlaySlotRects = std::array<RECT, kOverlaySlotCount>;

/// Image indexes within a set.
inline constexpr int kOverlayImageRating1 = 0;
inline constexpr int kOverlayImageMetadata = 5;
inline constexpr int kOverlayImageCategory = 6;
inline constexpr int kOverlayImageAudio = 7;
inline constexpr int kOverlayImageAudioPlaying = 8;
inline constexpr int kOverlayImageOffline = 9;
inline constexpr int kOverlayImageExcluded = 10;
inline constexpr int kOverlayImageTagged = 11;
inline constexpr int kOverlayImageUntagged = 12;
inline constexpr int kOverlayImageAutoRotate = 13;
inline constexpr int kOverlayImageDeveloped = 14;
inline constexpr int kOverlayImageEdited = 15;
inline constexpr int kOverlayImageGeotagged = 16;
inline constexpr int kOverlayImageLabel1 = 17;
inline constexpr int kOverlayImageUnsetRating = 22;
inline constexpr int kOverlayImageUnsetLabel = 23;
inline constexpr int kOverlayImageOtherLabel = 24;

/// The overlay settings that drawing and hit testing read, taken from the option groups once.
struct OverlaySwitches {
    /// Kinds 0-14, then "ShowUnsetOverlay" at 15.
    std::array<bool, 16> on{};
    /// "OverlayIconMode"; 0 shows only the corner overlays.
    std::uint32_t iconMode = 1;
    std::uint32_t iconPreset = 0;
    /// "FLStyle" of the file list.
    int viewStyle = 0;

    bool Shows(int kind) const { return kind >= 0 && kind < 16 && on[static_cast<std::size_t>(kind)]; }
    bool ShowsUnset() const { return on[kOverlayNone]; }
    /// Any of the switches 0-14.
    bool AnyShown() const;
    /// Metadata, category, audio, auto-rotate, developed, edited, geotagged or tagged.
    bool AnyStatusShown() const;
    /// Thumbnails, tiles or details with thumbnails.
    bool ShowsThumbnails() const { return viewStyle == 0 || viewStyle == 4 || viewStyle == 5; }

    /// Each value read under the group's own lock by the caller; this only copies.
    static OverlaySwitches FromOptions(const CThumbnailOptions& options, int viewStyle);
};

/// Sets the field-selection flags of the catalogue fields the shown overlays read, so that a
/// browse or scan loads them into the listed entries.
void AddOverlayFields(const OverlaySwitches& overlays, FileListViewSettings& selection);

/// What the overlays need to know of one entry, read once per paint or hit test.
struct OverlayFacts {
    bool isFile = true;
    bool isFolder = false;
    bool excluded = false;
    bool offline = false;
    bool hasRating = false;
    int rating = 0;
    bool hasLabel = false;
    std::u16string labelName;
    bool tagged = false;
    bool hasCategories = false;
    /// Audio annotation or embedded audio, and command feature 20 available.
    bool hasAudio = false;
    bool audioPlaying = false;
    bool metadataFlag = false;
    bool autoRotate = false;
    bool developed = false;
    bool edited = false;
    bool geotagged = false;
    bool hasTypeIcon = false;
    /// Up to four ASCII letters, the first in the lowest byte; 0 for none.
    std::uint32_t formatCode = 0;
    bool isRaw = false;
    /// Index in the system small-icon list, -1 for none.
    int iconIndex = -1;
};

/// The entry condition of a kind that claims a slot only when it applies (0, 1, 2, 10-13).
bool OverlayApplies(int kind, const OverlayFacts& facts);

/// Slot rectangles relative to a thumbnail cell whose own rectangle is cell.
OverlaySlotRects LayoutOverlaySlots(const RECT& cell, bool showRatings, bool showLabel);

/// The slot (0-12) that the kind takes for this entry, or -1.
int ClaimOverlaySlot(const OverlayOrder& order, const OverlaySwitches& switches, const OverlayFacts& facts, int kind);
/// The first kind that takes the slot for this entry, or kOverlayNone.
int OverlayKindAtSlot(const OverlayOrder& order, const OverlaySwitches& switches, const OverlayFacts& facts, int slot);

/// The common hit rule: the kind of the slot under point (cell origin boxOrigin) that stands for
/// this entry, or kOverlayNone.
int HitTestOverlaySlots(const OverlaySlotRects& slots, const OverlayOrder& order, const OverlaySwitches& switches,
                        const OverlayFacts& facts, POINT boxOrigin, POINT point);
/// A left click on an unselected row takes only rating, tagged, auto-rotate and label.
bool TakesOverlayLeftClick(int kind, bool rowSelected);
/// A right click on a folder does not take rating, tagged or label.
bool TakesOverlayRightClick(int kind, bool isFolder);
/// The double-click rule of the tag box; firstClickTaken is the overlay answer to the first click.
bool IsTagBoxHit(const OverlaySlotRects& slots, const OverlayOrder& order, const OverlaySwitches& switches,
                 const OverlayFacts& facts, POINT boxOrigin, POINT point, bool firstClickTaken);

/// The info tip's text from its lines: each cut at 120 characters, the whole ending with "..."
/// where it would reach 992 characters.
std::u16string ComposeInfoTipText(const std::vector<std::u16string>& lines);
inline constexpr std::size_t kInfoTipBufferSize = 1000;
inline constexpr std::size_t kInfoTipTextLimit = 992;
inline constexpr std::size_t kInfoTipLineLimit = 120;

/// A preview goes into an item's tip when asked for and the list shows no thumbnails, or shows
/// them below 240 pixels wide.
bool WantsInfoTipPreview(bool showTipThumbs, bool showsThumbnails, std::int32_t thumbWidth, float thumbAspect);

/// The overlay facts of an entry from what its record holds now (no catalogue or file reads);
/// audioEntryId is the frame's playing audio entry. The icon index is left -1.
OverlayFacts ReadOverlayFacts(const DirEntryRefCountPtr& entry, std::int32_t audioEntryId);
/// The index of the entry's file-type icon in the system small-icon list, -1 for none.
int OverlaySmallIconIndex(const DirEntryRefCountPtr& entry);

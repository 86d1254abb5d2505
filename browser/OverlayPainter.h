#pragma once
// The overlay images of the browser's thumbnail cells: the four overlay tables (sets A and B, 16
// and 32 pixels), the file-format badges, and the drawing of one cell's overlays and label band.

#include "browser/OverlaySlots.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"

#include <array>
#include <cstdint>
#include <functional>

class CDC;
class CColorLabelMapper;
class SystemImageList;

inline constexpr int kFormatBadgeCount = 18;
/// Badge resources in table order: APD, BMP, DNG, GIF, ICO, JP2, JPG, PNG, PSD, PSP, RAW, TIFF,
/// AVI, MOV, MP4, MTS, WMV, WEBP.
extern const std::array<unsigned, kFormatBadgeCount> kFormatBadgeIcons;
/// A format code of up to four ASCII letters, the first in the lowest byte.
constexpr std::uint32_t MakeFormatCode(const char* letters)
{
    std::uint32_t code = 0;
    for (int i = 0; i < 4 && letters[i]; ++i)
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(letters[i])) << (8 * i);
    return code;
}

class COverlayBitmaps {
public:
    /// Makes a 32-bit premultiplied image of an icon resource at a size, or null when there is none.
    using Loader = std::function<HBITMAP(unsigned iconId, int width, int height)>;

    COverlayBitmaps() = default;
    ~COverlayBitmaps();
    COverlayBitmaps(const COverlayBitmaps&) = delete;
    COverlayBitmaps& operator=(const COverlayBitmaps&) = delete;

    /// Set A at 16 then 32 pixels, then set B the same way, then the 32 by 16 badges. A missing
    /// resource leaves its image null.
    void Load(const Loader& loader);
    /// Load from the language bundle's icons.
    void LoadFromBundle();
    void Clear();

    /// The image of an icon of set A, from the set the icon mode and preset choose; null for an
    /// icon that is not in set A or an image that did not load.
    HBITMAP Get(unsigned iconId, bool large, std::uint32_t iconMode, std::uint32_t iconPreset) const;
    /// The table image itself: set A or B, small or large, by image index.
    HBITMAP At(bool setA, bool large, int index) const;
    /// The badge of a format; an unknown format of a RAW file takes the RAW badge.
    HBITMAP GetBadge(std::uint32_t formatCode, bool isRaw) const;

private:
    std::array<HBITMAP, kOverlayImageCount> m_small{};
    std::array<HBITMAP, kOverlayImageCount> m_large{};
    std::array<HBITMAP, kOverlayImageCount> m_altSmall{};
    std::array<HBITMAP, kOverlayImageCount> m_altLarge{};
    std::array<HBITMAP, kFormatBadgeCount> m_badges{};
};

/// The band colour of colour label 1-5; any other number takes the sixth colour.
COLORREF GetLabelBandColor(int scheme, int labelNumber);

/// What the overlays of one cell are drawn from.
struct OverlayPaintContext {
    const OverlaySwitches& switches;
    const OverlaySlotRects& slots;
    const OverlayOrder& order;
    const COverlayBitmaps& bitmaps;
    const CColorLabelMapper& labels;
    /// The small-icon list drawn from when a file has no badge; may be null.
    SystemImageList* systemIcons = nullptr;
    int colorScheme = 0;
};

/// Draws the overlays and the label band of one entry's cell (cell in dc coordinates).
void PaintCellOverlays(CDC& dc, const RECT& cell, bool hot, const OverlayFacts& facts,
                       const OverlayPaintContext& context);

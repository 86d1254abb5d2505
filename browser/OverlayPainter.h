#pragma once
// The overlay drawing of the browser's thumbnail cells: the file-format badges and the drawing of
// one cell's overlays and label band.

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

/// The file-format badges, 32 by 16, loaded from the bundle's icons.
class CFormatBadges {
public:
    /// Makes a 32-bit premultiplied image of an icon resource at a size, or null when there is none.
    using Loader = std::function<HBITMAP(unsigned iconId, int width, int height)>;

    CFormatBadges() = default;
    ~CFormatBadges();
    CFormatBadges(const CFormatBadges&) = delete;
    CFormatBadges& operator=(const CFormatBadges&) = delete;

    /// A missing resource leaves its badge null.
    void Load(const Loader& loader);
    /// From the language bundle, once it is loaded; until then nothing is loaded.
    void EnsureLoadedFromBundle();
    void Clear();
    bool IsLoaded() const { return m_loaded; }

    /// The badge of a format; a format without one of its own takes the RAW badge for a RAW file.
    HBITMAP GetBadge(std::uint32_t formatCode, bool isRaw) const;

private:
    std::array<HBITMAP, kFormatBadgeCount> m_badges{};
    bool m_loaded = false;
};

/// The program's one badge set.
CFormatBadges& GetFormatBadges();

/// The band colour of colour label 1-5; any other number takes the sixth colour.
COLORREF GetLabelBandColor(int scheme, int labelNumber);

/// What the overlays of one cell are drawn from.
struct OverlayPaintContext {
    const OverlaySwitches& switches;
    const OverlaySlotRects& slots;
    const OverlayOrder& order;
    /// The small image of an icon of set A, from the set the options choose; null draws nothing.
    std::function<HBITMAP(UINT iconId)> overlayImage;
    const CFormatBadges& badges;
    const CColorLabelMapper& labels;
    /// The small-icon list drawn from when a file has no badge; may be null.
    SystemImageList* systemIcons = nullptr;
    int colorScheme = 0;
};

/// Draws the overlays and the label band of one entry's cell (cell in dc coordinates).
void PaintCellOverlays(CDC& dc, const RECT& cell, bool hot, const OverlayFacts& facts,
                       const OverlayPaintContext& context);

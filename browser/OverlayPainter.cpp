/*
 * Draws the overlays of one thumbnail cell and keeps the file-format badge bitmaps used for it.
 * PaintCellOverlays works out from the switches, the entry's facts and the hover state which
 * pictures are due, and hands each to a short-lived OverlayCellPainter, which asks
 * ClaimOverlaySlot where the kind belongs and draws there. A kind without a usable slot is
 * silently dropped, so placement stays with the slot code. The badges live in one process-wide
 * CFormatBadges set that has to be loaded before painting; until then Badge falls back to the
 * system icon list.
 */
#include "browser/OverlayPainter.h"

#include "core/ui/BitmapFunctions.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/CAlphaBitmap.h"
#include "ui/ColorSchemes.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QIcon>
#include <QPainter>

#include <optional>

// Runs in step with kBadgeFormats: one index picks the resource here, the code there and the
// bitmap in m_badges, so an entry has to be added or moved in both tables.
const std::array<unsigned, kFormatBadgeCount> kFormatBadgeIcons{22744, 22745, 22746, 22747, 22748, 22749,
                                                                22750, 22751, 22752, 22753, 22754, 22755,
                                                                22817, 22818, 22819, 22820, 22821, 22822};

namespace {

// Index of the RAW badge; kBadgeFormats holds 0 at this place because RAW is chosen by a flag, not
// by a code.
constexpr int kBadgeRaw = 10;
// Codes are compared as packed numbers: JPG becomes 0x0047504A, with J (0x4A) in the lowest byte.
constexpr std::array<std::uint32_t, kFormatBadgeCount> kBadgeFormats{MakeFormatCode("APD"),
                                                                     MakeFormatCode("BMP"),
                                                                     MakeFormatCode("DNG"),
                                                                     MakeFormatCode("GIF"),
                                                                     MakeFormatCode("ICO"),
                                                                     MakeFormatCode("JP2"),
                                                                     MakeFormatCode("JPG"),
                                                                     MakeFormatCode("PNG"),
                                                                     MakeFormatCode("PSD"),
                                                                     MakeFormatCode("PSP"),
                                                                     0,
                                                                     MakeFormatCode("TIFF"),
                                                                     MakeFormatCode("AVI"),
                                                                     MakeFormatCode("MOV"),
                                                                     MakeFormatCode("MP4"),
                                                                     MakeFormatCode("MTS"),
                                                                     MakeFormatCode("WMV"),
                                                                     MakeFormatCode("WEBP")};

// Colour labels 1-5 and the sixth colour for a label that is none of them; the same in every scheme,
// which only changes what lies around the band.
constexpr std::array<COLORREF, 6> kLabelBandColors{RGB(0xE0, 0x30, 0x30), RGB(0xF0, 0xC8, 0x20), RGB(0x38, 0xB0, 0x48),
                                                   RGB(0x30, 0x70, 0xE0), RGB(0x98, 0x48, 0xC8), RGB(0x80, 0x80, 0x80)};

constexpr BYTE kOpaque = 255;
constexpr BYTE kPlaceholderAlpha = 150;
constexpr BYTE kLightSchemeBadgeAlpha = 200;
constexpr int kImageSize = 16;
// Equals the width of slot 3 in LayoutOverlaySlots, which runs from 35 to 3 pixels left of the
// cell's right edge; change the two together.
constexpr int kBadgeWidth = 32;

// Nulls each handle after freeing it, so a second pass over the same table frees nothing twice.
void DeleteAll(auto& table)
{
    for (HBITMAP& bitmap : table) {
        if (bitmap)
            DeleteObject(bitmap);
        bitmap = nullptr;
    }
}

// Keeps references to the caller's cell, facts and context, so it must not outlive the call that
// made it.
class OverlayCellPainter {
public:
    OverlayCellPainter(CDC& dc, const RECT& cell, const OverlayFacts& facts, const OverlayPaintContext& context)
        : m_dc(dc), m_cell(cell), m_facts(facts), m_ctx(context)
    {
    }

    // The kind's slot moved onto the cell; false when it claims none or the slot is empty.
    bool SlotOf(int kind, RECT& rect) const
    {
        const int slot = ClaimOverlaySlot(m_ctx.order, m_ctx.switches, m_facts, kind);
        if (slot < 0)
            return false;
        const RECT& r = m_ctx.slots[static_cast<std::size_t>(slot)];
        // LayoutOverlaySlots leaves a slot zeroed when the cell is too narrow for it or its kind
        // is not shown.
        if (r.right <= r.left || r.bottom <= r.top)
            return false;
        // Slots are relative to the cell: slot 0, from 1,3 to 17,19, lands at 201,103 to 217,119
        // for a cell whose corner is at 200,100.
        rect = RECT{r.left + m_cell.left, r.top + m_cell.top, r.right + m_cell.left, r.bottom + m_cell.top};
        return true;
    }

    // The index goes into set A unchecked, so a caller must resolve any -1 first. The bitmap is
    // not freed here; whoever supplies it keeps it.
    void Image(int kind, int imageIndex, BYTE alpha)
    {
        RECT rect;
        if (!SlotOf(kind, rect))
            return;
        const auto& ids = CFileListController::OverlaySetA();
        HBITMAP bitmap = m_ctx.overlayImage ? m_ctx.overlayImage(ids[static_cast<std::size_t>(imageIndex)]) : nullptr;
        if (bitmap)
            m_loader.Draw(&m_dc, 0, 0, kImageSize, kImageSize, rect.left, rect.top, bitmap, CAlphaBitmap::Normal, TRUE,
                          alpha);
    }

    void Badge()
    {
        RECT rect;
        if (!SlotOf(kOverlayIcon, rect))
            return;
        // Null covers an unknown format, a badge whose resource was missing and a set not loaded
        // yet; all three go on to the system icon.
        if (HBITMAP badge = m_ctx.badges.GetBadge(m_facts.formatCode, m_facts.isRaw)) {
            const BYTE alpha = m_ctx.colorScheme == 0 || m_ctx.colorScheme == 1 ? kLightSchemeBadgeAlpha : kOpaque;
            m_loader.Draw(&m_dc, 0, 0, kBadgeWidth, kImageSize, rect.left, rect.top, badge, CAlphaBitmap::Normal, TRUE,
                          alpha);
            return;
        }
        // An index of -1 means the entry has no icon; the upper bound guards against an index
        // beyond this list.
        if (!m_ctx.systemIcons || m_facts.iconIndex < 0 || m_facts.iconIndex >= m_ctx.systemIcons->Count())
            return;
        // The icon is half as wide as a badge, so it goes into the right half of the 32-pixel slot
        // and keeps the badge's right edge.
        PaintOnContext([&](QPainter& painter) {
            m_ctx.systemIcons->Icon(m_facts.iconIndex)
                .paint(&painter, rect.left + kImageSize, rect.top, kImageSize, kImageSize);
        });
    }

    void LabelBand(int labelNumber)
    {
        // Status images fill the cell's bottom 18 pixels, so the band moves up when any can
        // appear. With the cell's bottom at 200 it covers rows 177 to 179 then, and 193 to 195
        // otherwise.
        const LONG bottom = m_cell.bottom - (m_ctx.switches.AnyStatusShown() ? 16 : 0);
        const int inset = m_ctx.switches.viewStyle == 4 ? 0 : 4;
        const COLORREF color = GetLabelBandColor(m_ctx.colorScheme, labelNumber);
        const QRect band(m_cell.left + inset, bottom - 7, (m_cell.right - m_cell.left) - 2 * inset, 3);
        // With an inset of 4 on both sides, a cell 8 pixels wide or less has no room for a band.
        if (band.width() <= 0)
            return;
        PaintOnContext([&](QPainter& painter) {
            painter.fillRect(band, QColor(GetRValue(color), GetGValue(color), GetBValue(color), 255));
        });
    }

private:
    // Paints with the context's painter, else with one over its image; nothing when it has neither.
    template <class Fn> void PaintOnContext(Fn&& paint)
    {
        // Qt allows one active painter per image, so a painter the context already has must be
        // used before opening another. The local one ends when this method returns.
        QPainter* painter = m_dc.GetPainter();
        std::optional<QPainter> own;
        if (!painter && m_dc.GetImage())
            painter = &own.emplace(m_dc.GetImage());
        if (painter)
            paint(*painter);
    }

    CDC& m_dc;
    const RECT& m_cell;
    const OverlayFacts& m_facts;
    const OverlayPaintContext& m_ctx;
    CAlphaBitmap m_loader;
};

} // namespace

CFormatBadges::~CFormatBadges()
{
    Clear();
}

// Also resets the loaded mark, so the next EnsureLoadedFromBundle fills the set again.
void CFormatBadges::Clear()
{
    DeleteAll(m_badges);
    m_loaded = false;
}

void CFormatBadges::Load(const Loader& loader)
{
    // Frees the earlier bitmaps first, as the set owns what the loader returns; an empty loader
    // therefore leaves the set empty and unloaded.
    Clear();
    if (!loader)
        return;
    for (std::size_t i = 0; i < kFormatBadgeIcons.size(); ++i)
        m_badges[i] = loader(kFormatBadgeIcons[i], kBadgeWidth, kImageSize);
    // Set even if some resources were missing, so these are not looked up again on later calls.
    m_loaded = true;
}

void CFormatBadges::EnsureLoadedFromBundle()
{
    // Without a bundle the set stays unloaded, so a later call can still succeed.
    if (m_loaded || !orquil::lang::GetResourceHandle())
        return;
    Load([](unsigned id, int width, int height) {
        CAlphaBitmap loader;
        return loader.LoadIconResource(orquil::lang::GetResourceHandle(), id, width, height, TRUE);
    });
}

HBITMAP CFormatBadges::GetBadge(std::uint32_t formatCode, bool isRaw) const
{
    // Keeps an unknown code from matching the 0 at the RAW index. A RAW file whose code is unknown
    // thus gets no badge.
    if (formatCode == 0)
        return nullptr;
    for (std::size_t i = 0; i < kBadgeFormats.size(); ++i)
        if (kBadgeFormats[i] == formatCode)
            return m_badges[i];
    return isRaw ? m_badges[kBadgeRaw] : nullptr;
}

CFormatBadges& GetFormatBadges()
{
    // Kept to the end of the process: its images must outlive every list that draws them.
    static CFormatBadges* badges = new CFormatBadges;
    return *badges;
}

COLORREF GetLabelBandColor(int scheme, int labelNumber)
{
    (void)scheme;
    // Numbers 0 and -1 both end at the sixth colour.
    return labelNumber >= 1 && labelNumber <= 5 ? kLabelBandColors[static_cast<std::size_t>(labelNumber - 1)]
                                                : kLabelBandColors[5];
}

void PaintCellOverlays(CDC& dc, const RECT& cell, bool hot, const OverlayFacts& facts,
                       const OverlayPaintContext& context)
{
    const OverlaySwitches& on = context.switches;
    if (!on.AnyShown())
        return;
    OverlayCellPainter paint(dc, cell, facts, context);

    // Offline can share the slot of the kind before it in the order, so if that is the excluded
    // kind, the excluded image is drawn last and lies on top.
    if (on.Shows(kOverlayOffline) && facts.offline)
        paint.Image(kOverlayOffline, kOverlayImageOffline, kOpaque);
    if (on.Shows(kOverlayExcluded) && facts.excluded)
        paint.Image(kOverlayExcluded, kOverlayImageExcluded, kOpaque);

    // Faint pictures for values not set appear only under the mouse, and only on files that are
    // not excluded.
    const bool placeholders = hot && facts.isFile && !facts.excluded && on.ShowsUnset();
    if (on.Shows(kOverlayRating)) {
        if (facts.hasRating) {
            // Any nonzero rating counts as set, so one outside 1 to 5 has to be stopped before it
            // picks a wrong image; a rating of 3 takes the image two after kOverlayImageRating1.
            if (facts.rating >= 1 && facts.rating <= 5)
                paint.Image(kOverlayRating, kOverlayImageRating1 + facts.rating - 1, kOpaque);
        } else if (placeholders) {
            paint.Image(kOverlayRating, kOverlayImageUnsetRating, kPlaceholderAlpha);
        }
    }

    if (on.Shows(kOverlayLabel)) {
        // 1 to 5 are the known colours and -1 a label that is none of them; 0 here stands for no
        // label.
        const int number = facts.hasLabel ? context.labels.GetLabelIndex(facts.labelName) : 0;
        if (hot) {
            if (facts.hasLabel) {
                if (number >= 1 && number <= 5)
                    paint.Image(kOverlayLabel, kOverlayImageLabel1 + number - 1, kOpaque);
                else if (number == -1)
                    paint.Image(kOverlayLabel, kOverlayImageOtherLabel, kOpaque);
            } else if (placeholders) {
                paint.Image(kOverlayLabel, kOverlayImageUnsetLabel, kPlaceholderAlpha);
            }
        }
        // The band is drawn with or without the mouse over the cell, while the label's image above
        // needs it.
        if (facts.hasLabel)
            paint.LabelBand(number);
    }

    if (facts.isFile && on.Shows(kOverlayTagged) && !facts.excluded) {
        if (facts.tagged)
            paint.Image(kOverlayTagged, kOverlayImageTagged, kOpaque);
        else if (hot && on.ShowsUnset())
            paint.Image(kOverlayTagged, kOverlayImageUntagged, kPlaceholderAlpha);
    }

    if (on.Shows(kOverlayIcon) && facts.hasTypeIcon)
        paint.Badge();

    // Mode 0 drops only the status images below; rating, label, tag and badge are already drawn.
    if (on.iconMode == 0)
        return;
    // Audio has no fixed image; its -1 is replaced in the loop before Image can use it as an
    // index.
    const std::array<std::pair<int, int>, 7> statusKinds{{{kOverlayCategory, kOverlayImageCategory},
                                                          {kOverlayGeotagged, kOverlayImageGeotagged},
                                                          {kOverlayAudio, -1},
                                                          {kOverlayMetadata, kOverlayImageMetadata},
                                                          {kOverlayDeveloped, kOverlayImageDeveloped},
                                                          {kOverlayEdited, kOverlayImageEdited},
                                                          {kOverlayAutoRotate, kOverlayImageAutoRotate}}};
    for (const auto& [kind, image] : statusKinds) {
        // The same OverlayApplies test lets a kind claim its slot, so the two have to stay alike
        // or an image would be due with no place to go.
        if (!on.Shows(kind) || !OverlayApplies(kind, facts))
            continue;
        const int index =
            kind == kOverlayAudio ? (facts.audioPlaying ? kOverlayImageAudioPlaying : kOverlayImageAudio) : image;
        paint.Image(kind, index, kOpaque);
    }
}

// The folder tree's painting: scheme colours, the multi-selection band, hot text, the excluded
// badge and the control's own expand glyphs.

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/FolderTreeEntries.h"
#include "platform/gdi/CDC.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/DrawingHelpers.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include <atomic>

namespace {

// Indexes handed to GetSchemeColor. They must agree with the colour scheme's own numbering, so
// they can't be renumbered here alone.
enum SchemeEntry {
    kTreeBackground = 22,
    kTreeLines = 23,
    kTreeText = 24,
    kHotText = 26,
    kHotSelectedText = 27,
    kFocusBackground = 28,
    kFocusGradient = 29,
    kNoFocusBackground = 30,
    kNoFocusGradient = 31,
};

// Zero means not measured yet.
std::atomic<int> g_dpi{0};

// Measures the primary screen once and keeps the value for later calls, falling back to 96 when
// there is no screen. A later change of screen is not picked up, because a nonzero value is
// returned as it is.
int LogicalDpi()
{
    int dpi = g_dpi.load();
    if (dpi == 0) {
        const QScreen* screen = QApplication::primaryScreen();
        dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
        g_dpi.store(dpi);
    }
    return dpi;
}

} // namespace

// Passing 0 clears the cached value, so the next LogicalDpi call measures again. Glyphs already
// loaded stay until BuildExpandGlyphs runs.
void CBaseFolderTreeCtrl::SetLogicalDpiForTest(int dpi) { g_dpi.store(dpi); }

void CBaseFolderTreeCtrl::BuildExpandGlyphs()
{
    // The large glyphs start at 144, which is 150 percent of the usual 96.
    m_glyphResource = ExpandGlyphResource(GetColorScheme() == SchemeDark, LogicalDpi() >= 144);
    m_expandGlyphs = LoadExpandGlyphs(m_glyphResource);
    // With no glyph image the button setting is left alone, and OnCustomDraw skips its own glyphs
    // because the image is null.
    if (m_expandGlyphs.isNull())
        return;
    SetOwnButtons(m_drawExpandGlyphs != FALSE);
}

void CBaseFolderTreeCtrl::ApplySchemeColours()
{
    BuildExpandGlyphs();
    // Kept in a member because OnCustomDraw needs it for each row that is not highlighted.
    m_treeBackground = GetSchemeColor(kTreeBackground);
    SetLineColor(GetSchemeColor(kTreeLines));
    SetBkColor(m_treeBackground);
    SetTextColor(GetSchemeColor(kTreeText));
    GetViewport()->update();
}

// Runs in three stages. The control's prepaint asks for a call per item, the item's prepaint sets
// colours and paints the selection band, and the item's postpaint draws the badge and expand glyph
// over the finished row. Each stage is reached only because the one before asked for it by its
// return value.
LRESULT CBaseFolderTreeCtrl::OnCustomDraw(NMTVCUSTOMDRAW* draw)
{
    NMCUSTOMDRAW& cd = draw->nmcd;
    if (cd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    auto* item = reinterpret_cast<HTREEITEM>(cd.dwItemSpec);
    const bool scheme = (m_styleFlags & 0x10) != 0;
    if (cd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // A row with no area gets default handling, so no postpaint call is requested for it.
        if (cd.rc.right <= cd.rc.left || cd.rc.bottom <= cd.rc.top)
            return CDRF_DODEFAULT;
        const bool inSelection = IsItemSelected(item);
        const bool dropped = item == GetDropHilightItem();
        const bool highlighted = inSelection || (cd.uItemState & CDIS_SELECTED) || dropped;
        if (highlighted) {
            // Without scheme colours both ends of the band are the row's own background, which
            // makes the gradient a flat fill.
            COLORREF background = draw->clrTextBk;
            COLORREF gradient = draw->clrTextBk;
            if (scheme) {
                // A drop target is painted in the focused colours even while the keyboard focus is
                // elsewhere.
                const bool focused = GetView()->hasFocus() || dropped;
                background = GetSchemeColor(focused ? kFocusBackground : kNoFocusBackground);
                gradient = GetSchemeColor(focused ? kFocusGradient : kNoFocusGradient);
                draw->clrText = GetSchemeColor(kTreeText);
                draw->clrTextBk = background;
                SetImageBkColor(background);
            }
            if (m_selector && inSelection && cd.hdc) {
                const int s = GetScrollPos(0);
                const int left = cd.rc.left;
                // The band starts at minus the scroll position. With a row left of 0 and a scroll
                // of 10 it runs from -10 to 22, and the flat fill below takes over at 22.
                const RECT band{-s, cd.rc.top, left - s + 32, cd.rc.bottom};
                DrawGradientRect(cd.hdc, band, gradient, background, TRUE, FALSE);
                const RECT rest{band.right, cd.rc.top, cd.rc.right, cd.rc.bottom};
                if (rest.right > rest.left)
                    FillRectOpaque(cd.hdc, rest, background);
            }
        } else {
            if (scheme)
                SetImageBkColor(m_treeBackground);
        }
        // Comes after the highlight colours so that the hot text colour replaces the one set
        // there.
        if (scheme && (cd.uItemState & CDIS_HOT))
            draw->clrText = GetSchemeColor(inSelection || (cd.uItemState & CDIS_SELECTED) ? kHotSelectedText : kHotText);
        return CDRF_NOTIFYPOSTPAINT;
    }
    if (cd.dwDrawStage == CDDS_ITEMPOSTPAINT) {
        SetImageBkColor(CLR_DEFAULT);
        QPainter* painter = cd.hdc ? cd.hdc->GetPainter() : nullptr;
        RECT text{};
        // TRUE asks for the label's rectangle rather than the whole row; the badge and the glyph
        // are both placed relative to the label's left edge.
        if (!painter || !GetItemRect(item, &text, TRUE))
            return 0;
        if (m_showExcludedOverlay && m_selector && !m_excludedBadge.isNull()) {
            DirEntryRefCountPtr entry = GetItemEntry(item);
            if (!entry.IsNull() && orquil::trees::IsExcludedEntry(entry, true, false))
                painter->drawImage(QPoint(text.left - 19, text.bottom - m_badgeHeight), m_excludedBadge);
        }
        if (m_drawExpandGlyphs && !m_expandGlyphs.isNull() && ItemHasChildren(item)) {
            const int w = 16;
            // With a label at 60 and an indent of 19 this gives 60 - 8 - 19 - 10 = 23.
            const int x = text.left - (w + 1) / 2 - static_cast<int>(GetIndent()) - 10;
            const int m = (text.top + text.bottom) / 2;
            // The top always lands on an odd pixel: a middle of 30 gives 23, and a middle of 31
            // gives 25.
            const int y = (m % 2 == 0) ? m - 7 : m - 6;
            const int glyph = GetItemState(item, TVIS_EXPANDED) ? 1 : 0;
            // The image is a strip of 16-pixel cells, closed at x 0 and expanded at x 16.
            painter->drawImage(QPoint(x, y), m_expandGlyphs, QRect(16 * glyph, 0, 16, 16));
        }
        return 0;
    }
    return 0;
}

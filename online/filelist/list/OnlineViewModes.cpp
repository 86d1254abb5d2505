/*
 * Paints the rows of the online file list in two looks, thumbnail cells and a table of columns,
 * and tells which part of a row lies under a point. The thumbnail side derives one cell geometry
 * from the options and keeps frames, laid-out labels and opacity results between paints, so
 * Relayout has to run after an option that shapes them changes. DrawCell then either copies pixel
 * rows straight into the target image, where nothing needs blending or scaling, or draws through
 * the painter. The table side keeps its columns from construction, lets Initialize hand them to
 * the header view, and from then on takes widths and display order from that header. Shared
 * options are read in short guarded blocks.
 */
#include "online/filelist/list/OnlineViewModes.h"

#include "browser/CThumbnail.h"
#include "online/filelist/list/COnlineFileListCtrl.h"
#include "online/model/OnlineThumbnail.h"
#include "options/COptions.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/ColorSchemes.h"
#include "ui/controls/ControlPainting.h"

#include <QFontMetrics>
#include <QIcon>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QStandardItemModel>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The browser's developed and edited overlay icons.
constexpr UINT kDevelopedIcon = 22021;
constexpr UINT kEditedIcon = 22022;
// The overlays of busy items, synced folders and shared folders (icons of the bundle).
constexpr WORD kBusyBelowIcon = 21811;
constexpr WORD kBusyItselfIcon = 21812;
constexpr WORD kSyncedFolderIcon = 22273;
constexpr WORD kPrivateFolderIcon = 22007;
constexpr WORD kSharedFolderIcon = 22008;
// A file the service has no picture of yet (32 by 32).
constexpr WORD kNoPictureIcon = 21929;

QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// RECT's right and bottom are exclusive while QRect stores a size, so right() of the result is one
// less than r.right: a RECT from 0 to 10 gives right() 9.
QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

COLORREF Scheme(int entry)
{
    return GetSchemeColor(entry);
}

// Each channel is averaged as an int and rounded down, so 255 and 254 give 254 and nothing
// overflows a byte.
COLORREF Average(COLORREF a, COLORREF b)
{
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

/// The row background under the image-highlighting rule: mode 1 stripes every other row.
COLORREF GetRowHighlightColor(DWORD mode, int row, int colorLabel)
{
    (void)colorLabel;
    const COLORREF base = Scheme(254);
    // Rows count from 0, so the second, fourth and so on are darkened to 95 percent of the base: a
    // channel of 255 becomes 24225 / 100 = 242.
    if (mode == 1 && row % 2 == 1)
        return RGB(GetRValue(base) * 95 / 100, GetGValue(base) * 95 / 100, GetBValue(base) * 95 / 100);
    return base;
}

/// Column titles for the default fields when no field table names them.
std::u16string DefaultColumnTitle(int tag)
{
    // Only these four tags have a title of their own; another tag gets the common string followed
    // by its number, so tag 8 ends in " #8" and the -1 of an unreadable column in " #-1".
    switch (tag) {
    case 4: return orquil::lang::LoadString(22330);
    case 9: return orquil::lang::LoadString(22331);
    case 10: return orquil::lang::LoadString(22332);
    case 47: return orquil::lang::LoadString(22333);
    default: return orquil::lang::LoadString(22334) + u" " + std::u16string(1, u'#') +
                    [tag] {
                        // The digits and the minus sign are ASCII, so widening them one char at a
                        // time gives valid UTF-16.
                        const std::string digits = std::to_string(tag);
                        return std::u16string(digits.begin(), digits.end());
                    }();
    }
}

/// The frame a cell state draws: selected, list focused, focused row.
int FrameKey(unsigned state)
{
    // The three answers become bits 0 to 2, giving keys 0 to 7: a selected row in a focused list
    // is 3, and 7 if it is the focused row too. A drop target looks just like a selected row. The
    // kept frames and the label bands are indexed by this key, so a further bit needs larger
    // arrays in both.
    const bool selected = (state & (kRowSelected | kRowDropTarget)) != 0;
    const bool focused = (state & kRowListFocused) != 0;
    return (selected ? 1 : 0) | (focused ? 2 : 0) | ((state & kRowFocused) ? 4 : 0);
}

/// Whether an image of the painter's device drawn at a whole pixel gives the very pixels that
/// drawing on the painter would: an unscaled, opaque painter over an image of a common format.
bool CopiesLikeDrawing(QPainter& painter)
{
    // The transform may only be a shift by whole pixels, since a fraction would make the painter
    // interpolate. Opacity and composition mode are tested because either would mix the source
    // with what is already there.
    QPaintDevice* device = painter.device();
    const QTransform& placed = painter.deviceTransform();
    if (!device || device->devType() != QInternal::Image || placed.type() > QTransform::TxTranslate ||
        placed.dx() != std::floor(placed.dx()) || placed.dy() != std::floor(placed.dy()) || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // The cast holds because the test above has already returned for devices that are not images.
    // Both accepted formats have 32 bits per pixel, which the row copies count on.
    const QImage::Format format = static_cast<QImage*>(device)->format();
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

/// Up to 32 bytes as two copies of a fixed size that may overlap, written in line.
inline void CopyFewBytes(uchar* out, const uchar* in, std::size_t bytes)
{
    // Two fixed-size copies, one from each end, cover every length in the range: 20 bytes are
    // written as 0 to 15 and then 4 to 19. Above 32 bytes a gap would stay in the middle, so
    // callers must keep to that limit.
    if (bytes >= 16) {
        std::memcpy(out, in, 16);
        std::memcpy(out + bytes - 16, in + bytes - 16, 16);
    } else if (bytes >= 8) {
        std::memcpy(out, in, 8);
        std::memcpy(out + bytes - 8, in + bytes - 8, 8);
    } else if (bytes >= 4) {
        std::memcpy(out, in, 4);
        std::memcpy(out + bytes - 4, in + bytes - 4, 4);
    } else {
        // Zero to three bytes are left here; zero copies nothing.
        for (std::size_t i = 0; i < bytes; ++i)
            out[i] = in[i];
    }
}

#if defined(__x86_64__)
// Being always inlined with this target, it can only be called from a function compiled for AVX2
// as well.
__attribute__((target("avx2"), always_inline)) inline void CopyBytesAvx2(uchar* out, const uchar* in, std::size_t bytes)
{
    // Past this return there are at least 33 bytes, which is what lets the last step reach back 32
    // bytes from the end without leaving the buffers.
    if (bytes <= 32) {
        CopyFewBytes(out, in, bytes);
        return;
    }
    std::size_t i = 0;
    // The steps shrink from 128 to 32 bytes and end with an overlapping 32. For 200 bytes one
    // large block covers 0 to 127, two small ones reach 191, and the final copy rewrites 168 to
    // 199.
    for (; i + 128 <= bytes; i += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 64));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 96), d);
    }
    for (; i + 32 <= bytes; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    // The last 32 bytes once more, over what is already there: source and target never overlap.
    if (i < bytes)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + bytes - 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + bytes - 32)));
}

// Must only be reached after the processor has been asked for AVX2, as CopyCellRows does;
// elsewhere its instructions would fault.
__attribute__((target("avx2"))) void CopyCellRowsAvx2(const ofl::CellRows& rows)
{
    uchar* out = rows.out;
    const uchar* back = rows.back;
    const uchar* in = rows.in;
    // The frame is a few kept rows, read again for every cell; the piece is a picture read once,
    // from memory: its rows a few ahead are asked for while this one is copied.
    constexpr int kAhead = 4;
    // The pointers advance in the loop header, so the rows that leave early through continue still
    // move on to the next line.
    for (int row = 0; row < rows.rows; ++row, out += rows.outStride, back += rows.backStride, in += rows.inStride) {
        // With nothing shown, this first piece is the whole row: copyRows passes the full width as
        // left, a null input and zero strides for it.
        CopyBytesAvx2(out, back, rows.left);
        if (rows.shown == 0)
            continue;
        // The test keeps the address asked for within the piece, as the last four rows have no row
        // that far ahead.
        if (row + kAhead < rows.rows) {
            const uchar* ahead = in + kAhead * rows.inStride;
            for (std::size_t at = 0; at < rows.shown; at += 64)
                __builtin_prefetch(ahead + at);
        }
        CopyBytesAvx2(out + rows.left, in, rows.shown);
        // The frame is read at the same offset as the output, past the pixels the piece covers, so
        // the right part lines up with the left.
        CopyBytesAvx2(out + rows.left + rows.shown, back + rows.left + rows.shown, rows.right);
    }
}
#endif

} // namespace

namespace ofl {

// Builds each output row from up to three parts: left bytes of the frame, shown bytes of the
// piece, then right bytes of the frame again. When shown is zero, right is ignored and left has to
// hold the full width. Passing false for vectors forces the plain loop, which writes the same
// bytes. Source and target must not overlap.
void CopyCellRows(const CellRows& rows, bool vectors)
{
    // A cell is a hundred-odd rows of a few hundred bytes, the pieces beside a picture only a few
    // pixels: the library's copy costs as much in set-up per call as in moving them.
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    // The processor is asked once, at the first call, and the answer is kept for all later ones.
    if (wide && vectors) {
        CopyCellRowsAvx2(rows);
        return;
    }
#endif
    uchar* out = rows.out;
    const uchar* back = rows.back;
    const uchar* in = rows.in;
    for (int row = 0; row < rows.rows; ++row, out += rows.outStride, back += rows.backStride, in += rows.inStride) {
        std::memcpy(out, back, rows.left);
        if (rows.shown == 0)
            continue;
        std::memcpy(out + rows.left, in, rows.shown);
        std::memcpy(out + rows.left + rows.shown, back + rows.left + rows.shown, rows.right);
    }
}

ViewMode::ViewMode(COptions& options, COnlineFileListCtrl& list)
    : m_options(options), m_thumbnailOptions(options.GetOnlineThumbnailOptions()),
      m_displayOptions(options.GetDisplayOptions()), m_listOptions(options.GetOnlineFileListOptions()),
      m_onlineOptions(options.GetOnlineOptions()), m_list(list)
{
}

// Files are answered without taking the lock. The guard has to live until IsInSyncList returns,
// since the list passed to it belongs to the locked options; options that cannot be reached count
// as not synced.
bool ViewMode::IsSyncedFolder(IOnlineFileListItem& item)
{
    if (!item.IsFolder())
        return false;
    auto guard = m_onlineOptions.GetGuard();
    COnlineOptions* online = guard.Lock();
    return online && item.IsInSyncList(&online->GetSyncList());
}

// The longer side always equals the given width. An aspect of 750 turns 100 into 100 by 75; above
// 1000 the picture is upright and its width shrinks by the excess, so 1333 gives 66 by 100. From
// 2000 on the width is zero or negative, which ComputeThumbnailCell raises to 1.
SIZE ShapeThumbnailSize(int width, int aspectThousandths)
{
    const double aspect = aspectThousandths / 1000.0;
    if (aspect > 1.0)
        return SIZE{static_cast<LONG>((2.0 - aspect) * width), width};
    return SIZE{width, static_cast<LONG>(width * aspect)};
}

// Works out all rectangles relative to the cell's own top left corner. A 100 by 75 thumbnail
// without icon rows or shadow, a label height of 16 and a maximum of 320 give a border of 5, a box
// of 110 by 85, a label band of 24 below it, hence a cell of 110 by 109, and a picture from 5,5 to
// 105,80.
ThumbnailCellGeometry ComputeThumbnailCell(SIZE thumbnail, int labelHeight, int maxDisplaySize, bool iconRow,
                                           bool secondIconRow, bool dropShadow)
{
    ThumbnailCellGeometry g;
    const int w = std::max<int>(1, thumbnail.cx);
    const int h = std::max<int>(1, thumbnail.cy);
    // The border grows by a pixel for each full 100 pixels of the shorter side: 5 for 75, 7 for
    // 250.
    const int e = std::min(w, h) / 100 + 5;
    const int shadow = dropShadow ? 4 : 0;
    const int boxWidth = 2 * e + w + shadow;
    const int boxHeight = 2 * e + h + (iconRow ? 16 : 0) + (secondIconRow ? 16 : 0) + shadow;
    // Displays of 75 pixels or less would divide by zero or flip the corners.
    const int maxSize = std::max(maxDisplaySize, 76);
    // Corners get flatter as the box widens and end up square: with a maximum of 320 the factor is
    // about 0.255 at a width of 110 and reaches 0 at 735, where the lower bound stops it.
    g.CornerFactor = std::max(0.0, 0.3 - 0.1 * boxWidth / (maxSize - 75));
    g.Box = RECT{0, 0, boxWidth, boxHeight};
    // The same product halved is the horizontal corner radius in CellFrame, so the label keeps
    // between the rounded corners at the bottom of the cell.
    const int inset = static_cast<int>(boxWidth * g.CornerFactor) / 2;
    const int labelBand = static_cast<int>(1.5 * labelHeight);
    g.Label = RECT{inset, boxHeight, boxWidth - inset, boxHeight + labelBand};
    g.Cell = SIZE{boxWidth, boxHeight + labelBand};
    // Only the first icon row pushes the picture down. The second adds its 16 pixels to the box
    // height alone and so lies under the picture.
    const int top = e + (iconRow ? 16 : 0);
    g.Picture = RECT{e, top, e + w, top + h};
    return g;
}

// Thumbnail mode ---------------------------------------------------------------------------------

ThumbnailViewMode::ThumbnailViewMode(COptions& options, COnlineFileListCtrl& list, const QFont& listFont)
    : ViewMode(options, list), m_labelFont(listFont), m_labelMetrics(listFont)
{
    // Qt reports a pixel size of -1 for a font set in points, so each way of sizing is enlarged in
    // its own unit; 0.75 points is one pixel at 96 dots per inch.
    if (m_labelFont.pixelSize() > 0)
        m_labelFont.setPixelSize(m_labelFont.pixelSize() + 1);
    else if (m_labelFont.pointSizeF() > 0)
        m_labelFont.setPointSizeF(m_labelFont.pointSizeF() + 0.75);
    // The metrics were built from the list's font in the initializer and have to be taken again
    // from the enlarged one, or labels would be measured too narrow and shortened too late.
    m_labelMetrics = QFontMetrics(m_labelFont);
    m_labelHeight = m_labelMetrics.height();
    // Comes last because it leads to Relayout, which needs the label height to size the cell.
    ApplyOptions();
}

int ThumbnailViewMode::Margin() const
{
    return m_list.GetItemMargin();
}

// Reads the options, throws away what was painted or measured for the old cell, computes the new
// geometry and gives the list its new margin and item size. If the options cannot be locked, the
// local defaults set here apply: spacing 1, a width of 100 and an aspect of 750 thousandths.
void ThumbnailViewMode::Relayout()
{
    auto thumbnails = m_options.GetThumbnailOptions();
    int spacing = 1;
    int aspect = 750;
    {
        auto guard = thumbnails.GetGuard();
        if (const CThumbnailOptions* t = guard.Lock()) {
            spacing = static_cast<int>(t->ThumbSpacingY);
            // Rounded, not cut, as a float such as 1.333 may come out just below the whole
            // thousandth.
            aspect = static_cast<int>(std::lround(t->ThumbAspect * 1000.0f));
        }
    }
    int base = 100;
    bool iconRow = false, secondRow = false, shadow = false;
    int maxDisplay = 320;
    {
        auto guard = m_thumbnailOptions.GetGuard();
        if (const COnlineThumbnailOptions* t = guard.Lock()) {
            base = t->OnlineThumbWidth;
            iconRow = t->IsAnyIconOverlayShown();
            secondRow = t->IsAnyStatusOverlayShown();
            shadow = t->GetShowDropShadow() != 0;
            maxDisplay = static_cast<int>(t->GetMaxDisplayThumbSize());
        }
    }
    {
        auto guard = m_thumbnailOptions.GetGuard();
        if (const COnlineThumbnailOptions* t = guard.Lock()) {
            // Unlike the locals above, these members keep their former values when the options
            // cannot be locked.
            m_showBackground = t->GetShowThumbBackground() != 0;
            m_smoothScaling = t->GetThumbHighQualityScaling() != 0;
            m_iconOverlay = t->GetShowIconOverlay() != 0;
            m_anyOverlay = t->IsAnyOverlayShown();
            m_developedOverlay = t->GetShowDevelopedOverlay() != 0;
            m_editedOverlay = t->GetShowEditedOverlay() != 0;
        }
    }
    m_dropShadow = shadow;
    // The frames have the old cell's size and background setting. A null image is the mark by
    // which CellFrame knows it has to paint one anew.
    for (QImage& frame : m_frames)
        frame = QImage();
    // Kept labels are shortened and centred for the old label width, and the cache key is the name
    // alone, so they cannot outlive the layout.
    m_labelCache.clear();
    m_opaquePictures.clear();
    // Has to come before Margin() is read below, since Margin() takes its value from the list.
    m_list.SetItemMargin(spacing);
    m_thumbnailSize = ShapeThumbnailSize(base, aspect);
    m_geometry = ComputeThumbnailCell(m_thumbnailSize, m_labelHeight, maxDisplay, iconRow, secondRow, shadow);
    const int margin = Margin();
    // An item is the cell with the margin on both sides: a cell of 110 by 109 and a margin of 1
    // make items of 112 by 111.
    m_list.SetItemSize(m_geometry.Cell.cx + 2 * margin, m_geometry.Cell.cy + 2 * margin);
}

// Reports the part of an item that drawing its cell covers completely, which holds because
// CellFrame's images have no transparent pixels. The margin around the cell is left out, and the
// cell is cut to the item's rectangle. False means that nothing is left.
bool ThumbnailViewMode::GetOpaqueRect(const RECT& rect, RECT& covered)
{
    const int margin = Margin();
    covered = RECT{rect.left + margin, rect.top + margin,
                   std::min<LONG>(rect.right - margin, rect.left + margin + m_geometry.Cell.cx),
                   std::min<LONG>(rect.bottom - margin, rect.top + margin + m_geometry.Cell.cy)};
    return covered.right > covered.left && covered.bottom > covered.top;
}

// Thumbnails have no header, so the content begins at the top of the client area and the returned
// height is 0.
int ThumbnailViewMode::GetContentRect(RECT& rect)
{
    rect = RECT{0, 0, m_list.width(), m_list.ClientHeight()};
    return 0;
}

// The label's geometry is relative to the cell, and the cell starts one margin inside the item's
// rectangle, so both offsets are added. False for a row without a rectangle or a label without an
// area.
bool ThumbnailViewMode::GetLabelRect(int row, RECT& rect, bool scrolled)
{
    RECT cell;
    if (!m_list.GetItemRect(row, &cell, scrolled ? TRUE : FALSE))
        return false;
    const int margin = Margin();
    rect = RECT{cell.left + margin + m_geometry.Label.left, cell.top + margin + m_geometry.Label.top,
                cell.left + margin + m_geometry.Label.right, cell.top + margin + m_geometry.Label.bottom};
    return rect.right > rect.left && rect.bottom > rect.top;
}

// The label is looked up unscrolled, so the point has to be in content coordinates. Whatever is
// not on the label counts as picture, the border and the icon rows included.
int ThumbnailViewMode::HitTestPart(POINT point, int row)
{
    RECT label;
    if (GetLabelRect(row, label, false) && point.x >= label.left && point.x < label.right && point.y >= label.top &&
        point.y < label.bottom)
        return kPartLabel;
    return kPartPicture;
}

COLORREF ThumbnailViewMode::GetBackgroundColor()
{
    return Scheme(237);
}

void ThumbnailViewMode::ApplyOptions()
{
    {
        auto guard = m_displayOptions.GetGuard();
        const CDisplayOptions* display = guard.Lock();
        // Without options, or with gamma switched off, 1.0 is used. The plain number is kept
        // beside the curve because CopyFileCell compares it with 1 to see whether pictures can be
        // copied unchanged.
        m_gamma = display && display->UseGamma ? display->GammaVal : 1.0;
    }
    m_curve.SetGamma(m_gamma);
    Relayout();
}

// Stores the width in the shared options, limited to 20 to 1000, and lets Relayout read it back
// from there. The guard ends with its block, before Relayout locks the same options again.
bool ThumbnailViewMode::SetThumbnailSize(int size)
{
    {
        auto guard = m_thumbnailOptions.GetGuard();
        if (COnlineThumbnailOptions* t = guard.Lock())
            t->OnlineThumbWidth = std::clamp(size, 20, 1000);
    }
    const int focused = m_list.GetFocusRow();
    Relayout();
    // A new item size moves the rows, so the focused one is scrolled back into view; -1 stands for
    // no focused row.
    if (focused >= 0)
        m_list.EnsureVisible(focused, FALSE);
    return true;
}

void ThumbnailViewMode::DrawItem(QPainter& painter, const RECT& rect, unsigned state, const std::u16string& name,
                                 int row)
{
    const int margin = Margin();
    const RECT cell{rect.left + margin, rect.top + margin, rect.right - margin, rect.bottom - margin};
    DrawCell(painter, m_list.RowToItem(row), cell, state, name);
}

// The returned reference is to the kept image itself. Relayout and a change of colour scheme reset
// it to null, and the next call with that state paints it again.
const QImage& ThumbnailViewMode::CellFrame(unsigned state)
{
    const bool selected = (state & (kRowSelected | kRowDropTarget)) != 0;
    const bool focused = (state & kRowListFocused) != 0;
    QImage& frame = m_frames[static_cast<std::size_t>(FrameKey(state))];
    if (!frame.isNull())
        return frame;
    // The rounded background with its selection frame and focus ring, made once per state.
    // Opaque, so that drawing it is a plain copy.
    frame = QImage(m_geometry.Cell.cx, m_geometry.Cell.cy, QImage::Format_RGB32);
    // The rounded shape leaves the corners open, so the list's own background colour is laid under
    // it first.
    frame.fill(ToQColor(Scheme(237)));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF whole(0, 0, m_geometry.Cell.cx, m_geometry.Cell.cy);
    COLORREF back = m_showBackground ? Scheme(238) : Scheme(237);
    if (selected)
        back = focused ? Scheme(242) : Scheme(243);
    const double rx = m_geometry.CornerFactor * whole.width() / 2.0;
    const double ry = m_geometry.CornerFactor * whole.height() / 2.0;
    QPainterPath rounded;
    rounded.addRoundedRect(whole, rx, ry);
    QLinearGradient fill(0, 0, 0, whole.height());
    // The fill runs from a slightly lighter tone at the top to the plain colour at the bottom.
    fill.setColorAt(0, ToQColor(back).lighter(106));
    fill.setColorAt(1, ToQColor(back));
    painter.fillPath(rounded, fill);
    if (selected) {
        painter.setPen(QPen(ToQColor(focused ? Scheme(246) : Scheme(247)), 3));
        painter.setBrush(Qt::NoBrush);
        // A pen 3 wide reaches 1.5 to either side of its path, so the inset of 1.5 keeps the whole
        // stroke inside the image.
        painter.drawRoundedRect(whole.adjusted(1.5, 1.5, -1.5, -1.5), rx, ry);
    }
    if (state & kRowFocused) {
        painter.setPen(QPen(ToQColor(Scheme(248)), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(whole.adjusted(1, 1, -1, -1), rx, ry);
    }
    return frame;
}

// Finds or makes the shortened, centred text of a name. Items of the same name share one entry,
// with its bands. Since a full cache is emptied in here, a reference from an earlier call must not
// be used after another one.
ThumbnailViewMode::KeptLabel& ThumbnailViewMode::LaidOutLabel(const std::u16string& name)
{
    // Labels keep their laid-out text and bands between paints; the cache goes with the layout.
    auto found = m_labelCache.find(name);
    if (found != m_labelCache.end())
        return found->second;
    // Everything goes at 1024 names, which bounds the memory without tracking which entries were
    // used last.
    if (m_labelCache.size() >= 1024)
        m_labelCache.clear();
    const QRect labelRect = ToQRect(m_geometry.Label);
    QString text = QString::fromStdU16String(name);
    if (m_labelMetrics.horizontalAdvance(text) > labelRect.width())
        text = m_labelMetrics.elidedText(text, Qt::ElideRight, labelRect.width());
    KeptLabel kept;
    kept.text = QStaticText(text);
    // The default format guesses, so a file name that looks like markup would be shown as rich
    // text.
    kept.text.setTextFormat(Qt::PlainText);
    kept.text.prepare(QTransform(), m_labelFont);
    const QSizeF size = kept.text.size();
    // Half of the spare room goes to each side: a text 50 wide in a label 82 wide starts 16 from
    // its left edge.
    kept.at = QPointF(labelRect.left() + (labelRect.width() - size.width()) / 2.0,
                      labelRect.top() + (labelRect.height() - size.height()) / 2.0);
    return m_labelCache.emplace(name, std::move(kept)).first->second;
}

// Gives the pixels that a label changes in a frame, kept per state within the label's entry. The
// colour is not part of what is compared, so it has to follow from the state and the colour
// scheme, as in DrawCell, which empties the cache when the scheme changes. Different render hints
// do cause a new band, since they alter the text's edges.
const ThumbnailViewMode::LabelBandImage& ThumbnailViewMode::LabelBand(QPainter& painter, unsigned state,
                                                                      KeptLabel& label, QColor colour)
{
    const int top = m_geometry.Box.bottom;
    LabelBandImage& band = label.bands[static_cast<std::size_t>(FrameKey(state))];
    if (band.made && band.hints == painter.renderHints())
        return band;
    // The frame's rows below the box with the label drawn over them as the cell would draw it.
    // Opaque, so that drawing it is a plain copy.
    band.hints = painter.renderHints();
    const QImage& frame = CellFrame(state);
    QImage whole = frame.copy(0, top, m_geometry.Cell.cx, m_geometry.Cell.cy - top);
    {
        QPainter text(&whole);
        text.setRenderHints(band.hints);
        // The label's position is in cell coordinates while this image starts at the box's lower
        // edge: with the box ending at 85, a text at 89 lands on row 4.
        text.translate(0, -top);
        text.setFont(m_labelFont);
        text.setPen(colour);
        text.drawStaticText(label.at, label.text);
    }
    // Only where the label changed the frame's pixels is kept: the rest is the frame's to give.
    int left = whole.width(), right = -1, first = whole.height(), last = -1;
    const int width = whole.width();
    for (int y = 0; y < whole.height(); ++y) {
        const auto* drawn = reinterpret_cast<const QRgb*>(whole.constScanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(frame.constScanLine(top + y));
        // The first differing pixel from the left; the full width means the label left this row
        // alone.
        const int from = static_cast<int>(std::mismatch(drawn, drawn + width, under).first - drawn);
        if (from == width)
            continue;
        // Needs no lower bound, as the pixel at from is known to differ and ends the loop there at
        // the latest.
        int to = width - 1;
        while (drawn[to] == under[to])
            --to;
        left = std::min(left, from);
        right = std::max(right, to);
        first = std::min(first, y);
        last = y;
    }
    // A right that is still -1 means that no pixel changed, as with an empty name. The band then
    // stays a null image but counts as made, so it is not compared again at every paint. Both
    // corner points are inclusive.
    band.box = right < 0 ? QRect() : QRect(QPoint(left, first), QPoint(right, last));
    band.image = right < 0 ? QImage() : whole.copy(band.box);
    band.made = true;
    return band;
}

// Fits the picture into the picture area at its own proportions, enlarging small ones. In the area
// from 5,5 to 105,80 a 200 by 100 picture is scaled by 0.5 to 100 by 50 and placed at 5,18. The
// picture must not be null, as its size is the divisor; both callers return before that.
QRect ThumbnailViewMode::FilePictureTarget(QSize picture) const
{
    const QRect r = ToQRect(m_geometry.Picture);
    const double scale = std::min(double(r.width()) / picture.width(), double(r.height()) / picture.height());
    const int w = static_cast<int>(std::lround(picture.width() * scale));
    const int h = static_cast<int>(std::lround(picture.height() * scale));
    // center() rounds down to the pixel left of and above the middle for even sizes, which the
    // added 1 makes up for.
    return QRect(r.center().x() - w / 2 + 1, r.center().y() - h / 2 + 1, w, h);
}

// Tells whether a picture can be copied by bytes. RGB32 has no alpha to look at, and formats other
// than these two are refused, even opaque ones, because their pixels are laid out differently.
bool ThumbnailViewMode::IsOpaquePicture(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32)
        return true;
    if (picture.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Looking through every pixel is too slow for each paint, so the answer is kept under Qt's
    // cache key, which changes when the image's contents do.
    const qint64 key = picture.cacheKey();
    if (auto found = m_opaquePictures.find(key); found != m_opaquePictures.end())
        return found->second;
    if (m_opaquePictures.size() >= 4096)
        m_opaquePictures.clear();
    bool opaque = true;
    const int width = picture.width(), height = picture.height();
    // Stops after the first row holding a pixel that is not fully opaque.
    for (int y = 0; y < height && opaque; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        opaque = std::all_of(line, line + width, [](QRgb pixel) { return qAlpha(pixel) == 255; });
    }
    m_opaquePictures.emplace(key, opaque);
    return opaque;
}

// Writes the whole cell into the painter's image without using the painter. The caller must have
// checked CopiesLikeDrawing and that the row is no folder. False means that nothing was written
// and the cell has to be drawn the usual way; true means it is finished, also when it lies wholly
// outside the image.
bool ThumbnailViewMode::CopyFileCell(QPainter& painter, QPoint cellAt, unsigned state, const QImage& picture,
                                     KeptLabel& label, QColor colour)
{
    // An opaque picture drawn at its own size over an opaque frame leaves nothing to blend: the
    // cell's rows are plain copies of the frame's, the picture's and the band's.
    if (picture.isNull() || m_dropShadow || std::fabs(m_gamma - 1.0) > 0.001 || painter.hasClipping())
        return false;
    const int boxBottom = m_geometry.Box.bottom;
    const QRect target = FilePictureTarget(picture.size());
    // An unchanged size means that no scaling is needed. The picture must also stay inside the
    // box, so that its rows and the label's never meet; QRect's right and bottom are inclusive,
    // hence the >= comparisons.
    if (target.size() != picture.size() || target.left() < 0 || target.top() < 0 ||
        target.right() >= m_geometry.Cell.cx || target.bottom() >= boxBottom || !IsOpaquePicture(picture))
        return false;
    auto* device = static_cast<QImage*>(painter.device());
    // A shared image would be copied by writing to it, away from the painter's pixels.
    if (!device->isDetached())
        return false;
    const QImage& frame = CellFrame(state);
    const LabelBandImage& band = LabelBand(painter, state, label, colour);
    const QTransform& placed = painter.deviceTransform();
    // The painter's shift is known to be whole, so the casts lose nothing.
    const QPoint origin = QPoint(static_cast<int>(placed.dx()), static_cast<int>(placed.dy())) + cellAt;
    // Writing to memory goes past the painter's own limits, so the cell is cut to the image here.
    // Without this a cell half scrolled out would write outside the buffer.
    const QRect cell = QRect(origin, QSize(m_geometry.Cell.cx, m_geometry.Cell.cy)) & device->rect();
    if (cell.isEmpty())
        return true;
    // bits() makes a private copy of shared data, but the test above has already turned such
    // images away, so this is the memory the painter draws on.
    uchar* bits = device->bits();
    const qsizetype stride = device->bytesPerLine();
    constexpr std::size_t kPixel = sizeof(QRgb);
    // The cell's visible columns and rows, in cell coordinates.
    const int x0 = cell.left() - origin.x(), x1 = cell.right() + 1 - origin.x();
    // Upper ends are exclusive. A cell of 110 by 109 at -30,500 on an image of 800 by 600 has the
    // visible columns 30 to 110 and the visible rows 0 to 100.
    const int r0 = cell.top() - origin.y(), r1 = cell.bottom() + 1 - origin.y();
    const std::size_t width = std::size_t(x1 - x0) * kPixel;
    // Gives the address of a cell row at the first visible column. Rows must be between r0 and r1.
    const auto outRow = [&](int row) {
        return bits + (origin.y() + row) * stride + (origin.x() + x0) * qsizetype(kPixel);
    };
    const uchar* frameBits = frame.constBits();
    const qsizetype frameStride = frame.bytesPerLine();
    const auto frameRow = [&](int row) { return frameBits + row * frameStride + x0 * qsizetype(kPixel); };
    // The frame's rows from..to (cell rows, clipped to the visible ones).
    const auto copyRows = [&](int from, int to) {
        // Ranges that lie wholly out of sight end up with from at or beyond to and copy nothing,
        // so the calls below need no tests of their own.
        from = std::max(from, r0);
        to = std::min(to, r1);
        if (from < to)
            CopyCellRows({outRow(from), stride, frameRow(from), frameStride, nullptr, 0, to - from, width, 0, 0});
    };
    // Rows from..to with a piece of another image (its rectangle in cell coordinates) over the
    // frame's: the frame's pixels left of it, the piece's, the frame's right of it.
    const auto copyPieces = [&](const QImage& piece, const QRect& place) {
        const int from = std::max(place.top(), r0), to = std::min(place.bottom() + 1, r1);
        // Limits the piece to the visible columns. With columns 30 to 110 visible, a picture from
        // 5 to 105 gives 30 and 105: nothing to its left, 75 pixels of picture, 5 of frame to its
        // right.
        const int q0 = std::clamp(place.left(), x0, x1), q1 = std::clamp(place.right() + 1, x0, x1);
        if (from >= to)
            return;
        // The piece is out of sight sideways while its rows are not, so those rows still need the
        // frame.
        if (q0 >= q1) {
            copyRows(from, to);
            return;
        }
        const qsizetype pieceStride = piece.bytesPerLine();
        // The piece is entered at its first visible pixel, as many rows down and columns in as
        // were cut off its top and left.
        CopyCellRows({outRow(from), stride, frameRow(from), frameStride,
                      piece.constBits() + (from - place.top()) * pieceStride + (q0 - place.left()) * qsizetype(kPixel),
                      pieceStride, to - from, std::size_t(q0 - x0) * kPixel, std::size_t(q1 - q0) * kPixel,
                      std::size_t(x1 - q1) * kPixel});
    };
    // The calls from here on go down the cell without a gap or an overlap: frame, picture, frame,
    // label, frame. Each visible row is written once.
    copyRows(0, target.top());
    copyPieces(picture, target);
    if (band.image.isNull()) {
        copyRows(target.bottom() + 1, m_geometry.Cell.cy);
    } else {
        const QRect label = band.box.translated(0, boxBottom);
        copyRows(target.bottom() + 1, label.top());
        copyPieces(band.image, label);
        copyRows(label.bottom() + 1, m_geometry.Cell.cy);
    }
    return true;
}

// Draws one cell with its top left corner at the given rectangle's. It tries the direct copy for
// files first and otherwise layers frame, picture, overlays and label through the painter. A null
// item still gets its frame and label, with an empty picture and no overlays.
void ThumbnailViewMode::DrawCell(QPainter& painter, IOnlineFileListItem* item, const RECT& cell, unsigned state,
                                 const std::u16string& name)
{
    // Kept frames and bands hold the scheme's colours: a new scheme paints them again.
    if (const int scheme = GetColorScheme(); scheme != m_keptScheme) {
        for (QImage& frame : m_frames)
            frame = QImage();
        m_labelCache.clear();
        m_keptScheme = scheme;
    }
    const bool selected = (state & (kRowSelected | kRowDropTarget)) != 0;
    const bool focused = (state & kRowListFocused) != 0;
    // Nothing but the label reaches below the box: there a kept band, frame and label in one,
    // stands in for both when copying it gives the same pixels. The cell's own offset is whole
    // pixels, so the painter as it stands tells.
    const bool banded = m_geometry.Cell.cy > m_geometry.Box.bottom && CopiesLikeDrawing(painter);

    const RECT& area = m_geometry.Picture;
    QImage picture;
    if (item)
        item->GetThumbnail(QSize(area.right - area.left, area.bottom - area.top), picture);
    const QColor colour = ToQColor(selected ? (focused ? Scheme(244) : Scheme(245)) : Scheme(239));
    // Stays valid to the end of this call, as nothing below looks up another label.
    KeptLabel& label = LaidOutLabel(name);
    if (banded && !(state & kRowFolder) &&
        CopyFileCell(painter, QPoint(cell.left, cell.top), state, picture, label, colour)) {
        // The overlays stay within the box, above the band.
        if (item)
            DrawOverlays(painter, item, cell, selected, QPoint(cell.left, cell.top));
        return;
    }

    // From here all geometry is relative to the cell, and the matching restore also undoes the
    // hints, font and pen set on the way.
    painter.save();
    painter.translate(cell.left, cell.top);
    painter.drawImage(QPoint(0, 0), CellFrame(state));
    if (state & kRowFolder) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        DrawFolderPicture(painter, picture, area, state);
    } else {
        DrawFilePicture(painter, picture, area);
    }
    if (item)
        DrawOverlays(painter, item, cell, selected);

    if (banded) {
        // Over the frame's rows already there.
        if (const LabelBandImage& band = LabelBand(painter, state, label, colour); !band.image.isNull())
            painter.drawImage(band.box.topLeft() + QPoint(0, m_geometry.Box.bottom), band.image);
    } else {
        painter.setFont(m_labelFont);
        painter.setPen(colour);
        painter.drawStaticText(label.at, label.text);
    }
    painter.restore();
}

// The leading :: picks the free function; without it the name would be looked up as this member,
// which takes one argument.
QImage ThumbnailViewMode::GammaCorrected(const QImage& picture) const
{
    return ::GammaCorrected(picture, m_curve);
}

void ThumbnailViewMode::DrawFilePicture(QPainter& painter, const QImage& shownPicture, const RECT& area)
{
    const QImage picture = GammaCorrected(shownPicture);
    if (picture.isNull()) {
        // The bundle's page icon where the service has no picture yet.
        if (const QImage& page = OverlayIcon(kNoPictureIcon, 32); !page.isNull())
            painter.drawImage(QPoint((area.left + area.right) / 2 - 14, (area.top + area.bottom) / 2 - 16), page);
        return;
    }
    const QRect target = FilePictureTarget(picture.size());
    if (m_dropShadow) {
        // The target's right and bottom are inclusive and RECT wants exclusive ones, hence the
        // added 1. The depth of 4 is the room that ComputeThumbnailCell adds to the box for a
        // shadow.
        CDropShadow drop;
        drop.Paint(painter, RECT{target.left(), target.top(), target.right() + 1, target.bottom() + 1}, 4);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_smoothScaling);
    if (picture.size() == target.size())
        painter.drawImage(target.topLeft(), picture);
    else
        painter.drawImage(target, picture);
}

// Layers the folder's back, the preview and the front flap in that order, so the flap hides the
// preview's lower part. The proportions differ for upright and for wide areas, and a null preview
// leaves an empty folder.
void ThumbnailViewMode::DrawFolderPicture(QPainter& painter, const QImage& shownPreview, const RECT& area,
                                          unsigned state)
{
    const QImage preview = GammaCorrected(shownPreview);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    // The folder art fitted into the picture area: back, the tilted preview, the front flap.
    RECT art;
    if (width < height) {
        const int insetX = static_cast<int>(0.11 * height);
        const int insetY = static_cast<int>(0.1 * height);
        const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
        art = RECT{cx - height / 2 + insetX, cy - width / 2 + insetY, cx + height / 2 - insetX, cy + width / 2 - insetY};
        const int shiftX = static_cast<int>(0.07 * (art.right - art.left));
        const int shiftY = static_cast<int>(0.22 * (art.right - art.left));
        art = RECT{art.left + shiftX, art.top - shiftY, art.right + shiftX, art.bottom - shiftY};
    } else {
        // Both insets are taken from the width, so the art keeps its proportions. The area from
        // 5,5 to 105,80 has insets of 16 and 11, leaving 21,16 to 89,69; the shifts of 5 and 13 /
        // 4 = 3 then move it to 26,19 to 94,72.
        const int insetX = static_cast<int>(0.16 * width);
        const int insetY = static_cast<int>(0.11 * width);
        art = RECT{area.left + insetX, area.top + insetY, area.right - insetX, area.bottom - insetY};
        const int shiftX = static_cast<int>(0.08 * (art.right - art.left));
        const int shiftY = static_cast<int>(0.2 * (art.right - art.left));
        art = RECT{art.left + shiftX, art.top + shiftY / 4, art.right + shiftX, art.bottom + shiftY / 4};
    }
    // Only the folder part of the state goes to the art; selection and focus are already in the
    // frame.
    const unsigned flags = state & kRowFolder;
    CThumbnail::DrawFolderBack(painter, art, flags);
    if (!preview.isNull()) {
        RECT paper;
        if (height >= width)
            paper = RECT{area.left + int(0.08 * width), area.top + int(0.15 * width), area.right - int(0.24 * width),
                         area.bottom - int(0.29 * width)};
        else
            paper = RECT{area.left + int(0.23 * width), area.top + int(0.12 * width), area.right - int(0.27 * width),
                         area.bottom - int(0.24 * width)};
        const QRectF target = QRectF(ToQRect(paper));
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Previews 40 pixels wide or less are drawn upright, without the lean.
        if (target.width() > 40) {
            // The preview leans back by 5 degrees on its left edge.
            const double angle = 5.0 * M_PI / 180.0;
            QTransform lean;
            lean.translate(target.left(), target.top());
            // Each point moves down in proportion to its distance from the left edge, so the sides
            // stay vertical. Drawing at cos(5 degrees) of the width makes the slanted edges
            // exactly as long as the target is wide.
            lean.shear(0, std::tan(angle));
            // True adds the lean to the transform already set; replacing that would lose the
            // cell's place in the list.
            painter.setTransform(lean, true);
            painter.drawImage(QRectF(0, 0, target.width() * std::cos(angle), target.height()), preview);
        } else {
            painter.drawImage(target, preview);
        }
        painter.restore();
    }
    CThumbnail::DrawFolderFront(painter, art, flags);
}

// Puts the icon and the state marks on the box. The item must not be null. The shift is for a
// painter that still stands at the list's origin, as after the direct copy; when the painter is
// already at the cell, the caller leaves it out.
void ThumbnailViewMode::DrawOverlays(QPainter& painter, IOnlineFileListItem* item, const RECT& cell, bool selected,
                                     QPoint shift)
{
    (void)cell;
    // The overlays are the thumbnail options' to switch off, all together.
    if (!m_anyOverlay)
        return;
    const int busy = item->GetBusyState();
    const bool folder = item->IsFolder();
    const QIcon icon = m_iconOverlay && !folder ? item->GetIcon(false) : QIcon();
    const bool developed = m_developedOverlay && !folder && item->IsDeveloped();
    const bool edited = m_editedOverlay && !folder && item->IsEdited();
    // Files at rest without an icon have nothing on them: nothing to set up for them.
    if (icon.isNull() && busy == kItemIdle && !folder && !developed && !edited)
        return;
    // A whole-pixel shift there and back leaves the painter as it was, without a saved state.
    struct Shifted {
        // Undone in the destructor, so the early return below also leaves the painter where it
        // was.
        QPainter& painter;
        QPoint by;
        Shifted(QPainter& p, QPoint b) : painter(p), by(b)
        {
            if (!by.isNull())
                painter.translate(by);
        }
        ~Shifted()
        {
            if (!by.isNull())
                painter.translate(-by);
        }
    } shifted(painter, shift);
    const RECT& box = m_geometry.Box;
    // Spreads four marks of 16 pixels along the lower edge. For a box of 110 by 85, e is 3, x0 is
    // 5 and s is 27, which puts the marks at 5, 32, 59 and 86, the last being the share mark's
    // box.right - e - 21, all at height 66. Narrow boxes get an e of 0.
    const int e = std::max(0, ((box.right - box.left) / 5 - 16) / 2);
    const int x0 = box.left + e + 2;
    const int s = (box.right - e - x0 - 21) / 3;
    const int bottom = box.bottom - 19;
    // Busy and share marks are half transparent until the item is selected.
    const qreal half = selected ? 1.0 : 150.0 / 255.0;
    auto mark = [this, &painter](UINT id, int x, int y, qreal opacity) {
        const QImage& image = OverlayIcon(id);
        // An icon that could not be loaded is left out without affecting the other marks.
        if (image.isNull())
            return;
        painter.setOpacity(opacity);
        painter.drawImage(QPoint(x, y), image);
    };
    if (!icon.isNull())
        icon.paint(&painter, QRect(box.right - e - 21, box.top + 5, 16, 16));
    // Files at rest have no marks: nothing to set up for them.
    if (busy == kItemIdle && !folder && !developed && !edited)
        return;
    // The marks change the opacity, which must not carry over to what is drawn next.
    painter.save();
    if (busy == kItemBusyBelow)
        mark(kBusyBelowIcon, x0, bottom, half);
    else if (busy == kItemBusyItself)
        mark(kBusyItselfIcon, x0, bottom, half);
    // The browser's own developed and edited icons, at full strength.
    if (developed)
        mark(kDevelopedIcon, x0 + s, bottom, 1.0);
    if (edited)
        mark(kEditedIcon, x0 + 2 * s, bottom, 1.0);
    // Shares its place with the edited mark, which is possible because that one is only set for
    // files.
    if (folder && IsSyncedFolder(*item))
        mark(kSyncedFolderIcon, x0 + 2 * s, bottom, 1.0);
    const int share = item->GetShareState();
    if (share == kSharePrivate)
        mark(kPrivateFolderIcon, box.right - e - 21, bottom, half);
    else if (share == kShareShared)
        mark(kSharedFolderIcon, box.right - e - 21, bottom, half);
    painter.restore();
}

// The size is not part of the key, so one id must be asked for in one size only; otherwise the
// first size asked for is returned to all. An icon that fails to load is kept as a null image and
// not tried again.
const QImage& ThumbnailViewMode::OverlayIcon(UINT id, int size)
{
    // Loaded once, from the bundle the list shows its texts from.
    auto found = m_overlayIcons.find(id);
    if (found == m_overlayIcons.end())
        found = m_overlayIcons.emplace(id, orquil::controls::LoadBundleIcon(id, size, size)).first;
    return found->second;
}

// Details mode -----------------------------------------------------------------------------------

DetailsViewMode::DetailsViewMode(COptions& options, COnlineFileListCtrl& list) : ViewMode(options, list)
{
    auto guard = m_listOptions.GetGuard();
    const COnlineFileListOptions* listOptions = guard.Lock();
    const int count = listOptions ? listOptions->GetColumnCount() : 0;
    for (int i = 0; i < count; ++i) {
        // A column without readable details still takes its place with tag -1, so that an index
        // here means the same column as in the options, where Initialize looks up the widths.
        const std::optional<OnlineColumnInfo> info = listOptions->GetColumn(i);
        DetailsColumn column;
        column.Tag = info ? info->tag : -1;
        column.Title = DefaultColumnTitle(column.Tag);
        // Only the column of tag 9 is aligned right.
        column.Numeric = column.Tag == 9;
        m_columns.push_back(column);
    }
}

// Passes titles, alignment, widths, order and sort mark to the header view. Returns false, with
// nothing changed, when there is no header or its model is not a standard item model.
bool DetailsViewMode::Initialize()
{
    QHeaderView* header = m_list.GetHeader();
    auto* model = header ? qobject_cast<QStandardItemModel*>(header->model()) : nullptr;
    if (!model)
        return false;
    std::vector<int> widths;
    std::vector<std::int32_t> order;
    int sortField = 4;
    bool ascending = true;
    {
        auto guard = m_listOptions.GetGuard();
        if (const COnlineFileListOptions* options = guard.Lock()) {
            for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
                const auto info = options->GetColumn(i);
                widths.push_back(info ? info->width : 100);
            }
            order = options->GetColumnOrder();
            sortField = static_cast<int>(options->OflSortField);
            ascending = options->OflSortOrder;
        }
    }
    header->setProperty("ownerDrawSections", true);
    // The sections must exist before they can be given a width or moved.
    model->setColumnCount(static_cast<int>(m_columns.size()));
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        model->setHeaderData(c, Qt::Horizontal, QString::fromStdU16String(m_columns[c].Title), Qt::DisplayRole);
        model->setHeaderData(c, Qt::Horizontal,
                             static_cast<int>(Qt::AlignVCenter | (m_columns[c].Numeric ? Qt::AlignRight : Qt::AlignLeft)),
                             Qt::TextAlignmentRole);
        header->resizeSection(c, std::max(0, widths[static_cast<std::size_t>(c)]));
    }
    // The stored display order: entry i is the logical column shown at position i.
    if (order.size() == m_columns.size()) {
        for (int visual = 0; visual < static_cast<int>(order.size()); ++visual) {
            // Entries out of range are skipped, which leaves the remaining columns in a usable
            // order. A stored order of another length than the columns is ignored altogether.
            const int logical = order[static_cast<std::size_t>(visual)];
            if (logical < 0 || logical >= header->count())
                continue;
            // The present position is asked for each time because earlier moves have shifted the
            // sections. With the order 2, 0, 1 the first step brings column 2 to the front, and
            // the other two are then already in place.
            header->moveSection(header->visualIndex(logical), visual);
        }
    }
    ShowSortColumn(sortField, !ascending);
    return true;
}

// Returns a logical index, which stays the same when the user drags columns about; the first match
// wins.
int DetailsViewMode::FindColumnOfTag(int tag) const
{
    for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) {
        if (m_columns[c].Tag == tag)
            return c;
    }
    return -1;
}

// The span is in content coordinates, before horizontal scrolling, with right exclusive. On false,
// left and right are left as they were.
bool DetailsViewMode::GetColumnSpan(int column, int& left, int& right) const
{
    QHeaderView* header = m_list.GetHeader();
    if (!header || column < 0 || column >= header->count())
        return false;
    left = header->sectionPosition(column);
    right = left + header->sectionSize(column);
    return true;
}

// The area still contains the part scrolled over by rows but starts below the header, whose height
// is also the return value.
int DetailsViewMode::GetContentRect(RECT& rect)
{
    rect = RECT{0, CGroupingListCtrl::HeaderHeight, m_list.width(), m_list.ClientHeight()};
    return CGroupingListCtrl::HeaderHeight;
}

COLORREF DetailsViewMode::GetBackgroundColor()
{
    return Scheme(254);
}

// No options are kept between paints here, so only the scroll bars need bringing up to date.
void DetailsViewMode::ApplyOptions()
{
    m_list.UpdateScrollBars();
}

bool DetailsViewMode::RowUsesSelectionColors(unsigned state, int column) const
{
    if (!(state & (kRowSelected | kRowDropTarget)))
        return false;
    auto guard = m_listOptions.GetGuard();
    const COnlineFileListOptions* options = guard.Lock();
    // Without readable options the whole row is highlighted. Otherwise it is the first logical
    // column alone, wherever it is displayed.
    const bool fullRow = !options || options->GetFullRowSelect() != 0;
    return fullRow || column == 0;
}

void DetailsViewMode::DrawCellText(QPainter& painter, const RECT& cell, const std::u16string& text, bool numeric,
                                   COLORREF color) const
{
    // Text keeps 10 pixels off the cell's left edge and 2 more are held back when it is shortened:
    // a cell 100 wide has a text area of 90 and text of at most 88.
    const QRect r(cell.left + 10, cell.top, std::max(0, int(cell.right - cell.left) - 10), cell.bottom - cell.top);
    painter.setPen(ToQColor(color));
    const QString shown =
        painter.fontMetrics().elidedText(QString::fromStdU16String(text), Qt::ElideRight, std::max(0, r.width() - 2));
    painter.drawText(r, Qt::AlignVCenter | Qt::TextSingleLine | (numeric ? Qt::AlignRight : Qt::AlignLeft), shown);
}

// Paints a table row cell by cell in display order. The options are copied out first so that the
// lock is not held while painting. A row without an item is left unpainted.
void DetailsViewMode::DrawItem(QPainter& painter, const RECT& rect, unsigned state, const std::u16string& name,
                               int row)
{
    QHeaderView* header = m_list.GetHeader();
    IOnlineFileListItem* item = m_list.RowToItem(row);
    if (!header || !item)
        return;
    DWORD highlighting = 0;
    bool highlightSort = false;
    int sortField = 4;
    {
        auto guard = m_listOptions.GetGuard();
        if (const COnlineFileListOptions* options = guard.Lock()) {
            highlighting = options->OflImageHighlighting;
            highlightSort = options->GetHighlightSortColumn() != 0;
            sortField = static_cast<int>(options->OflSortField);
        }
    }
    const bool listFocused = (state & kRowListFocused) != 0;
    int x = rect.left;
    for (int visual = 0; visual < header->count(); ++visual) {
        // Widths and contents go by logical column while the place on screen goes by display
        // position, so the loop needs both numbers.
        const int column = header->logicalIndex(visual);
        const int width = header->sectionSize(column);
        const RECT cell{x, rect.top, x + width, rect.bottom};
        // Advanced before the skip below, so that a column this mode does not know still takes up
        // its width.
        x += width;
        if (width <= 0 || column < 0 || column >= static_cast<int>(m_columns.size()))
            continue;
        const DetailsColumn& info = m_columns[static_cast<std::size_t>(column)];
        COLORREF back = GetRowHighlightColor(highlighting, row, item->GetColorLabel());
        COLORREF text = Scheme(239);
        const bool selection = RowUsesSelectionColors(state, column);
        // Selection colours win over the sort column's tint, which is only mixed into unselected
        // cells.
        if (selection) {
            back = listFocused ? Scheme(242) : Scheme(243);
            text = listFocused ? Scheme(244) : Scheme(245);
        } else if (highlightSort && info.Tag == sortField) {
            back = Average(back, Scheme(252));
        }
        // The name column draws its own icon and uses the name passed in, and its background
        // starts after the icon so that the strip under it is not tinted. All other columns ask
        // the item for their text.
        if (info.Tag == 4) {
            painter.fillRect(QRect(cell.left + m_iconWidth + 4, cell.top, width - m_iconWidth - 4, cell.bottom - cell.top),
                             ToQColor(back));
            const QIcon icon = item->GetIcon(false);
            const QRect iconRect(cell.left + 4, cell.top, 16, 16);
            if (item->IsFolder()) {
                // Busy, shared or private folder marks.
                painter.save();
                painter.setRenderHint(QPainter::Antialiasing, true);
                QRectF shape(iconRect.adjusted(1, 3, -1, -2));
                painter.setPen(QColor(0xC5, 0x8C, 0x00));
                // Grey takes the place of yellow while the folder is busy.
                painter.setBrush(item->GetBusyState() ? QColor(200, 200, 200) : QColor(0xFA, 0xC4, 0x66));
                painter.drawRoundedRect(shape, 2, 2);
                if (item->GetShareState() == kShareShared) {
                    painter.setBrush(QColor(40, 100, 210));
                    painter.setPen(Qt::NoPen);
                    painter.drawEllipse(QRectF(iconRect.right() - 6, iconRect.bottom() - 6, 6, 6));
                }
                // A folder the sync list covers, in the thumbnails' sync colour.
                if (!item->GetBusyState() && IsSyncedFolder(*item)) {
                    painter.setBrush(QColor(40, 140, 60));
                    painter.setPen(Qt::NoPen);
                    painter.drawEllipse(QRectF(iconRect.left(), iconRect.bottom() - 6, 6, 6));
                }
                painter.restore();
            } else if (!icon.isNull()) {
                icon.paint(&painter, iconRect);
            }
            // Busy files get a small square over the lower right quarter of their icon, drawn
            // after it so that it stays visible.
            if (!item->IsFolder() && item->GetBusyState()) {
                painter.fillRect(QRect(iconRect.center(), QSize(8, 8)), QColor(200, 60, 30));
            }
            DrawCellText(painter, RECT{cell.left + m_iconWidth, cell.top, cell.right, cell.bottom}, name, false, text);
        } else {
            painter.fillRect(QRect(cell.left, cell.top, width, cell.bottom - cell.top), ToQColor(back));
            std::u16string value;
            item->GetFieldText(info.Tag, value);
            DrawCellText(painter, cell, value, info.Numeric, text);
        }
    }
    // By now x is the right end of the last column, so the ring goes around all of them. A
    // one-pixel outline covers one pixel more than its rectangle's size, hence the - 1: from 0 to
    // an x of 300 it covers pixels 0 to 299.
    if (state & kRowFocused) {
        QPen ring(ToQColor(Scheme(239)), 1, Qt::DotLine);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(rect.left, rect.top, x - rect.left - 1, rect.bottom - rect.top - 1));
    }
}

void DetailsViewMode::DrawBackground(QPainter& painter)
{
    bool grid = false;
    {
        auto guard = m_listOptions.GetGuard();
        if (const COnlineFileListOptions* options = guard.Lock())
            grid = options->GetShowGrid() != 0;
    }
    QHeaderView* header = m_list.GetHeader();
    if (!grid || !header)
        return;
    painter.setPen(ToQColor(Scheme(255)));
    const int top = CGroupingListCtrl::HeaderHeight;
    const int bottom = m_list.ClientHeight();
    // Starting at minus the scroll position makes the lines move with the columns; those left of
    // the window are counted but not drawn.
    int x = -m_list.GetHorzPosition();
    for (int visual = 0; visual < header->count(); ++visual) {
        x += header->sectionSize(header->logicalIndex(visual));
        if (x >= 0)
            painter.drawLine(x, top, x, bottom);
    }
    int rowHeight = 0;
    // The first row's height serves for all lines, so an empty list gets no horizontal ones.
    if (m_list.GetRowCount() > 0) {
        const RECT& rc = m_list.GetRow(0).rc;
        rowHeight = rc.bottom - rc.top;
    }
    if (rowHeight <= 0)
        return;
    // Finds the first row border below the header. With rows of 20 and a scroll position of 50 it
    // lies 10 below; at 40 the inner result is 20, which the outer remainder turns into 0.
    int y = top + (rowHeight - m_list.GetVertPosition() % rowHeight) % rowHeight;
    for (; y < bottom; y += rowHeight)
        painter.drawLine(0, y, m_list.width(), y);
}

void DetailsViewMode::DrawHeaderItem(QPainter& painter, const RECT& rect, int column, bool pressed)
{
    QHeaderView* header = m_list.GetHeader();
    if (!header)
        return;
    COLORREF top = Scheme(100);
    COLORREF bottom = Scheme(101);
    const COLORREF ink = Scheme(102);
    if (pressed) {
        top = BlendColorRef(ink, top, 0.1);
        bottom = BlendColorRef(ink, bottom, 0.1);
    }
    const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, ToQColor(top));
    fill.setColorAt(1, ToQColor(bottom));
    painter.fillRect(r, fill);
    // A column outside the header's range gets the plain background only.
    if (column < 0 || column >= header->count())
        return;
    QLinearGradient separator(r.topLeft(), r.bottomLeft());
    separator.setColorAt(0, ToQColor(BlendColorRef(ink, top, 0.2)));
    separator.setColorAt(1, ToQColor(BlendColorRef(ink, bottom, 0.2)));
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), separator);

    const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == column;
    const int alignment = header->model()->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
    const bool right = (alignment & Qt::AlignRight) != 0;
    QRect text = r.adjusted(4, 0, -4, 0);
    if (pressed)
        text.translate(1, 1);
    // Keeps 32 pixels free for the arrow, so that a long title is shortened before reaching it: a
    // section 100 wide has text from 4 to 95, or to 63 when sorted.
    if (sorted)
        text.setRight(text.right() - 32);
    const QString title = header->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    painter.setPen(ToQColor(ink));
    painter.setFont(m_list.GetListFont());
    const QString shown = painter.fontMetrics().elidedText(title, Qt::ElideRight, std::max(0, text.width()));
    painter.drawText(text, Qt::AlignVCenter | Qt::TextSingleLine | (right ? Qt::AlignRight : Qt::AlignLeft), shown);
    if (!sorted)
        return;
    // The sort arrow: up for ascending, down for descending.
    const int textEnd = text.left() + painter.fontMetrics().horizontalAdvance(shown);
    // The arrow's middle. In a left-aligned section it follows the title by 20 pixels but stays 20
    // from the right edge: a section 100 wide with a title of 30 gives min(80, 54) = 54.
    // Right-aligned titles have it 24 from the edge.
    const int x = right ? r.right() + 1 - 24 : std::min(r.right() + 1 - 20, textEnd + 20);
    const bool ascending = header->sortIndicatorOrder() == Qt::AscendingOrder;
    const int y0 = r.top() + 7, y1 = r.top() + 11;
    QPolygon arrow;
    if (ascending)
        arrow << QPoint(x, y0) << QPoint(x + 4, y1) << QPoint(x - 4, y1);
    else
        arrow << QPoint(x - 4, y0) << QPoint(x + 4, y0) << QPoint(x, y1);
    const QColor arrowColor = ToQColor(BlendColorRef(Scheme(100), ink, 0.4));
    painter.setPen(arrowColor);
    painter.setBrush(arrowColor);
    painter.drawPolygon(arrow);
}

bool DetailsViewMode::GetLabelRect(int row, RECT& rect, bool scrolled)
{
    RECT cell;
    const int name = FindColumnOfTag(4);
    int left = 0, right = 0;
    if (name < 0 || !m_list.GetItemRect(row, &cell, scrolled ? TRUE : FALSE) || !GetColumnSpan(name, left, right))
        return false;
    // Column spans do not include scrolling, so the horizontal part is added here when asked for;
    // GetItemRect takes care of the vertical one.
    const int shift = scrolled ? -m_list.GetHorzPosition() : 0;
    rect = RECT{left + m_iconWidth + 4 + shift, cell.top, right + shift, cell.bottom};
    return rect.right > rect.left && rect.bottom > rect.top;
}

// Judges by the horizontal position alone, in content coordinates. In the name column the first 4
// pixels are nothing, then comes the picture up to the icon width, then the label; other columns
// are nothing. Without a name column every point counts as label.
int DetailsViewMode::HitTestPart(POINT point, int row)
{
    (void)row;
    const int name = FindColumnOfTag(4);
    int left = 0, right = 0;
    if (name < 0 || !GetColumnSpan(name, left, right))
        return kPartLabel;
    if (point.x >= left && point.x < left + 4)
        return kPartNothing;
    if (point.x >= left + 4 && point.x < left + m_iconWidth)
        return kPartPicture;
    if (point.x >= left + m_iconWidth && point.x < right)
        return kPartLabel;
    return kPartNothing;
}

// Returns false only when there is no name column to measure against. True with row -1 means that
// the point hit no row.
bool DetailsViewMode::HitTest(POINT point, int& row, int& type, int& part)
{
    const int name = FindColumnOfTag(4);
    if (name < 0)
        return false;
    row = -1;
    type = 0;
    part = kPartNothing;
    const int first = m_list.GetFirstVisibleRow();
    const int last = m_list.GetLastVisibleRow();
    if (m_list.GetRowCount() == 0 || first < 0)
        return true;
    POINT content = point;
    // Row rectangles and column spans are both unscrolled, so the point is converted before it is
    // compared with them.
    m_list.ClientToContent(content);
    bool fullRow = true;
    {
        auto guard = m_listOptions.GetGuard();
        if (const COnlineFileListOptions* options = guard.Lock())
            fullRow = options->GetFullRowSelect() != 0;
    }
    int left = 0, right = 0;
    GetColumnSpan(name, left, right);
    for (int r = first; r <= last && r < m_list.GetRowCount(); ++r) {
        const Item_Tag& t = m_list.GetRow(r);
        if (!t.visible)
            continue;
        RECT rc = t.rc;
        // Without full row selection an item can only be hit in its name column. Rows of other
        // types keep their full width.
        if (t.type == GLC_ITEM && !fullRow) {
            rc.left = left;
            rc.right = right;
        }
        if (content.x >= rc.left && content.x < rc.right && content.y >= rc.top && content.y < rc.bottom) {
            row = r;
            type = t.type;
            part = t.type == GLC_ITEM ? HitTestPart(content, r) : kPartNothing;
            return true;
        }
    }
    return true;
}

void DetailsViewMode::ShowSortColumn(int tag, bool descending)
{
    QHeaderView* header = m_list.GetHeader();
    if (!header)
        return;
    // A sort by tag 8 is shown on the column of tag 9 when 8 has no column of its own.
    const int column = FindColumnOfTag(tag == 8 && FindColumnOfTag(8) < 0 ? 9 : tag);
    if (column < 0) {
        // The list can be sorted by a field that has no column; no header section is marked then.
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_list.RedrawClient();
}

// A click on another column sorts by it, and one on the current sort column reverses the
// direction. The options are read in a closed block, so no lock is held when the controller is
// called. False means that there was no controller or no such column.
bool DetailsViewMode::OnHeaderClick(int column)
{
    IOnlineFileListController* controller = m_list.GetController();
    if (!controller || column < 0 || column >= static_cast<int>(m_columns.size()))
        return false;
    int sortField = 4;
    bool ascending = true;
    {
        auto guard = m_listOptions.GetGuard();
        if (const COnlineFileListOptions* options = guard.Lock()) {
            sortField = static_cast<int>(options->OflSortField);
            ascending = options->OflSortOrder;
        }
    }
    const int tag = m_columns[static_cast<std::size_t>(column)].Tag;
    if (tag != sortField)
        controller->SetSortField(tag);
    else
        controller->SetSortDescending(ascending);
    return true;
}

// Returns the width in pixels that the title or the widest text in the column needs, going through
// all items of the controller and not just the visible ones, so its cost grows with the folder.
// The space cells keep free around their text is not included.
int DetailsViewMode::MeasureColumn(int column) const
{
    QHeaderView* header = m_list.GetHeader();
    if (!header || column < 0 || column >= static_cast<int>(m_columns.size()))
        return 0;
    const QFontMetrics metrics(m_list.GetListFont());
    // Only the first 200 characters of a title count, which keeps an odd one from making the
    // column enormous.
    const QString title = header->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().left(200);
    int widest = metrics.horizontalAdvance(title);
    // Leaves room for the sort arrow beside the title.
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == column)
        widest += 30;
    const int tag = m_columns[static_cast<std::size_t>(column)].Tag;
    IOnlineFileListController* controller = m_list.GetController();
    for (int row = 0; controller && row < controller->GetItemCount(); ++row) {
        IOnlineFileListItem* item = controller->GetItem({0, row});
        std::u16string text;
        if (item && item->GetFieldText(tag, text) && !text.empty())
            widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdU16String(text)));
    }
    return widest;
}

} // namespace ofl

/*
 * Shows a picture in a widget, zoomed by the fraction m_num / m_den and shifted by m_scroll, and
 * turns mouse input into panning, selection gestures and tool cursors. Input comes through
 * WindowProc and the scroll bars, changes the view's state and requests a repaint; paintEvent then
 * rebuilds the requested rectangle in m_backBuffer from that state. Scroll positions are in zoomed
 * pixels, so a view position is the picture position times the zoom less the scroll. CenterOn sets
 * the scroll limits and has to run after the zoom, the picture or the client size changes. A
 * selection gesture edits m_working, a copy of m_selection, and hands it over when the button goes
 * up.
 */
#include "edit/canvas/CLayerView.h"

#include "edit/canvas/CLayerManager.h"
#include "edit/canvas/DrawingCursors.h"

#include "core/CMultiMonitorColorManager.h"
#include "core/DisplayDevices.h"
#include "imaging/CDIB.h"
#include "imaging/GammaCurve.h"
#include "imaging/filters/adjust/TeamSize.h"
#include "platform/base/WinMath.h"
#include "platform/kernel/Timing.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Shared by all views of the process. SetImage makes a selection mask on its own only while this
// is set.
bool g_selectionModeFlag = false;
// Shared by all views: tool cursors are still created and placed while it is set, but stay hidden.
// A new view clears it, and so does IsMouseOverLayerView when it finds the mouse inside.
std::atomic<bool> g_cursorSuppressed{false};

// Decides what a press does: with a tool cursor on screen the tool gets the drag, otherwise the
// press pans. A cursor that exists but is hidden does not count.
bool IsToolCursorVisible()
{
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    return (manager.GetBrushCursor() && manager.GetBrushCursor()->isVisible()) ||
           (manager.GetGradientCursor() && manager.GetGradientCursor()->isVisible());
}

// Kinds 3 and 4 use the gradient cursor; ShowToolCursor makes the elliptical one for 4. Kind 2 is
// the brush outline.
bool IsGradientKind(int kind)
{
    return kind == 3 || kind == 4;
}

// Sorts the corners so that a drag up or to the left gives a proper rectangle: (50, 10) and (20,
// 40) become {20, 10, 50, 40}.
RECT Normalised(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Right and bottom are exclusive, so equal edges are empty; a rectangle turned inside out counts
// as empty too.
bool IsRectEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that do not meet give all zeros instead of an inverted result, so the outcome can be
// used as a size without a check.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r))
        return RECT{0, 0, 0, 0};
    return r;
}

// Goes through width and height because QRect's own right and bottom are inclusive, one less than
// those of a RECT.
QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The casts to SHORT keep the sign: during a captured drag the mouse can be left of or above the
// view, and 0xFFFB has to read as -5, not 65531.
POINT PointFromLParam(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
}

// Which picture column each destination pixel of a stretched row shows, by error accumulation:
// destination pixel i shows source pixel trunc(i × count / dstCount).
void ErrorStretchColumns(int count, int dstCount, std::vector<int>& columns)
{
    columns.resize(static_cast<std::size_t>(std::max(0, dstCount)));
    // Enlarging 2 columns to 4 gives 0, 0, 1, 1. Shrinking 5 to 2 gives 0, 2: after the first
    // pixel the error is 5, and the inner loop takes off 2 twice.
    int sx = 0, error = 0;
    for (int i = 0; i < dstCount; ++i) {
        columns[static_cast<std::size_t>(i)] = sx;
        error += count;
        while (error >= dstCount && sx < count - 1) {
            error -= dstCount;
            ++sx;
        }
        // At the last source column the loop above no longer reduces the error, so it is cut back
        // here and cannot grow along the rest of the row.
        if (error >= dstCount)
            error %= dstCount;
    }
}

// Where the shown bytes of one picture pixel are: 16-bit samples show their high byte, 16-bit
// grey shows it in all three channels, 5-5-5 pixels are expanded.
struct PixelLayout {
    // Size of one pixel in bytes, and the step from one column to the next.
    int bytes = 0;
    // Byte offsets of the shown channels within the pixel; unused for packed 5-5-5 pixels, whose
    // channels share bytes.
    int blue = 0, green = 1, red = 2;
    bool packed555 = false;
};

// Returns false for a format that has no direct layout; palette pictures are handled before this
// is asked.
bool LayoutOf(const CDIB& picture, PixelLayout* layout)
{
    // The named formats are tested before the bit counts: 16-bit grey also takes two bytes a pixel
    // and would otherwise be read as packed 5-5-5. In the 64-bit format red comes first, so the
    // high bytes of blue, green and red are at 5, 3 and 1.
    const int format = picture.GetPixelFormat();
    if (format == PF_RGB64)
        *layout = PixelLayout{8, 5, 3, 1, false};
    else if (format == PF_GREY16)
        *layout = PixelLayout{2, 1, 1, 1, false};
    else if (picture.GetBitCount() == 24)
        *layout = PixelLayout{3, 0, 1, 2, false};
    else if (picture.GetBitCount() == 32)
        *layout = PixelLayout{4, 0, 1, 2, false};
    else if (picture.GetBitCount() == 16)
        *layout = PixelLayout{2, 0, 0, 0, true};
    else
        return false;
    return true;
}

// Destination pixels 0..count-1 show picture pixels columns[0..count-1] of the row, through the
// table when there is one.
template <int Bytes, int Blue, int Green, int Red>
void GatherRow(const BYTE* row, const int* columns, int count, const BYTE* table, BYTE* out)
{
    // The test for a table stands outside the loop, so that neither loop has to branch for each
    // pixel.
    if (!table) {
        for (int k = 0; k < count; ++k) {
            const BYTE* p = row + static_cast<std::ptrdiff_t>(Bytes) * columns[k];
            out[3 * k] = p[Blue];
            out[3 * k + 1] = p[Green];
            out[3 * k + 2] = p[Red];
        }
        return;
    }
    for (int k = 0; k < count; ++k) {
        const BYTE* p = row + static_cast<std::ptrdiff_t>(Bytes) * columns[k];
        out[3 * k] = table[p[Blue]];
        out[3 * k + 1] = table[p[Green]];
        out[3 * k + 2] = table[p[Red]];
    }
}

// The same for packed pixels. Five bits are moved up by three with the low bits left at zero, so a
// full channel of 31 shows as 248, not 255.
void GatherRow555(const BYTE* row, const int* columns, int count, const BYTE* table, BYTE* out)
{
    for (int k = 0; k < count; ++k) {
        std::uint16_t v;
        // Copied bytewise, as the row pointer carries no promise of 16-bit alignment.
        std::memcpy(&v, row + 2 * static_cast<std::ptrdiff_t>(columns[k]), 2);
        const BYTE blue = static_cast<BYTE>((v & 31) << 3), green = static_cast<BYTE>(((v >> 5) & 31) << 3),
                   red = static_cast<BYTE>(((v >> 10) & 31) << 3);
        out[3 * k] = table ? table[blue] : blue;
        out[3 * k + 1] = table ? table[green] : green;
        out[3 * k + 2] = table ? table[red] : red;
    }
}

// Picks the loop with the offsets built in. The numbers here repeat those of LayoutOf, so a change
// to one needs the same change in the other.
void GatherRow(const PixelLayout& layout, const BYTE* row, const int* columns, int count, const BYTE* table, BYTE* out)
{
    // Tested first because a packed pixel also has two bytes and would fall through to the grey
    // case at the end.
    if (layout.packed555)
        GatherRow555(row, columns, count, table, out);
    else if (layout.bytes == 3)
        GatherRow<3, 0, 1, 2>(row, columns, count, table, out);
    else if (layout.bytes == 4)
        GatherRow<4, 0, 1, 2>(row, columns, count, table, out);
    else if (layout.bytes == 8)
        GatherRow<8, 5, 3, 1>(row, columns, count, table, out);
    else
        GatherRow<2, 1, 1, 1>(row, columns, count, table, out);
}

// Runs rows [0, count) in one contiguous block a thread, block(thread, begin, end), on the
// threads the area pays for.
template <class Block> void RunRowBlocks(int count, int team, Block&& block)
{
    // With fewer than two rows a thread the work stays on the calling thread: 15 rows for a team
    // of 8 run as one block with index 0.
    if (team <= 1 || count < 2 * team) {
        block(0, 0, count);
        return;
    }
#pragma omp parallel for schedule(static) num_threads(team)
    // Neighbouring blocks share their boundary, so no row is skipped or done twice: 10 rows for 3
    // threads give 0-3, 3-6 and 6-10. The index passed on is that of the block, which is what
    // keeps the scratch rows apart. The product is taken in 64 bits so that it cannot overflow.
    for (int t = 0; t < team; ++t)
        block(t, static_cast<int>(static_cast<long long>(count) * t / team),
              static_cast<int>(static_cast<long long>(count) * (t + 1) / team));
}

// A COLORREF has red in its lowest byte and a QRgb has blue there, so the value cannot be passed
// through unchanged.
QRgb FromColorRef(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// Four points as x, y pairs in fractions of the picture: the two ends first, then the two side
// points. GetGradientPoints turns them into view positions; on a 400 by 200 picture at 1:1 without
// scrolling they are (200, 50), (200, 150), (300, 100) and (100, 100).
LayerViewOptions::LayerViewOptions() : gradientPoints{0.5, 0.25, 0.5, 0.75, 0.75, 0.5, 0.25, 0.5} {}

// Draws the part of the picture that falls into paintRect and reports in outRect, in view
// coordinates, the area the picture takes there. The target needs three bytes a pixel in the order
// blue, green, red. Without a view there is no gamma, no colour management and no smoothing. FALSE
// means bad arguments or a picture that does not reach the rectangle.
BOOL LayerViewDrawImage(CLayerView* view, const CDIBPtr& picture, const RECT* paintRect, QImage& target, RECT* outRect,
                        POINT scroll, int num, int den)
{
    // Lets the rest of the function write the result without asking whether the caller wants it.
    RECT ignored{};
    RECT& out = outRect ? *outRect : ignored;
    out = RECT{0, 0, 0, 0};
    if (!picture.IsValid() || !paintRect || num <= 0 || den <= 0 || target.isNull())
        return FALSE;
    const int W = picture->GetWidth(), H = picture->GetHeight();
    const int N = num, D = den;
    const RECT& P = *paintRect;
    // MulDiv rounds to nearest and can step over a pixel that is partly visible, so at 1:1 and
    // above one more is taken on each side. At 8:1, position 13 gives 1.6, rounded to 2, but pixel
    // 2 starts at 16; the pad brings pixel 1 back, which covers 8 to 15.
    const int pad = D > N ? 0 : 1;
    const int left = std::max(0, MulDiv(P.left + scroll.x, D, N) - pad);
    const int top = std::max(0, MulDiv(P.top + scroll.y, D, N) - pad);
    const int right = std::min(W, MulDiv(P.right + scroll.x, D, N) + pad);
    const int bottom = std::min(H, MulDiv(P.bottom + scroll.y, D, N) + pad);
    const int sw = right - left, sh = bottom - top;
    // The source edges are mapped back to the screen, so the drawn area starts and ends on whole
    // picture pixels and may reach beyond paintRect. The size is the difference of two rounded
    // edges, not a rounded size, so it fits the position.
    const int dl = MulDiv(left, N, D), dt = MulDiv(top, N, D);
    const int dw = MulDiv(right, N, D) - dl, dh = MulDiv(bottom, N, D) - dt;
    out = RECT{dl - scroll.x, dt - scroll.y, dl - scroll.x + dw, dt - scroll.y + dh};
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return FALSE;
    // Pixels are written through a raw pointer below, so this intersection with the target's own
    // rectangle is what keeps the writes inside the image.
    const QRect clip = ToQRect(out).intersected(ToQRect(P)).intersected(target.rect());
    if (clip.isEmpty())
        return TRUE;

    const int bits = picture->GetBitCount();
    const GammaCurve* gamma = view ? &view->GetGammaCurve() : nullptr;
    // A gamma of exactly 1.0 changes nothing, so the 24-bit path can then copy rows or hand them
    // straight to the colour transform.
    const bool applyGamma = gamma && gamma->GetGamma() != 1.0;
    ColorManagerPtr transform;
    if (view && view->GetColorManagerRef())
        transform = view->GetColorManagerRef()->GetManagerForWindow(view->GetSafeHwnd());

    // Only the clipped part is drawn: its destination pixel c is j = j0 + c from the picture's left
    // edge on screen, its row k is i = i0 + k.
    const int j0 = clip.left() - out.left, cw = clip.width();
    // Counted from the top of the drawn area, not of paintRect, since the row and column formulas
    // below start at the picture's top and left.
    const int i0 = clip.top() - out.top, ch = clip.height();
    const std::size_t span = static_cast<std::size_t>(cw) * 3;
    // A repaint is short: past a few threads the wait for the last one costs more than it shares.
    constexpr int kMostPaintThreads = 8;
    const int team = std::min(kMostPaintThreads, orquil::imaging::TeamForSamples(span * static_cast<std::size_t>(ch)));
    // One scratch row a thread, sized from the destination and kept by the view between paints.
    std::vector<BYTE> local;
    // The threads share this buffer in slices of need bytes, starting at need times the block
    // index. It is resized before they start, because growing it later would move the memory under
    // them.
    std::vector<BYTE>& buffer = view ? view->RowBuffer() : local;
    const std::size_t need = span + 4;
    if (buffer.size() < need * static_cast<std::size_t>(team))
        buffer.resize(need * static_cast<std::size_t>(team));
    // bits() may detach a shared image and copy its pixels, so it is called once here and not in
    // the threads.
    uchar* const base = target.bits();
    const qsizetype stride = target.bytesPerLine();
    // Address of the first clipped pixel in row k.
    const auto destination = [&](int k) { return base + (clip.top() + k) * stride + 3 * clip.left(); };
    // Colour management last, from a scratch row; a manager that is off leaves the row as it is.
    const auto finish = [&](const BYTE* shown, BYTE* d) {
        if (!transform->TransformRows(shown, d, 1, cw, static_cast<int>(span)))
            std::memcpy(d, shown, span);
    };

    // Palette pictures: the channels come from a colour table, so gamma is applied to at most 256
    // entries instead of to each pixel.
    if (bits <= 8) {
        // Zeroed, so an index past the end of a short palette shows black.
        RGBQUAD colours[256]{};
        const int count = std::min(256, picture->GetNumColors());
        if (const RGBQUAD* palette = picture->GetPalette())
            std::memcpy(colours, palette, sizeof(RGBQUAD) * static_cast<std::size_t>(count));
        if (gamma)
            gamma->MapTable(colours, count);
        RunRowBlocks(ch, team, [&](int, int begin, int end) {
            // Starts anew in each block: the row above a block's first row belongs to another
            // thread, which may not have written it yet.
            int shownRow = -1;
            for (int k = begin; k < end; ++k) {
                const int i = i0 + k;
                // At 3:1 the rows 0, 1 and 2 give the same picture row, so two of three are
                // copies. The upper bound covers rounding at the lower edge.
                const int sy = std::min(H - 1, top + static_cast<int>(static_cast<long long>(i) * D / N));
                BYTE* d = destination(k);
                // A row showing the same picture row as the one above it is a copy of it.
                if (sy == shownRow) {
                    std::memcpy(d, d - stride, span);
                    continue;
                }
                // Forgets the last row until the new one is complete. If the scan line is missing,
                // the following row must not copy from a row that was skipped.
                shownRow = -1;
                // Scan lines are stored bottom up: the top row of the picture is line H - 1.
                const BYTE* row = picture->GetScanLine(H - 1 - sy);
                if (!row)
                    continue;
                for (int c = 0; c < cw; ++c) {
                    const int j = j0 + c;
                    const int sx = std::min(W - 1, left + static_cast<int>(static_cast<long long>(j) * D / N));
                    // Pixels are packed from the high bits down. With 4 bits an even column is the
                    // upper half of its byte; with 1 bit, column 10 is in byte 1, moved down by 5.
                    // A depth that is none of the three keeps index 0.
                    int index = 0;
                    if (bits == 8)
                        index = row[sx];
                    else if (bits == 4)
                        index = (row[sx / 2] >> ((sx & 1) ? 0 : 4)) & 15;
                    else if (bits == 1)
                        index = (row[sx / 8] >> (7 - (sx & 7))) & 1;
                    const RGBQUAD& colour = colours[index & 255];
                    d[3 * c] = colour.rgbBlue;
                    d[3 * c + 1] = colour.rgbGreen;
                    d[3 * c + 2] = colour.rgbRed;
                }
                shownRow = sy;
            }
        });
        return TRUE;
    }

    PixelLayout layout;
    if (!LayoutOf(*picture, &layout))
        return TRUE;
    // Without gamma the table maps each value to itself, so the box filter can look up its result
    // unconditionally; the nearest-pixel path below passes no table in that case.
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = applyGamma ? gamma->Map(static_cast<BYTE>(v)) : static_cast<BYTE>(v);

    // Used only for shrinking and only when the view asks for it. The order is average, gamma
    // table, then colour transform.
    if (D > N && view && view->GetSmoothShrink()) {
        // Box filter: every screen pixel averages the block of picture pixels it covers.
        const int bytes = layout.bytes;
        const int offsets[3] = {layout.blue, layout.green, layout.red};
        const bool packed = layout.packed555;
        RunRowBlocks(ch, team, [&](int thread, int begin, int end) {
            BYTE* scratch = buffer.data() + need * static_cast<std::size_t>(thread);
            for (int k = begin; k < end; ++k) {
                const int i = i0 + k;
                const int y0 = std::min(H - 1, top + static_cast<int>(static_cast<long long>(i) * D / N));
                // The end of a block is the start of the next, so blocks neither overlap nor leave
                // gaps: at 2:5, screen row 0 averages picture rows 0-1 and row 1 averages 2-4. The
                // outer maximum keeps at least one row in the block at the picture's edge.
                const int y1 =
                    std::max(y0 + 1, std::min(H, top + static_cast<int>(static_cast<long long>(i + 1) * D / N)));
                BYTE* d = destination(k);
                // Written straight to the screen row unless a colour transform still has to read
                // the result.
                BYTE* o = transform ? scratch : d;
                for (int c = 0; c < cw; ++c) {
                    const int j = j0 + c;
                    const int x0 = std::min(W - 1, left + static_cast<int>(static_cast<long long>(j) * D / N));
                    const int x1 =
                        std::max(x0 + 1, std::min(W, left + static_cast<int>(static_cast<long long>(j + 1) * D / N)));
                    // 64-bit sums, since at strong shrinking one block can hold very many pixels.
                    unsigned long long sum[3] = {0, 0, 0};
                    for (int yy = y0; yy < y1; ++yy) {
                        const BYTE* row = picture->GetScanLine(H - 1 - yy);
                        for (int xx = x0; xx < x1; ++xx) {
                            const BYTE* p = row + static_cast<std::ptrdiff_t>(bytes) * xx;
                            if (packed) {
                                std::uint16_t v;
                                std::memcpy(&v, p, 2);
                                sum[0] += (v & 31u) << 3;
                                sum[1] += ((v >> 5) & 31u) << 3;
                                sum[2] += ((v >> 10) & 31u) << 3;
                                continue;
                            }
                            for (int s = 0; s < 3; ++s)
                                sum[s] += p[offsets[s]];
                        }
                    }
                    // At least 1, because both ranges hold at least one pixel; the division below
                    // relies on it.
                    const unsigned long long n =
                        static_cast<unsigned long long>(x1 - x0) * static_cast<unsigned long long>(y1 - y0);
                    // The mean rounds to nearest: a truncated one darkens every shrunken view.
                    for (int s = 0; s < 3; ++s)
                        o[3 * c + s] = table[(sum[s] + n / 2) / n];
                }
                if (transform)
                    finish(o, d);
            }
        });
        return TRUE;
    }

    // 24-bit rows at 1:1 are read in place; other rows pick their columns from a map made once.
    const bool inPlace = layout.bytes == 3 && N == D;
    // Relative to the left edge of the drawn area, and made for its full width. The rows then
    // start reading at entry j0 when only a part of it is repainted, so a partial repaint picks
    // the same columns as a full one.
    std::vector<int> columns;
    if (!inPlace) {
        if (layout.bytes == 4) {
            columns.resize(static_cast<std::size_t>(dw));
            // The index stays below sw because j is below dw: with 100 columns shown on 250
            // pixels, the last one gives 249 × 100 / 250 = 99.
            for (int j = 0; j < dw; ++j)
                columns[static_cast<std::size_t>(j)] = static_cast<int>(static_cast<long long>(j) * sw / dw);
        } else if (N == D) {
            // At 1:1 each pixel shows the column with its own number; the map is needed only
            // because the bytes have to be rearranged.
            columns.resize(static_cast<std::size_t>(dw));
            for (int j = 0; j < dw; ++j)
                columns[static_cast<std::size_t>(j)] = j;
        } else {
            ErrorStretchColumns(sw, dw, columns);
        }
    }
    RunRowBlocks(ch, team, [&](int thread, int begin, int end) {
        BYTE* scratch = buffer.data() + need * static_cast<std::size_t>(thread);
        int shownRow = -1;
        for (int k = begin; k < end; ++k) {
            const int i = i0 + k;
            const int offset = static_cast<int>(static_cast<float>(i) * static_cast<float>(D) / static_cast<float>(N));
            const int r = std::max(0, std::min(H - 1, (H - 1) - offset - top));
            BYTE* d = destination(k);
            if (r == shownRow) {
                // The row above is already in its final form, gamma and colour transform included,
                // so the copy saves both.
                std::memcpy(d, d - stride, span);
                continue;
            }
            shownRow = -1;
            const BYTE* row = picture->GetScanLine(r);
            if (!row)
                continue;
            // The column map counts from the left edge of the drawn area, so the row pointer has
            // to start there too.
            row += static_cast<std::ptrdiff_t>(layout.bytes) * left;
            BYTE* o = transform ? scratch : d;
            // What the colour transform reads: the scratch row as a rule, or the picture's own row
            // when nothing had to be changed in it.
            const BYTE* shown = o;
            if (!inPlace) {
                GatherRow(layout, row, columns.data() + j0, cw, applyGamma ? table : nullptr, o);
            } else if (applyGamma) {
                // Only the clipped columns are mapped, starting j0 pixels into the drawn area.
                MapBytesThroughTable(row + 3 * static_cast<std::ptrdiff_t>(j0), o, span, table);
            } else if (transform) {
                // No copy into the scratch row: the transform reads the picture and writes to the
                // screen row.
                shown = row + 3 * static_cast<std::ptrdiff_t>(j0);
            } else {
                std::memcpy(d, row + 3 * static_cast<std::ptrdiff_t>(j0), span);
            }
            if (transform)
                finish(shown, d);
            // Set last, once the row is complete and may serve as the source for a copy.
            shownRow = r;
        }
    });
    return TRUE;
}

CLayerView::CLayerView(QWidget* parent) : CWnd(parent)
{
    g_cursorSuppressed = false;
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background before a paint, so PaintInto has to fill whatever the
    // picture leaves free in the painted rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Enough for one row of 4094 pixels; LayerViewDrawImage enlarges it for wider rows or more
    // threads and the size is then kept.
    m_rowBuffer.resize(12288);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar->hide();
    m_vbar->hide();
    // Builds the handler for one bar. It translates the bar's actions into system scroll codes, so
    // both bars end up in OnHScroll and OnVScroll like a scroll message would.
    const auto track = [this](Qt::Orientation orientation) {
        return [this, orientation](int action) {
            // Set while UpdateScrollBars and ScrollBy move the bars themselves; reacting then
            // would scroll a second time.
            if (m_settingBars)
                return;
            QScrollBar* bar = orientation == Qt::Horizontal ? m_hbar : m_vbar;
            UINT code = SB_ENDSCROLL + 1;
            switch (action) {
            // The horizontal names serve both bars, since SB_LINELEFT and SB_LINEUP, and the other
            // pairs, have the same values.
            case QAbstractSlider::SliderSingleStepSub: code = SB_LINELEFT; break;
            case QAbstractSlider::SliderSingleStepAdd: code = SB_LINERIGHT; break;
            case QAbstractSlider::SliderPageStepSub: code = SB_PAGELEFT; break;
            case QAbstractSlider::SliderPageStepAdd: code = SB_PAGERIGHT; break;
            case QAbstractSlider::SliderToMinimum: code = SB_LEFT; break;
            case QAbstractSlider::SliderToMaximum: code = SB_RIGHT; break;
            case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
            default: return;
            }
            // At this signal Qt has already moved the slider position but not yet the value, so
            // value() would still give the old place.
            const UINT pos = static_cast<UINT>(bar->sliderPosition());
            if (orientation == Qt::Horizontal)
                OnHScroll(code, pos);
            else
                OnVScroll(code, pos);
        };
    };
    connect(m_hbar, &QAbstractSlider::actionTriggered, this, track(Qt::Horizontal));
    connect(m_vbar, &QAbstractSlider::actionTriggered, this, track(Qt::Vertical));
}

// Both masks belong to the view. The working one exists here only if a gesture was begun and never
// handed over.
CLayerView::~CLayerView()
{
    if (m_selection) {
        m_selection->Free();
        delete m_selection;
    }
    if (m_working) {
        m_working->Free();
        delete m_working;
    }
}

// Takes effect at the next SetImage; masks that exist already stay as they are.
void CLayerView::SetSelectionModeFlag(BOOL on)
{
    g_selectionModeFlag = on != 0;
}

// The bound of 1 guards against a platform value of 0. TrackShapeSelection uses half of the
// result.
int CLayerView::DragDistance()
{
    return std::max(1, QGuiApplication::styleHints()->startDragDistance());
}

// The area left for the picture, without the scroll bars and never negative. isVisibleTo is used
// because isVisible would report a bar as hidden for as long as the view itself is not on screen.
RECT CLayerView::GetClientRect() const
{
    int w = width(), h = height();
    if (m_vbar && m_vbar->isVisibleTo(this))
        w -= m_vbar->sizeHint().width();
    if (m_hbar && m_hbar->isVisibleTo(this))
        h -= m_hbar->sizeHint().height();
    return RECT{0, 0, std::max(0, w), std::max(0, h)};
}

// Equal limits on an axis mean that the picture fits there and cannot be scrolled. Either pointer
// may be null.
void CLayerView::GetScrollLimits(POINT* minimum, POINT* maximum) const
{
    if (minimum)
        *minimum = m_scrollMin;
    if (maximum)
        *maximum = m_scrollMax;
}

// Changes the zoom around the point in the middle of the view. Zero and negative parts are
// refused, because both numbers are used as divisors.
void CLayerView::SetZoom(int num, int den)
{
    if (num <= 0 || den <= 0)
        return;
    if (num == m_num && den == m_den)
        return;
    if (!m_image.IsValid()) {
        m_num = num;
        m_den = den;
        CenterOn(nullptr, FALSE);
    } else {
        const RECT c = GetClientRect();
        // Has to be worked out with the old zoom, before the new one is stored. With a client
        // width of 800, a scroll of 100 and a change from 1:1 to 2:1, the middle is picture column
        // 500, and CenterOn then scrolls to 1000 - 400 = 600.
        POINT centre{MulDiv(c.right / 2 + m_scroll.x, m_den, m_num), MulDiv(c.bottom / 2 + m_scroll.y, m_den, m_num)};
        m_num = num;
        m_den = den;
        CenterOn(&centre, TRUE);
    }
    update();
    // The outline is sized in picture pixels, so it grows and shrinks with the zoom.
    UpdateBrushCursor();
}

void CLayerView::GetZoom(int* num, int* den) const
{
    if (num)
        *num = m_num;
    if (den)
        *den = m_den;
}

double CLayerView::GetZoomFactor() const
{
    return static_cast<double>(m_num) / static_cast<double>(m_den);
}

// Recomputes the scroll limits for the present picture, zoom and client size and then scrolls so
// that the picture point is in the middle, as far as the limits allow. A null point stands for the
// picture's top left corner.
void CLayerView::CenterOn(const POINT* imagePoint, BOOL redraw)
{
    const POINT c = imagePoint ? *imagePoint : POINT{0, 0};
    const int zw = m_image.IsValid() ? MulDiv(m_image->GetWidth(), m_num, m_den) : 0;
    const int zh = m_image.IsValid() ? MulDiv(m_image->GetHeight(), m_num, m_den) : 0;
    const RECT client = GetClientRect();
    const int cw = client.right, ch = client.bottom;
    if (zw < cw) {
        // A picture that fits is centred by a fixed negative scroll: 300 pixels in a view of 800
        // give -250 for both limits, so the picture starts at 250.
        m_scrollMin.x = m_scrollMax.x = -((cw - zw) / 2);
    } else {
        m_scrollMin.x = 0;
        m_scrollMax.x = zw - cw;
    }
    if (zh < ch) {
        m_scrollMin.y = m_scrollMax.y = -((ch - zh) / 2);
    } else {
        m_scrollMin.y = 0;
        m_scrollMax.y = zh - ch;
    }
    const POINT old = m_scroll;
    // Clamped to the limits just set, so a point near the border comes as close to the middle as
    // it can without showing background.
    m_scroll.x = std::max(m_scrollMin.x, std::min(m_scrollMax.x, MulDiv(c.x, m_num, m_den) - cw / 2));
    m_scroll.y = std::max(m_scrollMin.y, std::min(m_scrollMax.y, MulDiv(c.y, m_num, m_den) - ch / 2));
    // The flag only decides about this repaint request; limits and scroll are set in either case.
    if ((old.x != m_scroll.x || old.y != m_scroll.y) && redraw)
        update();
    if (m_showScrollBars)
        UpdateScrollBars(redraw);
}

// Brings the ranges, pages and positions of the bars in line with the picture. Showing or hiding
// one bar changes the room for the other, so the method may run again through RecenterAfterResize
// and CenterOn.
void CLayerView::UpdateScrollBars(BOOL)
{
    const int zw = m_image.IsValid() ? MulDiv(m_image->GetWidth(), m_num, m_den) : 0;
    const int zh = m_image.IsValid() ? MulDiv(m_image->GetHeight(), m_num, m_den) : 0;
    const RECT before = GetClientRect();
    m_settingBars = true;
    // A bar shows only while its range is larger than its page, as a system scroll bar does.
    m_hbar->setRange(0, std::max(0, zw - before.right));
    m_hbar->setPageStep(std::max(1, before.right));
    // A centred picture has a negative scroll, which the bar shows as 0.
    m_hbar->setValue(std::max(0, m_scroll.x));
    m_hbar->setVisible(zw > before.right);
    RECT after = GetClientRect();
    // The vertical bar is dealt with only if the horizontal one did not change the client area.
    // Otherwise its range would be based on an outdated height, and the pass started below sets it
    // instead.
    if (after.right == before.right && after.bottom == before.bottom) {
        m_vbar->setRange(0, std::max(0, zh - after.bottom));
        m_vbar->setPageStep(std::max(1, after.bottom));
        m_vbar->setValue(std::max(0, m_scroll.y));
        m_vbar->setVisible(zh > after.bottom);
        after = GetClientRect();
    }
    m_settingBars = false;
    PositionScrollBars();
    // A bar that came or went resized the client area: recompute as a size change would.
    if ((after.right != before.right || after.bottom != before.bottom) && m_barDepth < 4) {
        // The depth limit ends the case where the two bars keep switching each other on and off.
        ++m_barDepth;
        RecenterAfterResize();
        --m_barDepth;
    }
}

// The bars lie along the bottom and right edges. Each is shortened by the thickness of the other,
// which leaves the corner free when both show; a hidden bar counts as thickness 0.
void CLayerView::PositionScrollBars()
{
    const int vw = m_vbar->isVisibleTo(this) ? m_vbar->sizeHint().width() : 0;
    const int hh = m_hbar->isVisibleTo(this) ? m_hbar->sizeHint().height() : 0;
    m_hbar->setGeometry(0, height() - hh, width() - vw, hh);
    m_vbar->setGeometry(width() - vw, 0, vw, height() - hh);
}

// Sets the position without asking for a repaint, which is left to the caller.
void CLayerView::CenterOnImage()
{
    if (!m_image.IsValid())
        return;
    const POINT c{m_image->GetWidth() / 2, m_image->GetHeight() / 2};
    CenterOn(&c, FALSE);
}

// Recomputes the limits after the client area changed, with the top left position kept. At 1:1
// with a client width of 600 and a scroll of 200 the middle is 500, and CenterOn returns to 200.
// Only the new limits can move it: a 1000 wide picture in a client of 900 is pulled back to 100.
void CLayerView::RecenterAfterResize()
{
    if (!m_image.IsValid())
        return;
    const int zw = MulDiv(m_image->GetWidth(), m_num, m_den);
    const int zh = MulDiv(m_image->GetHeight(), m_num, m_den);
    const RECT client = GetClientRect();
    // The visible extent of the picture, at most the client width.
    const int vw = client.right >= zw ? zw : client.right;
    const int vh = client.bottom >= zh ? zh : client.bottom;
    const POINT c{MulDiv(vw / 2 + m_scroll.x, m_den, m_num), MulDiv(vh / 2 + m_scroll.y, m_den, m_num)};
    CenterOn(&c, TRUE);
}

// Widened to 64 bits before multiplying. The division cuts toward zero, so at 4:1 the zoomed
// positions from -3 to 3 all give picture column 0.
POINT CLayerView::ViewToImage(POINT p) const
{
    if (m_num == 0)
        return POINT{0, 0};
    return POINT{static_cast<LONG>((static_cast<long long>(p.x) + m_scroll.x) * m_den / m_num),
                 static_cast<LONG>((static_cast<long long>(p.y) + m_scroll.y) * m_den / m_num)};
}

// Gives the top left corner of the picture pixel on screen. Going to the picture and back
// therefore snaps a point to its pixel: at 4:1 without scroll, 13 becomes 3 and then 12.
POINT CLayerView::ImageToView(POINT p) const
{
    if (m_den == 0)
        return POINT{0, 0};
    return POINT{static_cast<LONG>(static_cast<long long>(p.x) * m_num / m_den - m_scroll.x),
                 static_cast<LONG>(static_cast<long long>(p.y) * m_num / m_den - m_scroll.y)};
}

RECT CLayerView::ViewToImageRect(RECT r) const
{
    const POINT a = ViewToImage(POINT{r.left, r.top}), b = ViewToImage(POINT{r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

RECT CLayerView::ImageToViewRect(RECT r) const
{
    const POINT a = ImageToView(POINT{r.left, r.top}), b = ImageToView(POINT{r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
}

// The result names the last visible pixel, not the one after it: a picture 100 wide that is fully
// in view gives right = 99. Without a picture the output is left untouched.
void CLayerView::GetVisibleImageRect(RECT* out) const
{
    if (!out || !m_image.IsValid())
        return;
    RECT r = ViewToImageRect(GetClientRect());
    const int w = m_image->GetWidth(), h = m_image->GetHeight();
    // The inner maximum keeps the upper bound at 0 or more, since std::clamp needs ordered bounds.
    r.left = std::clamp<LONG>(r.left, 0, std::max(0, w - 1));
    r.right = std::clamp<LONG>(r.right, 0, std::max(0, w - 1));
    r.top = std::clamp<LONG>(r.top, 0, std::max(0, h - 1));
    r.bottom = std::clamp<LONG>(r.bottom, 0, std::max(0, h - 1));
    *out = r;
}

// Relies on the limits of the last CenterOn, where minimum and maximum differ only on an axis that
// can scroll.
BOOL CLayerView::IsImageLargerThanView() const
{
    return (m_scrollMin.x < m_scrollMax.x || m_scrollMin.y < m_scrollMax.y) ? TRUE : FALSE;
}

// Replaces the picture. The scroll limits are brought up to date later, when the posted message
// arrives, not on return.
void CLayerView::SetImage(CDIBPtr dib, BOOL redraw, BOOL makeSelectionMask)
{
    // When width and height both change, the scroll is converted so that the same part of the
    // scene stays in the middle. This needs the old picture's size, so it comes before the new one
    // is stored. If a width of 1000 becomes 500, a middle at column 600 moves to 300.
    if (m_image.IsValid() && dib.IsValid() && m_image->GetWidth() != dib->GetWidth() &&
        m_image->GetHeight() != dib->GetHeight() && m_image->GetWidth() > 0 && m_image->GetHeight() > 0) {
        const RECT client = GetClientRect();
        POINT c{MulDiv(client.right / 2 + m_scroll.x, m_den, m_num),
                MulDiv(client.bottom / 2 + m_scroll.y, m_den, m_num)};
        c.x = MulDiv(c.x, dib->GetWidth(), m_image->GetWidth());
        c.y = MulDiv(c.y, dib->GetHeight(), m_image->GetHeight());
        // Not clamped yet, as the limits still belong to the old picture; the handler of
        // WM_LAYERVIEW_IMAGE_CHANGED does both.
        m_scroll.x = MulDiv(c.x, m_num, m_den) - client.right / 2;
        m_scroll.y = MulDiv(c.y, m_num, m_den) - client.bottom / 2;
    }
    m_image = std::move(dib);
    if (redraw && GetSafeHwnd())
        update();
    if (GetSafeHwnd())
        PostMessage(GetSafeHwnd(), WM_LAYERVIEW_IMAGE_CHANGED, 0, 0);
    // An existing mask is kept, so replacing the picture does not drop the selection.
    if (makeSelectionMask && m_image.IsValid() && !m_selection && g_selectionModeFlag)
        m_selection = new SelectionMask(m_image->GetWidth(), m_image->GetHeight());
    UpdateBrushCursor();
}

void CLayerView::GetDisplayOptions(LayerViewOptions* out) const
{
    if (out)
        *out = m_options;
}

// Takes over a full set of options. The differences that need action are worked out first, while
// the old values are still there to compare with.
void CLayerView::SetDisplayOptions(const LayerViewOptions* in)
{
    if (!in)
        return;
    bool repaint = false;
    if (in->gamma != m_options.gamma || std::isnan(in->gamma)) {
        // An infinite or undefined gamma is replaced by 1.0, which leaves the picture as it is.
        m_gamma.SetGamma(std::isfinite(in->gamma) ? in->gamma : 1.0);
        repaint = true;
    }
    if (in->animateOutline != m_options.animateOutline && in->animateOutline)
        StartAntsTimer();
    const bool modeChanged = in->mouseMode != m_options.mouseMode;
    // The anchor, the band and the freehand trail belong to the old mode and would be misread by
    // the new one.
    if (modeChanged)
        ResetSelectionDrag();
    if (!IsGradientKind(in->toolCursorKind))
        CDrawingCursorManager::Instance().SetGradientCursor(nullptr);
    // Compared before the copy: a new background alone repaints too.
    repaint = repaint || in->background != m_options.background;
    // From here on the old options are gone, so a further comparison has to go above this line.
    m_options = *in;
    if (repaint)
        update();
}

// Takes effect with the repaint, since the drawing code asks the manager for a transform each
// time. A null pointer switches colour management off.
BOOL CLayerView::SetColorManager(std::shared_ptr<CMultiMonitorColorManager> manager)
{
    m_colorManager = std::move(manager);
    update();
    return TRUE;
}

// The view takes ownership of the mask and frees the one it had. Passing the current mask again
// only repaints, and null removes the selection.
void CLayerView::ReplaceSelectionMask(SelectionMask* mask)
{
    if (m_selection && m_selection != mask) {
        m_selection->Free();
        delete m_selection;
    }
    m_selection = mask;
    update();
}

// Ten ticks a second; each moves the pattern by one of its 8 phases, so the pattern repeats every
// 0.8 seconds.
void CLayerView::StartAntsTimer()
{
    if (GetSafeHwnd())
        m_antsTimer = ::SetTimer(GetSafeHwnd(), kLayerViewAntsTimer, 100);
}

void CLayerView::KillAntsTimer()
{
    if (GetSafeHwnd() && m_antsTimer)
        ::KillTimer(GetSafeHwnd(), kLayerViewAntsTimer);
    m_antsTimer = 0;
}

// The timer is started only on the change from off to on.
void CLayerView::EnableOutlineAnimation(BOOL on)
{
    if (!m_options.animateOutline && on)
        StartAntsTimer();
    m_options.animateOutline = on;
    update();
}

// Stops the movement but not the drawing: the option stays set, so OverlayBand still shows the
// outline, standing still.
void CLayerView::StopOutlineAnimation()
{
    KillAntsTimer();
}

void CLayerView::InvalidateImageRect(const RECT* imageRect, BOOL erase)
{
    if (!imageRect)
        return;
    const RECT r = ImageToViewRect(*imageRect);
    InvalidateRect(&r, erase);
}

// The margin of 8 pixels covers the handles, which stick out 4 pixels from the frame.
void CLayerView::InvalidateImageRectInflated(const RECT* imageRect, BOOL erase)
{
    if (!imageRect)
        return;
    RECT r = ImageToViewRect(*imageRect);
    r = RECT{r.left - 8, r.top - 8, r.right + 8, r.bottom + 8};
    InvalidateRect(&r, erase);
}

// Only stores the frame, in picture coordinates; a null rectangle removes it. To move a frame
// cleanly, call InvalidateFrameRect before and after, since that works on the stored position.
void CLayerView::SetFrameRect(const RECT* imageRect, BOOL handles)
{
    m_frame = imageRect ? *imageRect : RECT{0, 0, 0, 0};
    m_frameHandles = handles;
}

void CLayerView::InvalidateFrameRect(BOOL erase)
{
    if (!GetSafeHwnd())
        return;
    InvalidateImageRectInflated(&m_frame, erase);
}

// Handles are numbered row by row from the top left, skipping the middle: 1 to 3 on top, 4 and 5
// at the sides, 6 to 8 at the bottom. Opposite handles thus add up to 9. For a frame {100, 100,
// 300, 200}, handle 2 is {196, 96, 204, 104}. Another number gives an empty rectangle.
RECT CLayerView::GetHandleRect(const RECT& v, int index)
{
    const int cx = (v.left + v.right) / 2, cy = (v.top + v.bottom) / 2;
    POINT p{0, 0};
    switch (index) {
    case 1: p = {v.left, v.top}; break;
    case 2: p = {cx, v.top}; break;
    case 3: p = {v.right, v.top}; break;
    case 4: p = {v.left, cy}; break;
    case 5: p = {v.right, cy}; break;
    case 6: p = {v.left, v.bottom}; break;
    case 7: p = {cx, v.bottom}; break;
    case 8: p = {v.right, v.bottom}; break;
    default: return RECT{0, 0, 0, 0};
    }
    return RECT{p.x - 4, p.y - 4, p.x + 4, p.y + 4};
}

// Returns 0 for no handle. On a small frame the handles overlap, and the lowest number wins.
int CLayerView::HitTestFrameHandle(POINT p) const
{
    const RECT v = ImageToViewRect(m_frame);
    for (int i = 1; i <= 8; ++i) {
        const RECT h = GetHandleRect(v, i);
        if (p.x >= h.left && p.x < h.right && p.y >= h.top && p.y < h.bottom)
            return i;
    }
    return 0;
}

// Scales the stored fractions by the picture size and the zoom, then takes off the scroll. The
// order of the points is the one HitTestGradientHandles relies on.
void CLayerView::GetGradientPoints(POINT out[4]) const
{
    const double z = GetZoomFactor();
    const int w = m_image.IsValid() ? m_image->GetWidth() : 0, h = m_image.IsValid() ? m_image->GetHeight() : 0;
    for (int i = 0; i < 4; ++i) {
        out[i].x = static_cast<LONG>(m_options.gradientPoints[2 * i] * w * z) - m_scroll.x;
        out[i].y = static_cast<LONG>(m_options.gradientPoints[2 * i + 1] * h * z) - m_scroll.y;
    }
}

// Scrolls by zoomed pixels within the limits and keeps the anchor of a running drag and the scroll
// bars in step.
void CLayerView::ScrollBy(int dx, int dy)
{
    const int animate = m_options.animateOutline;
    m_options.animateOutline = 0;
    const POINT old = m_scroll;
    m_scroll.x = std::max(m_scrollMin.x, std::min(m_scrollMax.x, m_scroll.x + dx));
    m_scroll.y = std::max(m_scrollMin.y, std::min(m_scrollMax.y, m_scroll.y + dy));
    // The distance really moved, which can be less than asked: from 95 with a maximum of 100, a
    // step of 20 moves by 5, and the anchor may shift by no more than that.
    const int ax = m_scroll.x - old.x, ay = m_scroll.y - old.y;
    // The anchor is in view coordinates, so it has to travel with the picture. The value 32767
    // marks that there is no drag; while a selection is being moved the anchor stays where it is.
    if (m_bandVisible && m_dragAnchor.x != 32767 && !m_moving) {
        // The band stays attached to the picture.
        m_dragAnchor.x -= ax;
        m_dragAnchor.y -= ay;
    }
    if (m_showScrollBars) {
        m_settingBars = true;
        m_hbar->setValue(std::max(0, m_scroll.x));
        m_vbar->setValue(std::max(0, m_scroll.y));
        m_settingBars = false;
    }
    // Restored before the repaint request, as the paint reads this option.
    m_options.animateOutline = animate;
    if (ax != 0 || ay != 0)
        update();
}

// Turns a scroll code into a target position and passes the difference to ScrollBy, which does the
// clamping. A line is a tenth of the client width, at least 1 pixel, and a page is the full width.
void CLayerView::OnHScroll(UINT code, UINT pos)
{
    const RECT client = GetClientRect();
    const int p = m_scroll.x;
    const int step = std::max(1, client.right / 10);
    int t = p;
    switch (code) {
    case SB_LINELEFT: t = p - step; break;
    case SB_LINERIGHT: t = p + step; break;
    case SB_PAGELEFT: t = p - client.right; break;
    case SB_PAGERIGHT: t = p + client.right; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: t = static_cast<int>(pos); break;
    case SB_LEFT: t = 0; break;
    case SB_RIGHT: t = m_scrollMax.x; break;
    // The end of a scroll moves nothing and sends no notification; it only repaints.
    case SB_ENDSCROLL: update(); return;
    default: break;
    }
    ScrollBy(t - p, 0);
    if (m_notify)
        PostNotify(WM_LAYERVIEW_SCROLLED, 0, 0);
}

// The vertical counterpart, with steps from the client height. The last value of the notification
// tells the direction: 0 for horizontal, 1 for vertical.
void CLayerView::OnVScroll(UINT code, UINT pos)
{
    const RECT client = GetClientRect();
    const int p = m_scroll.y;
    const int step = std::max(1, client.bottom / 10);
    int t = p;
    switch (code) {
    case SB_LINEUP: t = p - step; break;
    case SB_LINEDOWN: t = p + step; break;
    case SB_PAGEUP: t = p - client.bottom; break;
    case SB_PAGEDOWN: t = p + client.bottom; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: t = static_cast<int>(pos); break;
    case SB_TOP: t = 0; break;
    case SB_BOTTOM: t = m_scrollMax.y; break;
    case SB_ENDSCROLL: update(); return;
    default: break;
    }
    ScrollBy(0, t - p);
    if (m_notify)
        PostNotify(WM_LAYERVIEW_SCROLLED, 0, 1);
}

// Posted, not sent: the receiver runs later and sees the view's state of that moment, not of this
// call.
void CLayerView::PostNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_notifyWindow)
        PostMessage(m_notifyWindow, message, wParam, lParam);
}

// ---- painting --------------------------------------------------------------------------------

BOOL CLayerView::DrawImage(const CDIBPtr& picture, const RECT* paintRect, QImage& target, RECT* outRect)
{
    return LayerViewDrawImage(this, picture, paintRect, target, outRect, m_scroll, m_num, m_den);
}

// Fills with the plain background colour unless a usable pattern is set.
void CLayerView::FillBackground(QImage& target, const RECT& rect)
{
    QPainter painter(&target);
    const QRect r = ToQRect(rect);
    const QImage* pattern = m_options.backgroundPattern;
    if (!pattern || pattern->isNull()) {
        painter.fillRect(r, QColor(FromColorRef(m_options.background)));
        return;
    }
    // The tiling is aligned to the parent's client origin so neighbouring views match.
    const QPoint phase = parentWidget() ? mapTo(parentWidget(), QPoint(0, 0)) : QPoint(0, 0);
    // A view 30 pixels from the parent's left edge gets the origin -30, so its first column shows
    // column 30 of the pattern.
    painter.setBrushOrigin(-phase);
    painter.fillRect(r, QBrush(*pattern));
}

// Draws the text in a tool-tip coloured box at the top of the area, centred and shortened with an
// ellipsis if it is too wide. An empty text draws nothing and leaves the output rectangle
// untouched.
void CLayerView::DrawBanner(QImage& target, const RECT& area, RECT* out, const std::u16string& text)
{
    if (text.empty())
        return;
    QPainter painter(&target);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    painter.setFont(font);
    const QString qtext = QString::fromStdU16String(text);
    const QRect inner = ToQRect(area).adjusted(4, 4, -4, -4);
    const QString shown = painter.fontMetrics().elidedText(qtext, Qt::ElideRight, std::max(0, inner.width()));
    QRect box = painter.fontMetrics().boundingRect(inner, Qt::AlignLeft | Qt::AlignTop, shown).adjusted(-4, -4, 4, 4);
    // The box still starts at the area's left edge, so half of the room to its right centres it: a
    // box from 0 to 100 in a width of 400 moves to 150.
    box.moveLeft(box.left() + (area.right - (box.right() + 1)) / 2);
    const QPalette pal = QApplication::palette();
    painter.setPen(pal.color(QPalette::ToolTipText));
    painter.setBrush(pal.color(QPalette::ToolTipBase));
    // drawRect with a one pixel pen covers one pixel more than the rectangle's size, hence the
    // adjustment here and at the other outlines.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box.adjusted(4, 4, -4, -4), Qt::AlignCenter, shown);
    if (out)
        *out = RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
}

// Paints nothing itself: it stores the new band and requests repaints, and OverlayBand draws it
// later. An anchor of 32767 stands for no band and removes the old one.
void CLayerView::DrawSelectionOutline(POINT anchor, POINT end)
{
    const RECT band = anchor.x == 32767 ? RECT{0, 0, 0, 0} : Normalised(anchor, end);
    // The old and the new band are repainted from state; the ants repaint where they are.
    const RECT old = m_lastBand;
    m_lastBand = band;
    // An end of 32767 means no new position and leaves the stored one alone.
    m_dragEnd = end.x == 32767 ? m_dragEnd : end;
    if (!GetSafeHwnd())
        return;
    if (!IsRectEmpty(old)) {
        // The margin takes in the outline's own pixels on all sides, so nothing of the old band is
        // left behind.
        const RECT r{old.left - 1, old.top - 1, old.right + 2, old.bottom + 2};
        InvalidateRect(&r, FALSE);
    }
    if (!IsRectEmpty(band)) {
        const RECT r{band.left - 1, band.top - 1, band.right + 2, band.bottom + 2};
        InvalidateRect(&r, FALSE);
    }
    if (m_options.animateOutline && m_selection) {
        RECT b = m_selection->GetBounds();
        // The mask keeps its place during a move; only m_moveOffset changes, so the area on screen
        // is the bounds plus that offset.
        b = RECT{b.left + m_moveOffset.x, b.top + m_moveOffset.y, b.right + m_moveOffset.x, b.bottom + m_moveOffset.y};
        InvalidateImageRectInflated(&b, FALSE);
    }
}

// Draws what lies over the picture during a selection: the outline of the mask, the rubber band
// and the freehand trail.
void CLayerView::OverlayBand(QImage& target)
{
    // The ants: the whole outline at the current phase, within the time budget.
    if (m_options.animateOutline && m_selection) {
        const RECT b = m_selection->GetBounds();
        if (b.right - b.left > 1 && b.bottom - b.top > 1) {
            const float z = static_cast<float>(m_num) / static_cast<float>(m_den);
            // The move offset is in picture pixels and is zoomed before the scroll is taken off.
            const int ox = static_cast<int>(static_cast<float>(m_moveOffset.x) * z) - m_scroll.x;
            const int oy = static_cast<int>(static_cast<float>(m_moveOffset.y) * z) - m_scroll.y;
            // Rewinds the outline: DrawOutlineStep is called until both indices have passed their
            // runs, so without this a second paint would draw nothing.
            m_selection->rowIndex = m_selection->columnIndex = 0;
            m_selection->calls = 0;
            const DWORD start = GetTickCount();
            // An outline that takes longer than 50 ms is left incomplete in this paint, so that a
            // complicated mask cannot block the window. The unsigned difference also holds when
            // the tick count wraps around.
            while ((m_selection->rowIndex < m_selection->rowRuns.size() ||
                    m_selection->columnIndex < m_selection->columnRuns.size()) &&
                   GetTickCount() - start < 50) {
                m_selection->DrawOutlineStep(target, target.rect(), m_num, m_den, ox, oy);
            }
        }
    }
    // The rubber band: a dotted rectangle in both colours, so it shows on any picture.
    if (m_options.showBand && !IsRectEmpty(m_lastBand)) {
        QPainter painter(&target);
        const QRect r = ToQRect(m_lastBand).adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
        painter.drawRect(r);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(r);
    }
    // Only while the button is held in freehand mode; the trail is in view coordinates and needs
    // two points to make a line.
    if (m_buttonDown && m_options.mouseMode == 4 && m_freehandTrail.size() > 1) {
        QPainter painter(&target);
        painter.setPen(QPen(Qt::white, 1));
        for (std::size_t i = 1; i < m_freehandTrail.size(); ++i)
            painter.drawLine(m_freehandTrail[i - 1].x, m_freehandTrail[i - 1].y, m_freehandTrail[i].x,
                             m_freehandTrail[i].y);
    }
}

// Draws the stored frame in solid black with white dots over it, so it stands out on dark and
// light pictures.
void CLayerView::DrawFrameRect(QImage& target)
{
    if (IsRectEmpty(m_frame))
        return;
    const RECT v = ImageToViewRect(m_frame);
    QPainter painter(&target);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(ToQRect(v).adjusted(0, 0, -1, -1));
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.drawRect(ToQRect(v).adjusted(0, 0, -1, -1));
    if (m_frameHandles) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(QColor(255, 200, 0));
        // The squares come from GetHandleRect, the same source HitTestFrameHandle uses, so a
        // handle is hit exactly where it is drawn.
        for (int i = 1; i <= 8; ++i)
            painter.drawRect(ToQRect(GetHandleRect(v, i)).adjusted(0, 0, -1, -1));
    }
}

// Rebuilds one rectangle of the back buffer: picture, background around it, then the overlays.
// Later steps cover earlier ones, so the order decides what lies on top.
void CLayerView::PaintInto(const RECT& paintRect)
{
    const RECT client = GetClientRect();
    // The buffer follows the client size. The format matches the byte order that
    // LayerViewDrawImage writes.
    if (m_backBuffer.size() != QSize(client.right, client.bottom))
        m_backBuffer = QImage(std::max(1, static_cast<int>(client.right)), std::max(1, static_cast<int>(client.bottom)),
                              QImage::Format_BGR888);
    const RECT P = Intersect(paintRect, client);
    if (IsRectEmpty(P))
        return;
    // Stays empty without a picture, so the whole rectangle is then filled with background.
    RECT O{0, 0, 0, 0};
    // 16-bit samples are read where they are: only the area painted is ever converted.
    if (m_image.IsValid())
        LayerViewDrawImage(this, m_image, &P, m_backBuffer, &O, m_scroll, m_num, m_den);
    // The background around the picture: the paint rectangle less what the picture covers.
    const RECT covered = Intersect(O, P);
    if (IsRectEmpty(covered)) {
        FillBackground(m_backBuffer, P);
    } else {
        // Strips above and below take the full width, those at the sides only the height of the
        // picture, so no pixel is filled twice. With a paint rectangle of 0 to 100 both ways and a
        // picture from 20 to 80, the left strip is {0, 20, 20, 80}.
        if (covered.top > P.top)
            FillBackground(m_backBuffer, RECT{P.left, P.top, P.right, covered.top});
        if (covered.bottom < P.bottom)
            FillBackground(m_backBuffer, RECT{P.left, covered.bottom, P.right, P.bottom});
        if (covered.left > P.left)
            FillBackground(m_backBuffer, RECT{P.left, covered.top, covered.left, covered.bottom});
        if (covered.right < P.right)
            FillBackground(m_backBuffer, RECT{covered.right, covered.top, P.right, covered.bottom});
    }
    DrawOverPicture(m_backBuffer, P);
    if (m_bannerShown)
        DrawBanner(m_backBuffer, client, nullptr, m_bannerText);
    // The last two draw on the whole buffer, not only in the paint rectangle. paintEvent copies
    // just its own rectangle to the screen, and a later paint renews the picture there first.
    OverlayBand(m_backBuffer);
    DrawFrameRect(m_backBuffer);
}

void CLayerView::paintEvent(QPaintEvent* event)
{
    const QRect r = event->rect();
    // QRect's right and bottom are inclusive, so 1 is added to get the exclusive edges of a RECT.
    PaintInto(RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    QPainter painter(this);
    painter.drawImage(r.topLeft(), m_backBuffer, r);
}

void CLayerView::resizeEvent(QResizeEvent* event)
{
    CWnd::resizeEvent(event);
    PositionScrollBars();
    // With a window handle the WM_SIZE case of WindowProc does this instead.
    if (!GetSafeHwnd())
        RecenterAfterResize();
}

// ---- messages and timers ---------------------------------------------------------------------

LRESULT CLayerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const UINT flags = static_cast<UINT>(wParam);
    switch (message) {
    case WM_LBUTTONDOWN: OnLButtonDown(flags, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(flags, PointFromLParam(lParam)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, PointFromLParam(lParam)); return 0;
    case WM_RBUTTONUP: OnRButtonUp(flags, PointFromLParam(lParam)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(flags, PointFromLParam(lParam)); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, PointFromLParam(lParam)); return 0;
    // The base class goes first; the limits are recomputed after it has dealt with the new size.
    case WM_SIZE:
        CWnd::WindowProc(message, wParam, lParam);
        RecenterAfterResize();
        return 0;
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    // IsMouseOverLayerView depends on this flag, because the last mouse position remains inside
    // the view after the mouse has left.
    case WM_MOUSELEAVE: m_mouseInside = FALSE; return CWnd::WindowProc(message, wParam, lParam);
    case WM_LAYERVIEW_STROKE_ENDED: m_buttonReleased = TRUE; return 0;
    case WM_KEYDOWN:
        // The low word of lParam holds the repeat count and the high word the key flags. The base
        // class gets the key as well.
        if (m_layerController && m_controllerEnabled)
            m_layerController->OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    // Posted by SetImage. This is where the scroll limits of the new picture are set.
    case WM_LAYERVIEW_IMAGE_CHANGED:
        if (m_image.IsValid())
            RecenterAfterResize();
        else
            CenterOn(nullptr, TRUE);
        return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CLayerView::OnTimer(UINT_PTR id)
{
    switch (id) {
    case kLayerViewAntsTimer:
        // One cycle: the ants move on by one pixel.
        if (m_selection)
            m_selection->phase = (m_selection->phase + 1) % 8;
        // Without an anchor and an end the call clears the band and requests a repaint around the
        // mask only.
        DrawSelectionOutline(POINT{32767, 32767}, POINT{32767, 32767});
        break;
    case kLayerViewAutoScrollTimer: AutoScrollStep(); break;
    case kLayerViewCursorTimer:
        // Hides the outline within half a second after another window came to the front, when no
        // mouse message would tell the view. The timer ends itself here, and ShowToolCursor sets
        // it again.
        if (!IsViewActive()) {
            if (GetSafeHwnd())
                ::KillTimer(GetSafeHwnd(), kLayerViewCursorTimer);
            HideToolCursor(FALSE);
        }
        break;
    default: break;
    }
}

// ---- tool cursors -------------------------------------------------------------------------------

void CLayerView::SetCursorSuppressed(BOOL suppressed)
{
    // Only stores the wish; a cursor on screen is not hidden by this call.
    g_cursorSuppressed = suppressed != 0;
}

BOOL CLayerView::IsCursorSuppressed()
{
    return g_cursorSuppressed ? TRUE : FALSE;
}

// Returns the topmost ancestor, or null for a window without a parent; the window itself is never
// returned.
QWidget* GetRootParent(const QWidget* window)
{
    QWidget* root = window ? window->parentWidget() : nullptr;
    while (root && root->parentWidget())
        root = root->parentWidget();
    return root;
}

// Judges by the last position that OnMouseMove stored, not by where the pointer is now. Anything
// that is not a layer view gives FALSE.
BOOL IsMouseOverLayerView(const CWnd* view)
{
    const auto* canvas = dynamic_cast<const CLayerView*>(view);
    if (!canvas || !canvas->m_mouseInside)
        return FALSE;
    // The client rectangle leaves the scroll bars out.
    const RECT client = canvas->GetClientRect();
    const POINT p = canvas->m_lastPoint;
    if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom)
        return FALSE;
    // A side effect of the question: finding the mouse inside ends the suppression of tool
    // cursors, so a caller that places a cursor may show it again.
    g_cursorSuppressed = false;
    return TRUE;
}

// Tells whether the tool cursor may show: the window that holds the view has to be the active one.
BOOL CLayerView::IsViewActive() const
{
    // A view that is not on screen yet (tests, start-up) counts as active.
    if (!isVisible())
        return TRUE;
    QWidget* foreground = QApplication::activeWindow();
    QWidget* root = GetRootParent(this);
    // A view without a parent is its own top window.
    if (!root)
        root = window();
    if (foreground && foreground == root)
        return TRUE;
    // Otherwise only the brush outline itself may be in front (or nothing at all, with no outline).
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    return foreground == static_cast<QWidget*>(manager.GetBrushCursor()) ? TRUE : FALSE;
}

// A gradient cursor is taken out of the manager in either case. A brush outline is only hidden, so
// it can come back without being rebuilt, unless the caller discards it.
void CLayerView::HideToolCursor(BOOL discard)
{
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    if (IsGradientKind(m_options.toolCursorKind)) {
        manager.SetGradientCursor(nullptr);
        return;
    }
    if (discard)
        manager.SetBrushCursor(nullptr);
    else if (CDrawingCursor* cursor = manager.GetBrushCursor())
        cursor->hide();
}

// Creates the tool cursor if there is none, brings its size and place up to date and shows it.
// Size and edge are in picture pixels; null keeps those of the existing cursor.
void CLayerView::ShowToolCursor(BOOL show, const int* size, const int* edge, const POINT* cloneSource,
                                const POINT* cloneTarget)
{
    if (m_options.cursorClass != 0)
        return;
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    // HideToolCursor and UpdateBrushCursor take this mutex again while it is held here, so it has
    // to be one that the same thread may lock repeatedly.
    std::lock_guard lock(manager.Mutex());
    const int kind = m_options.toolCursorKind;
    // Watches for the view losing the foreground; see the cursor case in OnTimer.
    if (kind == 2 && GetSafeHwnd())
        ::SetTimer(GetSafeHwnd(), kLayerViewCursorTimer, 500);
    if (!show || (kind == 2 && !IsViewActive())) {
        HideToolCursor(FALSE);
        return;
    }
    // With a tool cursor showing, a drag belongs to the tool and must not scroll the picture.
    m_panning = FALSE;
    const double z = GetZoomFactor();
    const int e = edge ? static_cast<int>(*edge * z + 0.5) : 0;
    // The second branch is taken only for a gradient kind that has no cursor yet; an existing
    // cursor of either sort goes on to the update below.
    if (!IsGradientKind(kind) || manager.GetGradientCursor()) {
        if (kind == 2 && !manager.GetBrushCursor()) {
            manager.SetGradientCursor(nullptr);
            const int s = size ? static_cast<int>(*size * z + 0.5) : 200;
            CDrawingCursor* cursor = nullptr;
            // A source at (0, 0) means that no clone source is set, and a plain outline is made.
            if (cloneSource && cloneTarget && (cloneSource->x != 0 || cloneSource->y != 0)) {
                auto* clone = new CCloneHealCursor;
                clone->CreateClone(this, SIZE{s, s}, e, *cloneSource, *cloneTarget, z);
                cursor = clone;
            } else {
                cursor = new CDrawingCursor;
                cursor->Create(this, SIZE{s, s}, e);
            }
            // Stored without the zoom, so UpdateBrushCursor can work out the screen size again
            // after the zoom has changed.
            cursor->m_size = size ? *size : 200;
            cursor->m_edge = edge ? *edge : 0;
            manager.SetBrushCursor(cursor);
            if (g_cursorSuppressed)
                cursor->hide();
            if (!manager.HasBrushCursorWindow())
                return;
        }
    } else {
        manager.SetBrushCursor(nullptr);
        const double* g = m_options.gradientPoints;
        // With both end points at zero no gradient is set, so there is nothing to show handles
        // for.
        if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0)
            return;
        auto* gradient = new CGradientCursor(this);
        gradient->m_elliptical = kind == 4 ? 1 : 0;
        manager.SetGradientCursor(gradient);
        POINT points[4];
        GetGradientPoints(points);
        gradient->SetPoints(points[0], points[1], points[2], points[3], 0);
        if (!manager.HasGradientCursorWindow())
            return;
    }
    UpdateBrushCursor(size, edge, cloneSource, cloneTarget);
    if (kind == 2 && !IsViewActive()) {
        HideToolCursor(FALSE);
        return;
    }
    // The cursor stays ready, sized and placed, but hidden.
    if (g_cursorSuppressed)
        return;
    if (IsGradientKind(kind)) {
        if (manager.GetGradientCursor())
            manager.GetGradientCursor()->show();
    } else if (manager.GetBrushCursor()) {
        manager.GetBrushCursor()->show();
    }
}

// Passes a new brush size on; gradient cursors have none.
void CLayerView::SetToolCursorSize(int size, int edge, const POINT* cloneSource, const POINT* cloneTarget)
{
    if (IsGradientKind(m_options.toolCursorKind))
        return;
    ShowToolCursor(m_options.showBrushOutline, &size, &edge, cloneSource, cloneTarget);
}

// Compares the window the outline needs at the present zoom with the one it has, rebuilds it if
// they differ, and moves it to the mouse. Null arguments keep the values stored in the cursor, so
// a plain call is enough after a zoom.
void CLayerView::UpdateBrushCursor(const int* size, const int* edge, const POINT* cloneSource, const POINT* cloneTarget)
{
    if (IsGradientKind(m_options.toolCursorKind)) {
        UpdateGradientCursor();
        return;
    }
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    CDrawingCursor* cursor = manager.GetBrushCursor();
    if (!m_options.showBrushOutline || !cursor)
        return;
    const double z = GetZoomFactor();
    const int a = size ? *size : cursor->m_size, b = edge ? *edge : cursor->m_edge;
    // The half added rounds to nearest. Size 40 and edge 10 at 2:1 give 80 and 20, so the window
    // needs 100 pixels; half the edge goes to each side.
    const int p = static_cast<int>(a * z + 0.5), q = static_cast<int>(b * z + 0.5);
    auto* clone = dynamic_cast<CCloneHealCursor*>(cursor);
    POINT source{0, 0}, target{0, 0};
    if (cloneSource && cloneTarget) {
        source = *cloneSource;
        target = *cloneTarget;
    } else if (clone) {
        source = clone->GetCloneSource();
        target = clone->GetCloneTarget();
    }
    const bool wantClone = source.x != 0 || source.y != 0;
    const SIZE need = wantClone
                          ? CCloneHealCursor::ComputeWindowSize(this, SIZE{p, p}, q / 2, source, target, z)
                          : SIZE{std::min(p + q, CursorWindowLimit(this)), std::min(p + q, CursorWindowLimit(this))};
    const bool wrongKind = wantClone != (clone != nullptr);
    // One pixel of difference is accepted, so rounding alone does not cause a rebuild. A change
    // between plain and clone outline needs a new object whatever its size.
    if (std::abs(cursor->width() - need.cx) > 1 || std::abs(cursor->height() - need.cy) > 1 || wrongKind) {
        CDrawingCursor* rebuilt = nullptr;
        if (wantClone) {
            auto* c = new CCloneHealCursor;
            c->CreateClone(this, SIZE{p, p}, q / 2, source, target, z);
            rebuilt = c;
        } else {
            rebuilt = new CDrawingCursor;
            rebuilt->Create(this, SIZE{p, p}, q / 2);
        }
        rebuilt->m_size = a;
        rebuilt->m_edge = b;
        // The manager now holds the new cursor; the pointers to the old one must not be used after
        // this.
        manager.SetBrushCursor(rebuilt);
        if (g_cursorSuppressed)
            rebuilt->hide();
    }
    PositionBrushCursor();
}

// Moves the handles to where the gradient lies at the present zoom and scroll, and passes on which
// handle the mouse is over. A gradient with both ends at zero loses its cursor.
void CLayerView::UpdateGradientCursor()
{
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    CGradientCursor* gradient = manager.GetGradientCursor();
    if (!gradient || !m_image.IsValid())
        return;
    const double* g = m_options.gradientPoints;
    if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0) {
        manager.SetGradientCursor(nullptr);
        return;
    }
    POINT points[4];
    GetGradientPoints(points);
    gradient->SetPoints(points[0], points[1], points[2], points[3], HitTestGradientHandles());
    PositionBrushCursor();
}

void CLayerView::PositionBrushCursor()
{
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    if (IsGradientKind(m_options.toolCursorKind)) {
        if (CGradientCursor* gradient = manager.GetGradientCursor()) {
            // Its points are in view coordinates, so the cursor window has to start at the view's
            // top left corner.
            gradient->move(mapToGlobal(QPoint(0, 0)));
            if (!g_cursorSuppressed)
                gradient->show();
        }
        return;
    }
    CDrawingCursor* cursor = manager.GetBrushCursor();
    if (!cursor)
        return;
    const RECT r = cursor->GetBrushRect();
    const RECT client = GetClientRect();
    // A stroke held past the view's edge keeps its outline under the mouse.
    const QPoint centre = IsMouseOverLayerView(this) || !m_cursorFollowsMouse
                              ? mapToGlobal(QPoint(m_lastPoint.x, m_lastPoint.y))
                              : mapToGlobal(QPoint(client.right / 2, client.bottom / 2));
    // Puts the centre of the brush, not of its window, on the target: a brush from 10 to 50 inside
    // its window has its centre at 30, so the window starts 30 pixels left of the mouse. With the
    // mouse outside and no button held, the target is the middle of the view.
    cursor->move(centre.x() - r.left - (r.right - r.left) / 2, centre.y() - r.top - (r.bottom - r.top) / 2);
}

// Returns the number of the handle within 14 pixels of the mouse, or 0.
int CLayerView::HitTestGradientHandles() const
{
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    if (!manager.GetGradientCursor() || !IsMouseOverLayerView(this))
        return 0;
    POINT points[4];
    GetGradientPoints(points);
    const POINT a = points[0], b = points[1];
    const POINT m{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
    const POINT r = CGradientCursor::GetRotateHandlePoint(a, b, 1.0);
    // 1 and 2 are the ends, 3 the middle between them, 4 the rotation handle, 5 and 6 the side
    // points. The list order decides when several are near: the ends come first, so a very short
    // gradient can still be stretched.
    const std::pair<POINT, int> handles[] = {{a, 1}, {b, 2}, {m, 3}, {points[2], 5}, {points[3], 6}, {r, 4}};
    for (const auto& [p, handle] : handles) {
        if (std::hypot(double(p.x - m_lastPoint.x), double(p.y - m_lastPoint.y)) < 14.0)
            return handle;
    }
    return 0;
}

// ---- the mouse modes ------------------------------------------------------------------------

void CLayerView::OnLButtonDown(UINT flags, POINT point)
{
    setFocus();
    m_buttonReleased = FALSE;
    // With a controller in charge the layers get the press, and the view neither pans nor captures
    // the mouse at this point.
    if (m_layerController && m_controllerEnabled) {
        m_layerController->OnLButtonDown(flags, point);
    } else {
        // A press pans unless a tool cursor shows (the tool paints instead).
        m_panning = IsToolCursorVisible() ? FALSE : TRUE;
        if (!m_panning)
            ConfineToCloneReach();
        m_panOrigin = point;
        SetCapture(GetSafeHwnd());
    }
    m_bandVisible = FALSE;
    // A plain press inside the animated selection becomes a move, whatever mode was set. Shift and
    // Ctrl are left out because they add to or subtract from the selection.
    if (m_options.animateOutline && !(flags & (MK_SHIFT | MK_CONTROL)) && m_selection &&
        m_selection->Contains(ViewToImage(point)) && m_options.clickMovesSelection)
        m_options.mouseMode = 5;
    switch (m_options.mouseMode) {
    // Mode 1 has no selection gesture, only panning. Modes 3 and 8 draw a rectangle and an
    // ellipse, 4 a freehand outline, 5 moves the selection and 6 offsets it.
    case 1: break;
    case 3:
    case 8: BeginShapeSelection(flags, point); break;
    case 4: BeginFreehandSelection(flags, point); break;
    case 5: BeginMoveSelection(flags, point); break;
    case 6: BeginOffsetSelection(flags, point); break;
    default: SetCapture(GetSafeHwnd()); break;
    }
    m_buttonDown = TRUE;
}

// Works out where the mouse may go during a clone stroke and stores it in screen coordinates for
// OnMouseMove.
void CLayerView::ConfineToCloneReach()
{
    CDrawingCursorManager& manager = CDrawingCursorManager::Instance();
    std::lock_guard lock(manager.Mutex());
    const auto* clone = dynamic_cast<const CCloneHealCursor*>(manager.GetBrushCursor());
    if (!clone || !m_image.IsValid())
        return;
    // The picture shifted by the clone offset, with the source's half brush kept on it: the mouse
    // may go only where the source still takes pixels of the picture.
    const POINT s = clone->GetCloneSource(), t = clone->GetCloneTarget();
    // Half the brush with its edge, less one pixel: size 40 and edge 2 give 20.
    const int r = (clone->m_size + clone->m_edge) / 2 - 1;
    const int w = m_image->GetWidth(), h = m_image->GetHeight();
    // With source x 100, target x 300 and a half brush of 20 this is 220. On a picture 1000 wide
    // the mouse may go from 220 to 1000, where the source runs from 20 to 800 and keeps its left
    // half on the picture. With the target to the left of the source, the right edge is limited
    // instead.
    const int dx = s.x < t.x ? t.x + r - s.x : t.x - s.x - r;
    const int dy = s.y < t.y ? t.y + r - s.y : t.y - s.y - r;
    const POINT a = ImageToView(POINT{std::clamp(dx, 0, w), std::clamp(dy, 0, h)});
    const POINT b = ImageToView(POINT{std::clamp(w + dx, 0, w), std::clamp(h + dy, 0, h)});
    const QPoint topLeft = mapToGlobal(QPoint(a.x, a.y)), bottomRight = mapToGlobal(QPoint(b.x, b.y));
    m_cursorClip = RECT{topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

void CLayerView::OnLButtonUp(UINT flags, POINT point)
{
    m_buttonReleased = TRUE;
    // An empty rectangle means that the mouse is free again.
    m_cursorClip = RECT{0, 0, 0, 0};
    if (m_layerController && m_controllerEnabled) {
        m_layerController->OnLButtonUp(flags, point);
    } else {
        if (m_panning)
            update();
        m_panning = FALSE;
        ReleaseCapture();
    }
    // The methods called here return at once if m_buttonDown is off, so it may be cleared only
    // after them.
    switch (m_options.mouseMode) {
    case 3:
    case 8: EndShapeSelection(flags, point); break;
    case 4: EndFreehandSelection(flags, point); break;
    case 5: EndMoveSelection(flags, point); break;
    case 6: EndOffsetSelection(flags, point); break;
    default: break;
    }
    m_buttonDown = FALSE;
}

// The right button pans too, even where a layer controller handles the left one.
void CLayerView::OnRButtonDown(UINT, POINT point)
{
    m_buttonReleased = FALSE;
    setFocus();
    m_panOrigin = point;
    m_panning = IsToolCursorVisible() ? FALSE : TRUE;
    SetCapture(GetSafeHwnd());
    m_buttonDown = TRUE;
}

void CLayerView::OnRButtonUp(UINT, POINT)
{
    CancelMouseCapture();
}

void CLayerView::OnLButtonDblClk(UINT flags, POINT point)
{
    setFocus();
    if (m_layerController && m_controllerEnabled)
        m_layerController->OnLButtonDblClk(flags, point);
}

// Ends a press without finishing a selection gesture. A working mask stays until the next gesture
// replaces it or the view is destroyed.
void CLayerView::CancelMouseCapture()
{
    m_buttonReleased = TRUE;
    m_cursorClip = RECT{0, 0, 0, 0};
    if (m_panning)
        update();
    m_panning = FALSE;
    ReleaseCapture();
    m_buttonDown = FALSE;
}

void CLayerView::OnMouseMove(UINT flags, POINT point)
{
    // The same position with the same buttons is ignored. AutoScrollStep has to get past this test
    // when it repeats a move.
    if (flags == m_lastFlags && point.x == m_lastPoint.x && point.y == m_lastPoint.y)
        return;
    m_lastPoint = point;
    m_mouseInside = TRUE;
    if (m_cursorClip.right > m_cursorClip.left && m_cursorClip.bottom > m_cursorClip.top) {
        // A clone stroke: the mouse goes back inside its reach (where the platform lets a program
        // place the pointer).
        const QPoint at = mapToGlobal(QPoint(point.x, point.y));
        // Right and bottom are exclusive, so the last allowed position is one less.
        const QPoint held(std::clamp(at.x(), static_cast<int>(m_cursorClip.left), static_cast<int>(m_cursorClip.right) - 1),
                          std::clamp(at.y(), static_cast<int>(m_cursorClip.top), static_cast<int>(m_cursorClip.bottom) - 1));
        // Moving the pointer causes another mouse message, so it is moved only if it is really
        // outside.
        if (held != at)
            QCursor::setPos(held);
    }
    // While a button is held, PositionBrushCursor keeps the outline at the mouse even outside the
    // view. The flag is needed only for the call below and is set back after it.
    if (flags & (MK_LBUTTON | MK_RBUTTON))
        m_cursorFollowsMouse = FALSE;
    ShowToolCursor(IsGradientKind(m_options.toolCursorKind) ? TRUE : m_options.showBrushOutline, nullptr, nullptr,
                   nullptr, nullptr);
    m_cursorFollowsMouse = TRUE;
    // Over a handle of the frame the cursor tells which way the frame resizes.
    switch (HitTestFrameHandle(point)) {
    case 1:
    case 8: setCursor(IsGradientKind(m_options.toolCursorKind) ? Qt::CrossCursor : Qt::SizeFDiagCursor); break;
    case 3:
    case 6: setCursor(IsGradientKind(m_options.toolCursorKind) ? Qt::CrossCursor : Qt::SizeBDiagCursor); break;
    case 4:
    case 5: setCursor(IsGradientKind(m_options.toolCursorKind) ? Qt::CrossCursor : Qt::SizeHorCursor); break;
    case 2:
    case 7: setCursor(IsGradientKind(m_options.toolCursorKind) ? Qt::CrossCursor : Qt::SizeVerCursor); break;
    default: break;
    }
    // A press clears this flag, so in mode 1 the panning below scrolls the picture, and in the
    // other modes a drag can only start the automatic scrolling at the edge.
    if (m_options.mouseMode != 1)
        m_bandVisible = TRUE;
    if (m_layerController && m_controllerEnabled) {
        m_layerController->OnMouseMove(flags, point);
    } else if (m_panning) {
        if (!m_bandVisible) {
            // The picture follows the mouse: from 200 to 190 scrolls by 10, which moves it 10
            // pixels to the left. The origin is then set to the new position, so the next move
            // counts only its own distance.
            if (point.x != m_panOrigin.x || point.y != m_panOrigin.y)
                ScrollBy(m_panOrigin.x - point.x, m_panOrigin.y - point.y);
            m_panOrigin = point;
        } else if (IsImageLargerThanView() && m_options.mouseMode != 4) {
            const RECT c = GetClientRect();
            // The outermost two pixels or so count as the edge. A running timer is not started
            // again, and freehand drawing does not scroll by itself.
            const bool atEdge =
                point.x <= c.left + 1 || point.x >= c.right - 2 || point.y <= c.top + 1 || point.y >= c.bottom - 2;
            if (atEdge && !m_autoScrollTimer && GetSafeHwnd())
                m_autoScrollTimer = ::SetTimer(GetSafeHwnd(), kLayerViewAutoScrollTimer, 30);
            m_panOrigin = point;
        }
    }
    // Cleared on each move and set again by TrackMoveSelection, so it is on only while a selection
    // is really being dragged.
    m_moving = FALSE;
    switch (m_options.mouseMode) {
    case 3:
    case 8: TrackShapeSelection(flags, point); break;
    case 4: TrackFreehandSelection(flags, point); break;
    case 5: TrackMoveSelection(flags, point); break;
    default: break;
    }
    m_lastFlags = flags;
    m_lastPoint = point;
    // The colour transform belongs to the monitor: on another one the picture is painted again.
    std::u16string monitor = orquil::display::GetMonitorDeviceName(GetSafeHwnd());
    if (monitor != m_lastMonitor) {
        m_lastMonitor = std::move(monitor);
        update();
    }
}

// One tick of the automatic scrolling: scrolls while the button is held and the mouse is at an
// edge, and otherwise stops the timer.
void CLayerView::AutoScrollStep()
{
    const RECT c = GetClientRect();
    const POINT mouse = m_lastPoint;
    int dirX = 0, dirY = 0;
    if (mouse.x <= c.left + 1)
        dirX = -1;
    if (mouse.x >= c.right - 2)
        dirX = 1;
    if (mouse.y <= c.top + 1)
        dirY = -1;
    if (mouse.y >= c.bottom - 2)
        dirY = 1;
    // A fortieth of the client size a tick, so 20 pixels in a view of 800. A view under 40 pixels
    // gives 0 on that axis and does not scroll along it.
    const int dx = dirX * (c.right / 40), dy = dirY * (c.bottom / 40);
    const bool leftDown = (GetKeyState(VK_LBUTTON) & 0x8000) != 0 || m_buttonDown;
    if ((dx != 0 || dy != 0) && leftDown) {
        ScrollBy(dx, dy);
        const POINT again = mouse;
        // The mouse has not moved but the picture has, so the last move is repeated to let the
        // gesture follow. The impossible position keeps OnMouseMove from dropping it as a
        // duplicate.
        m_lastPoint = POINT{-1, -1};
        OnMouseMove(m_lastFlags, again);
        if (m_options.mouseMode == 5 && m_notify)
            PostNotify(WM_LAYERVIEW_SELECTION_MOVED, 1, 0);
        return;
    }
    if (GetSafeHwnd())
        ::KillTimer(GetSafeHwnd(), kLayerViewAutoScrollTimer);
    if (m_options.mouseMode == 5) {
        m_previousOffset = m_moveOffset;
        const POINT a = ViewToImage(mouse), b = ViewToImage(m_dragAnchor);
        // Settles the offset for the final scroll position, with the same formula as
        // TrackMoveSelection.
        m_moveOffset = POINT{m_moveStartOffset.x + a.x - b.x, m_moveStartOffset.y + a.y - b.y};
        if (m_notify)
            PostNotify(WM_LAYERVIEW_SELECTION_MOVED, 1, 0);
    }
    // Lets OnMouseMove start the timer again at the next touch of the edge.
    m_autoScrollTimer = 0;
}

// Begins a rectangle or ellipse. The gesture changes a copy of the mask, so the present selection
// stays valid until the button goes up.
void CLayerView::BeginShapeSelection(UINT, POINT point)
{
    // A tick of this timer calls DrawSelectionOutline without an anchor and would wipe the band
    // during the drag. EndShapeSelection starts it again.
    KillAntsTimer();
    if (m_selection) {
        if (m_working) {
            m_working->Free();
            delete m_working;
        }
        m_working = new SelectionMask(*m_selection);
    }
    m_dragAnchor = m_dragEnd = point;
    m_options.showBand = 1;
    SetCapture(GetSafeHwnd());
    m_buttonDown = TRUE;
}

void CLayerView::TrackShapeSelection(UINT flags, POINT point)
{
    if (!(flags & MK_LBUTTON) || !m_buttonDown || m_dragAnchor.x == 32767)
        return;
    const int half = DragDistance() / 2;
    // Small movements do not draw a band yet: with a drag distance of 10, both axes have to stay
    // under 5 for the move to be ignored.
    if (std::abs(point.x - m_dragAnchor.x) < half && std::abs(point.y - m_dragAnchor.y) < half)
        return;
    m_dragEnd = point;
    DrawSelectionOutline(m_dragAnchor, point);
}

// Converts the dragged rectangle to picture pixels, puts the shape into the working mask and hands
// the mask over.
void CLayerView::EndShapeSelection(UINT flags, POINT point)
{
    if (!m_buttonDown || !m_working)
        return;
    m_buttonDown = FALSE;
    m_options.showBand = 0;
    // The inverse zoom. The edges are rounded to the nearest pixel border, while ViewToImage cuts:
    // at 4:1 position 14 gives 4 here and 3 there.
    const float z = static_cast<float>(m_den) / static_cast<float>(m_num);
    const RECT r{static_cast<LONG>(static_cast<float>(m_dragAnchor.x + m_scroll.x) * z + 0.5f),
                 static_cast<LONG>(static_cast<float>(m_dragAnchor.y + m_scroll.y) * z + 0.5f),
                 static_cast<LONG>(static_cast<float>(point.x + m_scroll.x) * z + 0.5f),
                 static_cast<LONG>(static_cast<float>(point.y + m_scroll.y) * z + 0.5f)};
    // The keys are read when the button goes up. Shift adds, Ctrl subtracts, and Shift wins if
    // both are held.
    const int combine = (flags & MK_SHIFT)     ? SelectionMask::Add
                        : (flags & MK_CONTROL) ? SelectionMask::Subtract
                                               : SelectionMask::Replace;
    m_working->AddShape(r, combine, m_options.mouseMode == 8 ? SelectionMask::Ellipse : SelectionMask::Rectangle);
    // Cleared before the repaint, so the band disappears with it.
    m_lastBand = RECT{0, 0, 0, 0};
    HandOverWorkingMask(m_options.mouseMode);
    StartAntsTimer();
    update();
    if (GetCapture() == GetSafeHwnd())
        ReleaseCapture();
}

// Passes the finished mask on and leaves the view without a working one. The mode tells the
// receiver which gesture made it.
void CLayerView::HandOverWorkingMask(int mode)
{
    std::unique_ptr<SelectionMask> finished(m_working);
    // The unique_ptr owns the mask from here, so the member must not keep pointing to it; the
    // destructor would free it a second time.
    m_working = nullptr;
    if (m_notify && m_notifyWindow) {
        // The receiver owns the mask; an undelivered one is freed with the queue.
        orquil::window::PostOwnedMessage(m_notifyWindow, WM_LAYERVIEW_SELECTION_DONE, static_cast<WPARAM>(mode),
                                         std::move(finished));
        return;
    }
    // Nobody to hand it to: the view installs it itself, the old one freed.
    ReplaceSelectionMask(finished.release());
}

void CLayerView::BeginFreehandSelection(UINT flags, POINT point)
{
    if (!m_selection)
        return;
    // Snapped to the corner of the picture pixel, so the trail on screen runs where the polygon's
    // points lie. At 4:1 without scroll, 13 becomes 12.
    const POINT snapped = ImageToView(ViewToImage(point));
    m_dragAnchor = m_dragEnd = snapped;
    if (m_working) {
        m_working->Free();
        delete m_working;
    }
    m_working = new SelectionMask(*m_selection);
    // The way of combining is fixed at the press, unlike for rectangles and ellipses, which look
    // at the keys on release.
    m_working->BeginPolygon((flags & MK_SHIFT)     ? SelectionMask::Add
                            : (flags & MK_CONTROL) ? SelectionMask::Subtract
                                                   : SelectionMask::Replace);
    m_freehandTrail.assign(1, snapped);
    KillAntsTimer();
    SetCapture(GetSafeHwnd());
    m_buttonDown = TRUE;
}

void CLayerView::TrackFreehandSelection(UINT flags, POINT point)
{
    if (!(flags & MK_LBUTTON) || !m_buttonDown || !m_working)
        return;
    // The polygon collects picture coordinates and the trail view coordinates of the same points;
    // one is for the mask, the other for drawing.
    m_working->AddPolygonPoint(ViewToImage(point));
    const POINT snapped = ImageToView(ViewToImage(point));
    m_freehandTrail.push_back(snapped);
    // Only the box around the newest segment is repainted, with a margin for the line's width.
    const RECT r = Normalised(m_dragEnd, snapped);
    const RECT dirty{r.left - 1, r.top - 1, r.right + 2, r.bottom + 2};
    InvalidateRect(&dirty, FALSE);
    m_dragEnd = snapped;
}

void CLayerView::EndFreehandSelection(UINT, POINT)
{
    if (!m_buttonDown || !m_working)
        return;
    m_buttonDown = FALSE;
    // Joins the last point to the first before the mask is handed over.
    m_working->ClosePolygon();
    m_freehandTrail.clear();
    HandOverWorkingMask(4);
    m_lastBand = RECT{0, 0, 0, 0};
    update();
    StartAntsTimer();
    if (GetCapture() == GetSafeHwnd())
        ReleaseCapture();
}

void CLayerView::BeginMoveSelection(UINT flags, POINT point)
{
    m_dragAnchor = point;
    // Remembered so that a second drag continues from where the first one left the selection.
    m_moveStartOffset = m_moveOffset;
    // The receiver gets its own copy of the point, and ownership goes with the message.
    if (m_notify && m_notifyWindow)
        orquil::window::PostOwnedMessage(m_notifyWindow, WM_LAYERVIEW_MOVE_STARTED, flags,
                                         std::make_unique<POINT>(m_dragAnchor));
    // No outline is drawn while the selection moves; EndMoveSelection turns it on again.
    m_options.animateOutline = 0;
    KillAntsTimer();
    SetCapture(GetSafeHwnd());
    m_buttonDown = TRUE;
}

void CLayerView::TrackMoveSelection(UINT flags, POINT point)
{
    if (!(flags & MK_LBUTTON) || !m_buttonDown)
        return;
    m_previousOffset = m_moveOffset;
    const POINT a = ViewToImage(point), b = ViewToImage(m_dragAnchor);
    // Computed from the start of the drag and not from the last move, so rounding does not add up.
    // With a start offset of 5, an anchor at column 100 and the mouse at 130, the offset is 35.
    m_moveOffset = POINT{m_moveStartOffset.x + a.x - b.x, m_moveStartOffset.y + a.y - b.y};
    update();
    m_bandVisible = TRUE;
    // Keeps ScrollBy from shifting the anchor when the view scrolls during this drag.
    m_moving = TRUE;
    if (m_notify)
        PostNotify(WM_LAYERVIEW_SELECTION_MOVED, flags, 0);
}

// Ends the drag and reports the end point. The mask itself is not changed here; the shift stays in
// m_moveOffset.
void CLayerView::EndMoveSelection(UINT flags, POINT point)
{
    if (!m_buttonDown)
        return;
    m_buttonDown = FALSE;
    StartAntsTimer();
    // The coordinates are packed as signed 16-bit halves, the form that PointFromLParam reads, so
    // positions outside the view keep their sign.
    if (m_notify)
        PostNotify(
            WM_LAYERVIEW_MOVE_ENDED, flags,
            MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(point.x)), static_cast<WORD>(static_cast<SHORT>(point.y))));
    m_lastBand = RECT{0, 0, 0, 0};
    m_options.animateOutline = 1;
    if (GetCapture() == GetSafeHwnd())
        ReleaseCapture();
}

void CLayerView::BeginOffsetSelection(UINT, POINT point)
{
    KillAntsTimer();
    m_dragAnchor = m_dragEnd = point;
    m_moveStartOffset = m_moveOffset = POINT{0, 0};
    SetCapture(GetSafeHwnd());
    m_buttonDown = TRUE;
}

void CLayerView::EndOffsetSelection(UINT, POINT)
{
    if (!m_buttonDown)
        return;
    m_buttonDown = FALSE;
    StartAntsTimer();
    if (GetCapture() == GetSafeHwnd())
        ReleaseCapture();
    if (m_selection) {
        m_selection->Offset(m_moveOffset.x, m_moveOffset.y);
        update();
    }
}

// Forgets a drag under way, for instance when the mouse mode changes. The selection and the
// working mask are left alone.
void CLayerView::ResetSelectionDrag()
{
    if (m_bandVisible) {
        m_bandVisible = FALSE;
        update();
    }
    // 32767 marks that there is no anchor; TrackShapeSelection and ScrollBy test for it.
    m_dragAnchor = POINT{32767, 32767};
    m_lastBand = RECT{0, 0, 0, 0};
    m_moving = FALSE;
    m_dragEnd = POINT{32767, 32767};
    m_freehandTrail.clear();
    // Releases the mouse only if this view holds it, so a capture by another window is not broken.
    if (GetSafeHwnd() && GetCapture() == GetSafeHwnd())
        ReleaseCapture();
}

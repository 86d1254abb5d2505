/*
 * Keeps a selection as an 8-bit mask, with outline runs and bounds derived from it. Shapes,
 * polygons and the magic wand change the mask by replacing, adding or subtracting, then call
 * TraceOutline to rebuild the runs. A polygon needs BeginPolygon, its points and ClosePolygon in
 * that order. DrawOutlineStep paints the runs in portions over repeated calls and remembers its
 * place in rowIndex and columnIndex. Mask scan lines run bottom-up, whereas runs, bounds and
 * points count from the top.
 */
#include "edit/canvas/SelectionMask.h"

#include "edit/canvas/MaskRaster.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/CMagicWandSelector.h"
#include "platform/base/WinMath.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstring>

using orquil::canvas::FillMaskEllipse;
using orquil::canvas::FillMaskPolygon;
using orquil::canvas::FillMaskRect;

namespace {

constexpr std::size_t kInitialCapacity = 500;
constexpr int kTraceThreshold = 50;

// Gives a null mask for sizes without area, which is why the methods test IsValid before they
// touch pixels.
CDIBPtr NewGreyMask(int width, int height)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || width <= 0 || height <= 0)
        return {};
    CDIBPtr mask = factory->GetGreyDIB(width, height);
    if (!mask.IsValid() || !mask->GetBits())
        return {};
    mask->SetName(u"Selection Mask");
    std::memset(mask->GetBits(), 0, mask->GetImageSize());
    return mask;
}

BYTE* RowFromTop(const CDIBPtr& mask, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y);
}

RECT Ordered(RECT r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    return r;
}

} // namespace

SelectionMask::SelectionMask(int w, int h)
{
    Init(w, h);
}

SelectionMask::SelectionMask(const CDIBPtr& maskImage)
{
    // Anything but an 8-bit image leaves a selection of size 0 x 0 without a mask.
    if (!maskImage.IsValid() || maskImage->GetBitCount() != 8) {
        Init(0, 0);
        return;
    }
    Init(maskImage->GetWidth(), maskImage->GetHeight());
    if (!mask.IsValid())
        return;
    // Row by row: the image may have its own padding or row blocks.
    for (int row = 0; row < maskImage->GetHeight(); ++row) {
        const BYTE* from = maskImage->GetScanLine(row);
        BYTE* to = mask->GetScanLine(row);
        if (from && to)
            std::memcpy(to, from, static_cast<std::size_t>(maskImage->GetWidth()));
    }
    TraceOutline(kTraceThreshold);
}

// An image of another size or depth is replaced by null, and the body then sets up a blank mask of
// the picture's size: a 100 x 100 mask for a 200 x 100 picture gives a blank 200 x 100 selection.
SelectionMask::SelectionMask(const CDIBPtr& maskImage, int pictureWidth, int pictureHeight)
    : SelectionMask(maskImage.IsValid() && maskImage->GetBitCount() == 8 && maskImage->GetWidth() == pictureWidth &&
                            maskImage->GetHeight() == pictureHeight
                        ? maskImage
                        : CDIBPtr())
{
    if (GetWidth() != pictureWidth || GetHeight() != pictureHeight)
        Init(pictureWidth, pictureHeight);
}

SelectionMask::SelectionMask(const SelectionMask& other)
{
    // Init gives the copy a mask of its own. Polygon points, colours and the drawing position are
    // not taken over but start afresh.
    Init(static_cast<int>(other.width), static_cast<int>(other.height));
    if (other.IsEmpty() || !mask.IsValid() || !other.mask.IsValid())
        return;
    std::memcpy(mask->GetBits(), other.mask->GetBits(), std::min(mask->GetImageSize(), other.mask->GetImageSize()));
    // The pixels are the same, so the runs can be copied instead of traced again.
    rowRuns = other.rowRuns;
    columnRuns = other.columnRuns;
    bounds = other.bounds;
}

void SelectionMask::Init(int w, int h)
{
    cycleComplete = 1;
    width = static_cast<unsigned int>(std::max(0, w));
    height = static_cast<unsigned int>(std::max(0, h));
    ResetBounds();
    combineMode = Replace;
    points.clear();
    rowRuns.clear();
    columnRuns.clear();
    points.reserve(kInitialCapacity);
    rowRuns.reserve(kInitialCapacity);
    columnRuns.reserve(kInitialCapacity);
    // The two colours between which the outline's dashes alternate, black and white at first.
    colourA = 0x000000;
    colourB = 0xFFFFFF;
    rowIndex = columnIndex = phase = calls = 0;
    mask = NewGreyMask(w, h);
}

void SelectionMask::Free()
{
    points = {};
    rowRuns = {};
    columnRuns = {};
    mask = CDIBPtr();
}

// Asks the mask and not the width field, so the answer is 0 once Free has run or when no mask
// could be made.
int SelectionMask::GetWidth() const
{
    return mask.IsValid() ? mask->GetWidth() : 0;
}

int SelectionMask::GetHeight() const
{
    return mask.IsValid() ? mask->GetHeight() : 0;
}

void SelectionMask::AddShape(RECT rect, int combine, int shape)
{
    if (!mask.IsValid())
        return;
    rect = Ordered(rect);
    // With nothing selected, adding and subtracting both act as a plain replacement, so even a
    // subtracted shape ends up selected.
    if (IsEmpty())
        combine = Replace;
    const auto fill = [&](RECT r, BYTE value) {
        if (shape == Ellipse)
            FillMaskEllipse(mask, r, value);
        else
            FillMaskRect(mask, r, value);
    };
    if (combine == Add) {
        fill(rect, 255);
        // TraceOutline scans only inside non-empty bounds, so they must take in the new shape
        // before it runs. The extra 1 is slack: a rectangle from 10 to 20 fills pixels 10 to 19
        // but moves the right bound to at least 21.
        bounds.left = std::min(bounds.left, rect.left);
        bounds.top = std::min(bounds.top, rect.top);
        bounds.right = std::max(bounds.right, rect.right + 1);
        bounds.bottom = std::max(bounds.bottom, rect.bottom + 1);
    } else if (combine == Subtract) {
        // The bounds stay as they are, since what remains still lies within them.
        fill(rect, 0);
    } else {
        combineMode = Replace;
        ResetBounds();
        points.clear();
        rowRuns.clear();
        columnRuns.clear();
        std::memset(mask->GetBits(), 0, mask->GetImageSize());
        RECT drawn = rect;
        if (shape == Ellipse) {
            // An ellipse reaching past the mask is pulled in, as the selection tools always did.
            if (drawn.left < 0)
                drawn.left = 1;
            // In a mask 100 wide and high, a top of -5 becomes 1 and a right edge of 130 becomes
            // 99, so the curve closes inside the mask.
            if (drawn.top < 0)
                drawn.top = 1;
            if (drawn.right > GetWidth())
                drawn.right = GetWidth() - 1;
            if (drawn.bottom > GetHeight())
                drawn.bottom = GetHeight() - 1;
        }
        fill(drawn, 255);
        // Takes the rectangle before it was pulled in; TraceOutline cuts the bounds to the mask.
        bounds = rect;
    }
    TraceOutline(kTraceThreshold);
}

// The mask keeps its old pixels until ClosePolygon, which uses the mode stored here. The runs go
// at once, so the old outline is no longer drawn while points are added.
void SelectionMask::BeginPolygon(int combine)
{
    combineMode = combine;
    if (combine == Replace || IsEmpty())
        ResetBounds();
    points.clear();
    rowRuns.clear();
    columnRuns.clear();
}

void SelectionMask::AddPolygonPoint(POINT p)
{
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    // A point covers a whole pixel, because the polygon's outline is drawn too, and the right
    // bound is exclusive: x = 7 needs a bound of 8.
    bounds.right = std::max(bounds.right, p.x + 1);
    bounds.bottom = std::max(bounds.bottom, p.y + 1);
    points.push_back(p);
}

void SelectionMask::ClosePolygon()
{
    if (!mask.IsValid())
        return;
    switch (combineMode) {
    case Replace:
        // Only a replacement clears the old pixels; the other modes draw over them.
        std::memset(mask->GetBits(), 0, mask->GetImageSize());
        FillMaskPolygon(mask, points, 255);
        break;
    case Add: FillMaskPolygon(mask, points, 255); break;
    case Subtract: FillMaskPolygon(mask, points, 0); break;
    default: break;
    }
    TraceOutline(kTraceThreshold);
}

bool SelectionMask::MagicWand(const CDIBPtr& picture, int x, int y, const BYTE* seed, int tolerance, int combine,
                              int distanceKind, int contiguous)
{
    // Reads three seed bytes and needs a picture of exactly the mask's size. A call refused here
    // leaves the selection untouched.
    if (!mask.IsValid() || !picture.IsValid() || !seed || x < 0 || y < 0 || x >= picture->GetWidth() ||
        y >= picture->GetHeight() || picture->GetWidth() != GetWidth() || picture->GetHeight() != GetHeight())
        return false;
    if (IsEmpty())
        combine = Replace;
    combineMode = combine;
    if (combine == Replace)
        ResetBounds();
    points.clear();
    rowRuns.clear();
    columnRuns.clear();
    CMagicWandSelector wand;
    CMagicWandSelectorParams params;
    // The seed comes in the field order of RGBQUAD: blue, green, red.
    params.ReferenceColor = RGBQUAD{seed[0], seed[1], seed[2], 0};
    params.Tolerance = tolerance;
    params.StartX = x;
    params.StartY = y;
    params.MatchMode = distanceKind;
    params.Contiguous = contiguous;
    CDIBPtr selected;
    selected = wand.Apply(selected, picture, params);
    // Only an 8-bit result of the same size can be merged pixel by pixel. Otherwise the mask stays
    // as it was, its outline is traced again and the caller gets false.
    const bool found = selected.IsValid() && selected->GetBitCount() == 8 && selected->GetWidth() == GetWidth() &&
                       selected->GetHeight() == GetHeight();
    if (found) {
        for (int row = 0; row < GetHeight(); ++row) {
            const BYTE* r = selected->GetScanLine(row);
            BYTE* m = mask->GetScanLine(row);
            for (int i = 0; i < GetWidth(); ++i) {
                // Adding and subtracting treat a non-zero result as fully selected, while
                // replacing keeps its value: 30 becomes 255 when added, 0 when subtracted, and
                // stays 30 when replacing.
                if (combine == Add)
                    m[i] = r[i] ? 255 : m[i];
                else if (combine == Subtract)
                    m[i] = r[i] ? 0 : m[i];
                else
                    m[i] = r[i];
            }
        }
        // The newly selected pixels may lie anywhere, and TraceOutline would miss those outside
        // the old bounds.
        if (combine == Add)
            bounds = RECT{0, 0, GetWidth(), GetHeight()};
    }
    TraceOutline(kTraceThreshold);
    return found;
}

void SelectionMask::Invert()
{
    if (!mask.IsValid())
        return;
    for (int y = 0; y < GetHeight(); ++y) {
        BYTE* row = mask->GetScanLine(y);
        // Partial values are mirrored rather than lost: 200 becomes 55.
        for (int x = 0; x < GetWidth(); ++x)
            row[x] = static_cast<BYTE>(255 - row[x]);
    }
    // What was unselected outside the old bounds is selected now, so the whole mask has to be
    // traced.
    bounds = RECT{0, 0, GetWidth(), GetHeight()};
    TraceOutline(kTraceThreshold);
}

// Empties the selection but keeps the zeroed mask and its size, whereas Free gives up the mask
// itself.
void SelectionMask::Clear()
{
    points.clear();
    rowRuns.clear();
    columnRuns.clear();
    ResetBounds();
    if (mask.IsValid())
        std::memset(mask->GetBits(), 0, mask->GetImageSize());
}

void SelectionMask::Offset(int dx, int dy)
{
    if (!mask.IsValid())
        return;
    const int w = GetWidth(), h = GetHeight();
    // A second mask is needed because shifting in place could overwrite rows not yet read. If it
    // cannot be made, the selection stays where it was.
    CDIBPtr moved = NewGreyMask(w, h);
    if (!moved.IsValid())
        return;
    for (int y = 0; y < h; ++y) {
        const long long ty = static_cast<long long>(y) + dy;
        if (ty < 0 || ty >= h)
            continue;
        // The range of target columns that have a source. At width 100, dx = 30 writes columns 30
        // to 99 from 0 to 69, and dx = -30 writes 0 to 69 from 30 to 99. Pixels pushed past an
        // edge are gone, and moving back does not restore them.
        const long long x0 = std::max<long long>(0, dx), x1 = std::min<long long>(w, static_cast<long long>(w) + dx);
        if (x0 >= x1)
            continue;
        const BYTE* from = RowFromTop(mask, y);
        BYTE* to = RowFromTop(moved, static_cast<int>(ty));
        std::memcpy(to + x0, from + (x0 - dx), static_cast<std::size_t>(x1 - x0));
    }
    moved->SetName(u"Selection Mask");
    mask = moved;
    const auto clampX = [w](long long v) { return static_cast<LONG>(std::clamp<long long>(v, 0, w)); };
    const auto clampY = [h](long long v) { return static_cast<LONG>(std::clamp<long long>(v, 0, h)); };
    bounds =
        RECT{clampX(static_cast<long long>(bounds.left) + dx), clampY(static_cast<long long>(bounds.top) + dy),
             clampX(static_cast<long long>(bounds.right) + dx), clampY(static_cast<long long>(bounds.bottom) + dy)};
    // Runs moved past an edge would outline pixels that are gone: trace them from the moved mask.
    TraceOutline(kTraceThreshold);
}

// Finds stretches of pixels above the threshold, first along rows and then along columns. The ends
// of row runs give the left and right sides of the outline, those of column runs the top and
// bottom sides.
void SelectionMask::TraceOutline(int threshold)
{
    rowRuns.clear();
    columnRuns.clear();
    rowIndex = columnIndex = 0;
    if (!mask.IsValid())
        return;
    const int w = GetWidth(), h = GetHeight();
    // Only the current bounds are searched, or the whole mask when they are empty. Whoever sets
    // pixels outside them must widen the bounds first.
    RECT area = (bounds.left < bounds.right && bounds.top < bounds.bottom) ? bounds : RECT{0, 0, w, h};
    area = Ordered(area);
    area.left = std::clamp<LONG>(area.left, 0, w);
    area.right = std::clamp<LONG>(area.right, 0, w);
    area.top = std::clamp<LONG>(area.top, 0, h);
    area.bottom = std::clamp<LONG>(area.bottom, 0, h);

    for (int y = area.top; y < area.bottom; ++y) {
        const BYTE* row = RowFromTop(mask, y);
        int x = area.left;
        while (x < area.right) {
            if (row[x] > threshold) {
                const int x0 = x;
                while (x < area.right && row[x] > threshold)
                    ++x;
                // The end is exclusive: pixels 3 to 5 selected in row 7 are stored as {3, 7, 6,
                // 7}.
                rowRuns.push_back(RECT{x0, y, x, y});
            } else {
                ++x;
            }
        }
        // Once a run is found, faint pixels below the threshold widen the bounds as well. This
        // matters when the bounds were empty and the whole mask is searched; nothing here narrows
        // them, so they may be larger than what a subtraction left.
        if (!rowRuns.empty()) {
            for (int i = area.left; i < area.right; ++i) {
                if (row[i] != 0) {
                    bounds.left = std::min<LONG>(bounds.left, i);
                    bounds.right = std::max<LONG>(bounds.right, i + 1);
                }
            }
        }
    }
    for (int x = area.left; x < area.right; ++x) {
        int y = area.top;
        const auto at = [&](int yy) { return RowFromTop(mask, yy)[x]; };
        while (y < area.bottom) {
            if (at(y) > threshold) {
                const int y0 = y;
                while (y < area.bottom && at(y) > threshold)
                    ++y;
                // The same form turned upright: rows 2 to 8 of column 4 are stored as {4, 2, 4,
                // 9}.
                columnRuns.push_back(RECT{x, y0, x, y});
            } else {
                ++y;
            }
        }
        if (!columnRuns.empty()) {
            for (int i = area.top; i < area.bottom; ++i) {
                if (at(i) != 0) {
                    bounds.top = std::min<LONG>(bounds.top, i);
                    bounds.bottom = std::max<LONG>(bounds.bottom, i + 1);
                }
            }
        }
    }
    // A selection whose values are all 50 or less would have no outline, so it is traced once more
    // with every non-zero pixel counted. At threshold 0 this test fails, which ends the recursion.
    if ((rowRuns.empty() || columnRuns.empty()) && threshold > 0) {
        TraceOutline(0);
        return;
    }
    // Bounds may arrive reaching past the mask, for instance 101 at a width of 100 after adding a
    // shape up to the right edge; here they are cut back.
    bounds = Ordered(bounds);
    bounds.left = std::clamp<LONG>(bounds.left, 0, w);
    bounds.right = std::clamp<LONG>(bounds.right, 0, w);
    bounds.top = std::clamp<LONG>(bounds.top, 0, h);
    bounds.bottom = std::clamp<LONG>(bounds.bottom, 0, h);
}

CDIBPtr SelectionMask::CopyMask(BOOL topDown) const
{
    if (!mask.IsValid())
        return {};
    CDIBPtr copy = NewGreyMask(GetWidth(), GetHeight());
    if (!copy.IsValid())
        return {};
    const int h = GetHeight();
    for (int row = 0; row < h; ++row)
        std::memcpy(copy->GetScanLine(row), mask->GetScanLine(topDown ? h - 1 - row : row), mask->GetStride());
    return copy;
}

RECT SelectionMask::GetBounds() const
{
    // Without runs nothing is selected, even if the stored bounds still span an area that has been
    // subtracted away.
    if (bounds.right < bounds.left || bounds.bottom < bounds.top || rowRuns.empty() || columnRuns.empty())
        return RECT{0, 0, 0, 0};
    return bounds;
}

BOOL SelectionMask::Contains(POINT p) const
{
    if (!mask.IsValid() || p.x < 0 || p.y < 0 || p.x >= GetWidth() || p.y >= GetHeight())
        return FALSE;
    // Any non-zero value counts as inside, so a pixel of value 20 is contained although the
    // outline, traced at 50, may leave it out.
    return RowFromTop(mask, p.y)[p.x] != 0 ? TRUE : FALSE;
}

void SelectionMask::DrawOutlineStep(QImage& target, const QRect& clip, int num, int den, int ox, int oy)
{
    if (den <= 0 || num <= 0)
        return;
    ++calls;
    // A new cycle starts only when both lists are finished and at least 26 calls have passed, so a
    // short outline does not move on at every call. Each new cycle shifts the dash pattern by one
    // of its eight steps.
    if (calls < 26 || rowIndex < rowRuns.size() || columnIndex < columnRuns.size()) {
        cycleComplete = 0;
    } else {
        rowIndex = columnIndex = 0;
        calls = 0;
        cycleComplete = 1;
        phase = (phase + 1) % 8;
    }
    const QRect box = clip.intersected(target.rect());
    // Side of one mask pixel on the target, rounded and at least 1: a zoom of 3/2 gives 2, and 1/4
    // gives 1.
    const int n = std::max(1, static_cast<int>(static_cast<float>(num) / static_cast<float>(den) + 0.5f));
    const QRgb a = qRgb(GetRValue(colourA), GetGValue(colourA), GetBValue(colourA));
    const QRgb b = qRgb(GetRValue(colourB), GetGValue(colourB), GetBValue(colourB));
    const auto set = [&](int x, int y) {
        // Along diagonals the pattern is four pixels of one colour and four of the other; raising
        // the phase by one moves it by a pixel.
        if (box.contains(x, y))
            target.setPixel(x, y, ((x + y + static_cast<int>(phase)) & 4) ? a : b);
    };
    // At most 300 runs of each kind are drawn per call, which limits the work for a ragged
    // selection; the next call goes on from there.
    for (int i = 0; i < 300; ++i) {
        if (rowIndex < rowRuns.size()) {
            const RECT& r = rowRuns[rowIndex];
            // The right end is exclusive, so this edge is drawn just past the last selected pixel,
            // while the left edge lies on the first one.
            const int x0 = MulDiv(r.left, num, den) + ox, x1 = MulDiv(r.right, num, den) + ox;
            const int y = MulDiv(r.top, num, den) + oy;
            // An edge that starts outside the clip is skipped whole; for the others each pixel is
            // still tested in set.
            if (box.contains(x0, y))
                for (int k = 0; k < n; ++k)
                    set(x0, y + k);
            if (box.contains(x1, y))
                for (int k = 0; k < n; ++k)
                    set(x1, y + k);
        }
        if (columnIndex < columnRuns.size()) {
            const RECT& r = columnRuns[columnIndex];
            const int x = MulDiv(r.left, num, den) + ox;
            const int y0 = MulDiv(r.top, num, den) + oy, y1 = MulDiv(r.bottom, num, den) + oy;
            if (box.contains(x, y0))
                for (int k = 0; k < n; ++k)
                    set(x + k, y0);
            if (box.contains(x, y1))
                for (int k = 0; k < n; ++k)
                    set(x + k, y1);
        }
        ++rowIndex;
        ++columnIndex;
    }
    // Both counters advance together and run past the end of their lists; cut back to the list
    // size, they simply mean finished.
    rowIndex = static_cast<unsigned int>(std::min<std::size_t>(rowIndex, rowRuns.size()));
    columnIndex = static_cast<unsigned int>(std::min<std::size_t>(columnIndex, columnRuns.size()));
}

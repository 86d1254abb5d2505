/*
 * Reduces 24-bit rows to at most 256 palette colours. After Init, the caller either feeds the rows
 * to CountRow and ends with FinishHistogram, which splits colour space into boxes and averages
 * each, or hands over a ready palette through SetPalette. Both routes then clear the histogram,
 * because the same array becomes the inverse map that MapRow reads: palette index plus one per
 * cell, zero for a cell not worked out yet. Counting after that point would corrupt the map.
 * Dithered rows must be mapped in picture order, since the error row and the scan direction carry
 * over from row to row.
 */
#include "imaging/CMedianCutQuantizer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Distances weigh blue 1, green 3, red 2; cells are 8 blue, 4 green and 8 red values wide.
constexpr int kScale[3] = {1, 3, 2};
// The shifts by 3, 2 and 3 in CountRow and LookUp and the cell centres in FinishHistogram depend
// on these widths, so they must change together.
constexpr int kCellWidth[3] = {8, 4, 8};
// Inverse-map blocks: 4 x 8 x 4 cells.
constexpr int kBlockCells[3] = {4, 8, 4};

// Damps a diffused error so that large ones do not smear: below 16 it passes unchanged, from 16 to
// 47 only half of the excess counts, and from 48 on it stays at 32. The sign is kept, so 30 gives
// 16 + 14 / 2 = 23 and -30 gives -23.
int LimitError(int e)
{
    e = std::clamp(e, -255, 255);
    const int magnitude = std::abs(e);
    int limited = magnitude;
    if (magnitude >= 48)
        limited = 32;
    else if (magnitude >= 16)
        limited = 16 + (magnitude - 16) / 2;
    return e < 0 ? -limited : limited;
}

} // namespace

bool CMedianCutQuantizer::Init(int colorCount, bool dither, int width)
{
    // Checked before any member changes, so a refused call leaves the earlier state intact. The
    // limit of 256 lets every index fit the target byte.
    if (colorCount < 1 || colorCount > 256 || width < 1)
        return false;
    m_desiredColors = colorCount;
    m_actualColors = 0;
    m_width = width;
    m_dither = dither;
    m_leftToRight = true;
    m_colorMap = {};
    m_histogram.assign(32 * 64 * 32, 0);
    // One spare entry at each end lets the dither loop write beside the first and last columns
    // without a bounds test.
    m_errorRow.assign(dither ? static_cast<std::size_t>(width + 2) * 3 : 0, 0);
    return true;
}

void CMedianCutQuantizer::CountRow(const BYTE* row)
{
    if (m_histogram.empty() || !row)
        return;
    for (int x = 0; x < m_width; ++x, row += 3) {
        std::uint16_t& cell = Cell(row[0] >> 3, row[1] >> 2, row[2] >> 3);
        // Counts saturate at 65535; wrapping round to 0 would make a very common colour look
        // absent.
        if (cell != 0xFFFF)
            ++cell;
    }
}

// Pulls the box in to its occupied cells, then recomputes both figures used to pick a split. A box
// without occupied cells collapses to its single highest cell.
void CMedianCutQuantizer::Shrink(Box& box)
{
    auto planeHasCells = [&](int c, int v) {
        int lo[3] = {box.min[0], box.min[1], box.min[2]};
        int hi[3] = {box.max[0], box.max[1], box.max[2]};
        lo[c] = hi[c] = v;
        for (int b = lo[0]; b <= hi[0]; ++b)
            for (int g = lo[1]; g <= hi[1]; ++g)
                for (int r = lo[2]; r <= hi[2]; ++r)
                    if (Cell(b, g, r) != 0)
                        return true;
        return false;
    };
    for (int c = 0; c < 3; ++c) {
        while (box.min[c] < box.max[c] && !planeHasCells(c, box.min[c]))
            ++box.min[c];
        while (box.max[c] > box.min[c] && !planeHasCells(c, box.max[c]))
            --box.max[c];
    }
    // Despite the name this is the squared length of the weighted diagonal, not a product. The
    // full box gives 248, 756 and 496 along blue, green and red, so 879056; a single cell gives 0.
    box.volume = 0;
    for (int c = 0; c < 3; ++c) {
        const std::int64_t extent = static_cast<std::int64_t>(box.max[c] - box.min[c]) * kCellWidth[c] * kScale[c];
        box.volume += extent * extent;
    }
    // Counts occupied cells, not pixels.
    box.colorCount = 0;
    for (int b = box.min[0]; b <= box.max[0]; ++b)
        for (int g = box.min[1]; g <= box.max[1]; ++g)
            for (int r = box.min[2]; r <= box.max[2]; ++r)
                if (Cell(b, g, r) != 0)
                    ++box.colorCount;
}

void CMedianCutQuantizer::FinishHistogram()
{
    if (m_histogram.empty())
        return;
    std::vector<Box> boxes;
    boxes.reserve(static_cast<std::size_t>(m_desiredColors));
    boxes.push_back(Box{{0, 0, 0}, {31, 63, 31}, 0, 0});
    Shrink(boxes[0]);
    while (static_cast<int>(boxes.size()) < m_desiredColors) {
        int picked = -1;
        // While at most half of the wanted boxes exist, the one with the most occupied cells is
        // split; after that, the largest. Single-cell boxes have volume 0 and are passed over in
        // both phases.
        if (2 * static_cast<int>(boxes.size()) <= m_desiredColors) {
            long most = 0;
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (boxes[i].colorCount > most && boxes[i].volume > 0) {
                    most = boxes[i].colorCount;
                    picked = static_cast<int>(i);
                }
        } else {
            std::int64_t largest = 0;
            for (std::size_t i = 0; i < boxes.size(); ++i)
                if (boxes[i].volume > largest) {
                    largest = boxes[i].volume;
                    picked = static_cast<int>(i);
                }
        }
        // Nothing is left to split, so the palette ends up smaller than requested.
        if (picked < 0)
            break;
        Box& box = boxes[static_cast<std::size_t>(picked)];
        int extent[3];
        for (int c = 0; c < 3; ++c)
            extent[c] = (box.max[c] - box.min[c]) * kCellWidth[c] * kScale[c];
        // Splits the longest weighted side; on a tie green goes before red, and red before blue.
        int axis = 2;
        if (extent[0] > extent[1] && extent[0] > extent[2])
            axis = 0;
        else if (extent[1] >= extent[2])
            axis = 1;
        const int split = (box.min[axis] + box.max[axis]) / 2;
        // Copied before the maximum is lowered, because the upper half keeps the old one.
        Box added = box;
        added.min[axis] = split + 1;
        box.max[axis] = split;
        Shrink(box);
        Shrink(added);
        boxes.push_back(added);
    }
    m_actualColors = static_cast<int>(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        std::int64_t total = 0;
        std::int64_t sum[3] = {0, 0, 0};
        for (int b = box.min[0]; b <= box.max[0]; ++b)
            for (int g = box.min[1]; g <= box.max[1]; ++g)
                for (int r = box.min[2]; r <= box.max[2]; ++r) {
                    const std::int64_t count = Cell(b, g, r);
                    if (count == 0)
                        continue;
                    total += count;
                    sum[0] += count * (b * 8 + 4);
                    sum[1] += count * (g * 4 + 2);
                    sum[2] += count * (r * 8 + 4);
                }
        for (int c = 0; c < 3; ++c)
            m_colorMap[c][i] = static_cast<BYTE>(total ? (sum[c] + total / 2) / total : 0);
    }
    ClearHistogram();
}

// Reads as many entries as the colour count given to Init, so the array must hold that many.
void CMedianCutQuantizer::SetPalette(const RGBQUAD* rgbQuads)
{
    if (!rgbQuads || m_histogram.empty())
        return;
    for (int i = 0; i < m_desiredColors; ++i) {
        m_colorMap[0][i] = rgbQuads[i].rgbBlue;
        m_colorMap[1][i] = rgbQuads[i].rgbGreen;
        m_colorMap[2][i] = rgbQuads[i].rgbRed;
    }
    m_actualColors = m_desiredColors;
    ClearHistogram();
}

void CMedianCutQuantizer::ClearHistogram()
{
    std::fill(m_histogram.begin(), m_histogram.end(), 0);
}

// A null pointer just asks for the count, which may be below the number requested.
int CMedianCutQuantizer::GetPalette(RGBQUAD* rgbQuads) const
{
    if (rgbQuads)
        for (int i = 0; i < m_actualColors; ++i)
            rgbQuads[i] = RGBQUAD{m_colorMap[0][i], m_colorMap[1][i], m_colorMap[2][i], 0};
    return m_actualColors;
}

// Solves the whole block around one cell at once, since neighbouring colours tend to be looked up
// soon. Blue cell 5 belongs to the block starting at cell 4, whose centres run from 36 to 60.
void CMedianCutQuantizer::FillInverseBlock(int b, int g, int r)
{
    const int first[3] = {b / kBlockCells[0] * kBlockCells[0], g / kBlockCells[1] * kBlockCells[1],
                          r / kBlockCells[2] * kBlockCells[2]};
    int minValue[3];
    int maxValue[3];
    int centre[3];
    for (int c = 0; c < 3; ++c) {
        minValue[c] = first[c] * kCellWidth[c] + kCellWidth[c] / 2;
        maxValue[c] = minValue[c] + (kBlockCells[c] - 1) * kCellWidth[c];
        centre[c] = (minValue[c] + maxValue[c]) >> 1;
    }
    // Candidates: colours that can be nearer than the farthest point of the best colour.
    std::vector<std::int64_t> nearest(static_cast<std::size_t>(m_actualColors));
    std::int64_t leastFarthest = LLONG_MAX;
    for (int i = 0; i < m_actualColors; ++i) {
        std::int64_t near = 0;
        std::int64_t far = 0;
        for (int c = 0; c < 3; ++c) {
            const int x = m_colorMap[c][i];
            std::int64_t dNear = 0;
            std::int64_t dFar = 0;
            if (x < minValue[c]) {
                dNear = (x - minValue[c]) * kScale[c];
                dFar = (x - maxValue[c]) * kScale[c];
            } else if (x > maxValue[c]) {
                dNear = (x - maxValue[c]) * kScale[c];
                dFar = (x - minValue[c]) * kScale[c];
            } else {
                dFar = (x <= centre[c] ? x - maxValue[c] : x - minValue[c]) * kScale[c];
            }
            near += dNear * dNear;
            far += dFar * dFar;
        }
        nearest[static_cast<std::size_t>(i)] = near;
        // Some colour lies within this distance of every point in the block, so a colour whose
        // nearest distance is greater can't win any cell.
        leastFarthest = std::min(leastFarthest, far);
    }
    std::vector<int> candidates;
    for (int i = 0; i < m_actualColors; ++i)
        if (nearest[static_cast<std::size_t>(i)] <= leastFarthest)
            candidates.push_back(i);
    for (int i = 0; i < kBlockCells[0]; ++i)
        for (int j = 0; j < kBlockCells[1]; ++j)
            for (int k = 0; k < kBlockCells[2]; ++k) {
                const int point[3] = {minValue[0] + i * kCellWidth[0], minValue[1] + j * kCellWidth[1],
                                      minValue[2] + k * kCellWidth[2]};
                std::int64_t best = LLONG_MAX;
                int bestIndex = 0;
                for (int index : candidates) {
                    std::int64_t d = 0;
                    for (int c = 0; c < 3; ++c) {
                        const std::int64_t t = (point[c] - m_colorMap[c][index]) * kScale[c];
                        d += t * t;
                    }
                    // On equal distances the lower palette index wins.
                    if (d < best) {
                        best = d;
                        bestIndex = index;
                    }
                }
                Cell(first[0] + i, first[1] + j, first[2] + k) = static_cast<std::uint16_t>(bestIndex + 1);
            }
}

// All colours of a cell share the answer found for its centre, so the result can differ slightly
// from the exact nearest colour.
int CMedianCutQuantizer::LookUp(int blue, int green, int red)
{
    const int b = blue >> 3;
    const int g = green >> 2;
    const int r = red >> 3;
    if (Cell(b, g, r) == 0)
        FillInverseBlock(b, g, r);
    return std::clamp(Cell(b, g, r) - 1, 0, 255);
}

void CMedianCutQuantizer::MapRow(const BYTE* source, BYTE* target, int width)
{
    if (!source || !target || m_histogram.empty() || m_actualColors == 0)
        return;
    // The error row is sized for the width given to Init; pixels beyond it are left unmapped.
    width = std::min(width, m_width);
    if (!m_dither) {
        for (int x = 0; x < width; ++x, source += 3)
            target[x] = static_cast<BYTE>(LookUp(source[0], source[1], source[2]));
        return;
    }
    // Serpentine error diffusion with the Floyd-Steinberg weights 7, 3, 5, 1 (in sixteenths);
    // error-row position p + 1 belongs to column p.
    const int dir = m_leftToRight ? 1 : -1;
    int position = dir > 0 ? 0 : width + 1;
    int carry[3] = {0, 0, 0};
    int below[3] = {0, 0, 0};
    int belowAhead[3] = {0, 0, 0};
    for (int n = 0, x = dir > 0 ? 0 : width - 1; n < width; ++n, x += dir) {
        int value[3];
        for (int c = 0; c < 3; ++c) {
            // Errors are held in sixteenths, so adding 8 before the shift rounds: 70 becomes 78 >>
            // 4 = 4. The entry read here is the current column's, left by the previous row.
            const int err =
                LimitError((carry[c] + m_errorRow[static_cast<std::size_t>(position + dir) * 3 + c] + 8) >> 4);
            value[c] = std::clamp(source[3 * x + c] + err, 0, 255);
        }
        const int index = LookUp(value[0], value[1], value[2]);
        target[x] = static_cast<BYTE>(index);
        for (int c = 0; c < 3; ++c) {
            // Measured from the clamped value, so whatever the clamp cut off is not passed on.
            const int e = value[c] - m_colorMap[c][index];
            // Writes the column just passed, one entry behind the read, which is why a single
            // buffer can serve both rows.
            m_errorRow[static_cast<std::size_t>(position) * 3 + c] = below[c] + 3 * e;
            below[c] = belowAhead[c] + 5 * e;
            belowAhead[c] = e;
            carry[c] = 7 * e;
        }
        position += dir;
    }
    // The last column's sum is still pending after the loop; the share that would fall beyond the
    // edge is dropped.
    for (int c = 0; c < 3; ++c)
        m_errorRow[static_cast<std::size_t>(position) * 3 + c] = below[c];
    m_leftToRight = !m_leftToRight;
}

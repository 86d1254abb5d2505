/*
 * Turns source rows into cube indexes, 5-5-5 words or 24-bit pixels through lookup tables that
 * Init prepares. Init chooses the levels, then builds the colour map and then the dither tables,
 * each step reading what the one before left. MapRow expands a row to blue, green, red bytes and
 * takes a path by mode and colour count. Only error diffusion carries state between rows, so its
 * rows have to arrive in order after Init.
 */
#include "imaging/CColorCubeQuantizer.h"

#include <cstring>

namespace {

constexpr BYTE kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

constexpr BYTE kMatrix2[8][8] = {
    {44, 28, 35, 19, 47, 31, 32, 16}, {4, 52, 11, 59, 7, 55, 8, 56},    {36, 20, 43, 27, 39, 23, 50, 24},
    {14, 62, 1, 49, 13, 61, 2, 50},   {46, 30, 33, 17, 45, 29, 34, 18}, {6, 54, 9, 57, 5, 53, 10, 58},
    {38, 22, 41, 26, 37, 21, 42, 26}, {12, 60, 3, 51, 15, 63, 0, 48},
};

// Matrix 0 is the Bayer matrix, matrix 1 the same with its rows starting at row 5, matrix 2 its own.
int MatrixValue(int matrix, int row, int column)
{
    switch (matrix) {
    case 0: return kBayer[row][column];
    case 1: return kBayer[(row + 5) & 7][column];
    default: return kMatrix2[row][column];
    }
}

} // namespace

bool CColorCubeQuantizer::Init(int colorCount, int mode, int width, int sourceBits, const RGBQUAD* sourcePalette)
{
    if (width < 1 || mode < None || mode > Ordered24)
        return false;
    const bool paletteDepth = sourceBits == 1 || sourceBits == 4 || sourceBits == 8;
    if (!(sourceBits == 16 || sourceBits == 24 || (paletteDepth && sourcePalette)))
        return false;
    const bool cube = mode <= ErrorDiffusion && colorCount <= 256;
    // Fewer than 8 colours leave a component with a single level: no cube can be built.
    if (cube && colorCount < 8)
        return false;
    m_mode = mode;
    m_width = width;
    m_desiredColors = colorCount;
    m_sourceBits = sourceBits;
    m_hasPalette = paletteDepth;
    if (m_hasPalette) {
        const int entries = 1 << sourceBits;
        for (int i = 0; i < entries; ++i) {
            m_sourcePalette[0][i] = sourcePalette[i].rgbBlue;
            m_sourcePalette[1][i] = sourcePalette[i].rgbGreen;
            m_sourcePalette[2][i] = sourcePalette[i].rgbRed;
        }
    }
    // Clamp table read at v + 256: -3 gives 0 and 300 gives 255. BuildDitherTables uses it, so it
    // is filled before that call.
    for (int v = -256; v < 640; ++v)
        m_rangeLimit[v + 256] = static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
    // The spare slot at each end lets error diffusion write beside the first and last column
    // without a bounds test. The fresh zeros also drop errors left from an earlier image.
    m_errorRow.assign(mode == ErrorDiffusion ? static_cast<std::size_t>(width + 2) * 3 : 0, 0);
    m_actualColors = 0;
    m_levels = {};
    if (colorCount >= 2 && colorCount <= 256) {
        ChooseLevels();
        BuildColorMap();
    }
    m_dither.clear();
    if (mode == Ordered || mode == Ordered555 || mode == Ordered24)
        BuildDitherTables();
    return true;
}

// Starts from the largest n whose cube fits, then gives green, red and blue one more level in turn
// until one no longer fits. For 256, n is 6 (216 colours), green grows to 7 (252) and red would
// give 294, so the cube has 252 entries.
void CColorCubeQuantizer::ChooseLevels()
{
    const int desired = m_desiredColors;
    if (desired == 240) {
        m_levels = {5, 8, 6};
    } else {
        int n = 1;
        while ((n + 1) * (n + 1) * (n + 1) <= desired)
            ++n;
        m_levels = {n, n, n};
        int total = n * n * n;
        for (int component : {1, 2, 0}) {
            const int grown = total / m_levels[component] * (m_levels[component] + 1);
            if (grown > desired)
                break;
            ++m_levels[component];
            total = grown;
        }
    }
    m_actualColors = m_levels[0] * m_levels[1] * m_levels[2];
}

// Numbers the cube with blue as the slowest digit and red as the fastest. Levels 6, 7, 6 give
// blocks of 42, 6 and 1, so blue 2, green 3, red 4 is entry 84 + 18 + 4 = 106.
void CColorCubeQuantizer::BuildColorMap()
{
    int span = m_actualColors;
    for (int c = 0; c < 3; ++c) {
        const int levels = m_levels[c];
        const int block = span / levels;
        for (int j = 0; j < levels; ++j) {
            const BYTE value = static_cast<BYTE>((j * 255 + (levels - 1) / 2) / (levels - 1));
            for (int start = j * block; start < m_actualColors; start += span)
                for (int k = 0; k < block; ++k)
                    m_colorMap[c][start + k] = value;
        }
        int level = 0;
        // The level only moves up as v grows. With 6 levels the first limit is (255 + 5) / 10 =
        // 26, so 26 still maps to level 0 and 27 to level 1.
        for (int v = 0; v < 256; ++v) {
            while (((2 * level + 1) * 255 + levels - 1) / (2 * (levels - 1)) < v)
                ++level;
            // Stored as level times block, so the plain sum of the three components is the palette
            // index.
            m_colorIndex[c][v + 255] = level * block;
        }
        // The end values are repeated on both sides because ordered dither looks up values shifted
        // out of 0..255.
        for (int v = -255; v < 0; ++v)
            m_colorIndex[c][v + 255] = m_colorIndex[c][255];
        for (int v = 256; v <= 510; ++v)
            m_colorIndex[c][v + 255] = m_colorIndex[c][255 + 255];
        span = block;
    }
}

void CColorCubeQuantizer::BuildDitherTables()
{
    m_dither.assign(64 * 3 * 256, 0);
    for (int cell = 0; cell < 64; ++cell) {
        for (int c = 0; c < 3; ++c) {
            BYTE* table = &m_dither[(static_cast<std::size_t>(cell) * 3 + c) * 256];
            if (m_mode == Ordered) {
                const int m = kBayer[cell / 8][cell % 8];
                // The offset spans about half a level step either way. With 6 levels the step is
                // 51 and the offset runs from 16575 / 650 = 25 at cell value 0 to -15555 / 650 =
                // -23 at 63.
                const int offset = (16575 - 510 * m) / (130 * (m_levels[c] - 1));
                for (int v = 0; v < 256; ++v)
                    table[v] = static_cast<BYTE>(IndexOf(c, v + offset));
            } else {
                // In these modes component 0 is red and 2 is blue, the reverse of the cube's
                // order. MapRow reads the tables the same way round.
                const int m = MatrixValue(c, cell / 8, cell % 8);
                // The low three bits decide whether the 5-bit value goes up. At cell value 32 the
                // limit is 31 * 7 = 217, so a remainder of 4 (252) rises and 3 (189) does not.
                for (int v = 0; v < 256; ++v) {
                    // A value already on a 5-bit step stays there (cell value 0 would otherwise lift it).
                    const int q = (v >> 3) + (((v & 7) != 0 && (v & 7) * 63 > (m - 1) * 7) ? 1 : 0);
                    // Rounding up from above 248 makes q 32, and 32 << 3 = 256 would wrap to 0 in
                    // a byte; the clamp turns it into 255.
                    table[v] = m_rangeLimit[(q << 3) + 256];
                }
            }
        }
    }
}

// The result is indexed by absolute column, and only first..last are filled in. A 24-bit source is
// returned as it is; otherwise the data lives in m_expanded until the next call.
const BYTE* CColorCubeQuantizer::ExpandRow(const BYTE* source, int first, int last)
{
    if (m_sourceBits == 24)
        return source;
    m_expanded.resize(static_cast<std::size_t>(m_width) * 3);
    for (int x = first; x <= last; ++x) {
        BYTE* out = &m_expanded[static_cast<std::size_t>(x) * 3];
        if (m_sourceBits == 16) {
            const unsigned w = source[2 * x] | (source[2 * x + 1] << 8);
            out[0] = static_cast<BYTE>((w << 3) & 0xF8);
            out[1] = static_cast<BYTE>((w >> 2) & 0xF8);
            out[2] = static_cast<BYTE>((w >> 7) & 0xF8);
            continue;
        }
        int index = 0;
        if (m_sourceBits == 8)
            index = source[x];
        else if (m_sourceBits == 4)
            index = (source[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
        else
            index = (source[x >> 3] >> (7 - (x & 7))) & 1;
        out[0] = m_sourcePalette[0][index];
        out[1] = m_sourcePalette[1][index];
        out[2] = m_sourcePalette[2][index];
    }
    return m_expanded.data();
}

void CColorCubeQuantizer::MapRow(const BYTE* source, BYTE* target, int rowNumber, int firstColumn, int lastColumn)
{
    // Before Init the width is 0, so the range comes out empty and nothing is written.
    if (lastColumn < 0 || lastColumn >= m_width)
        lastColumn = m_width - 1;
    if (firstColumn < 0)
        firstColumn = 0;
    if (!source || !target || firstColumn > lastColumn)
        return;
    const BYTE* in = ExpandRow(source, firstColumn, lastColumn);
    const bool packed = m_desiredColors > 256;

    // Ordered and error diffusion need a cube, so above 256 colours they end up in plain packing
    // here.
    if (m_mode == None || (packed && m_mode <= ErrorDiffusion)) {
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const BYTE* p = in + 3 * x;
            if (packed) {
                const unsigned w = ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3);
                target[2 * x] = static_cast<BYTE>(w);
                target[2 * x + 1] = static_cast<BYTE>(w >> 8);
            } else {
                target[x] = static_cast<BYTE>(IndexOf(0, p[0]) + IndexOf(1, p[1]) + IndexOf(2, p[2]));
            }
        }
        return;
    }

    if (m_mode == Ordered) {
        // The phase comes from the absolute column, so a partial range gets the same pattern as a
        // whole row.
        const int row = rowNumber & 7;
        int column = firstColumn & 7;
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const BYTE* p = in + 3 * x;
            const std::size_t cell = static_cast<std::size_t>(row * 8 + column) * 3;
            target[x] = static_cast<BYTE>(m_dither[cell * 256 + p[0]] + m_dither[(cell + 1) * 256 + p[1]] +
                                          m_dither[(cell + 2) * 256 + p[2]]);
            column = (column + 1) & 7;
        }
        return;
    }

    if (m_mode == Ordered555 || m_mode == Ordered24) {
        const int row = (rowNumber + 1) & 7;
        int column = firstColumn & 7;
        for (int x = firstColumn; x <= lastColumn; ++x) {
            const BYTE* p = in + 3 * x;
            const std::size_t cell = static_cast<std::size_t>(row * 8 + column) * 3;
            const BYTE red = m_dither[cell * 256 + p[2]];
            const BYTE green = m_dither[(cell + 1) * 256 + p[1]];
            const BYTE blue = m_dither[(cell + 2) * 256 + p[0]];
            if (m_mode == Ordered555) {
                const unsigned w = ((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3);
                target[2 * x] = static_cast<BYTE>(w);
                target[2 * x + 1] = static_cast<BYTE>(w >> 8);
            } else {
                target[3 * x] = blue;
                target[3 * x + 1] = green;
                target[3 * x + 2] = red;
            }
            column = (column + 1) & 7;
        }
        return;
    }

    // Error diffusion, serpentine: even rows left to right, odd rows right to left. The error row
    // holds sixteenths; position p + 1 belongs to column p. Floyd-Steinberg weights 7, 3, 5, 1.
    std::memset(target + firstColumn, 0, static_cast<std::size_t>(lastColumn - firstColumn + 1));
    const int dir = (rowNumber & 1) ? -1 : 1;
    // Each component makes its own pass and adds its share to the target, which is why the target
    // was zeroed first.
    for (int c = 0; c < 3; ++c) {
        // position trails one slot behind the current pixel's own slot, seen in the row's
        // direction; position + dir is the pixel's slot.
        int position = dir > 0 ? firstColumn : lastColumn + 2;
        int carry = 0;
        int below = 0;
        int belowAhead = 0;
        for (int n = 0, x = dir > 0 ? firstColumn : lastColumn; n <= lastColumn - firstColumn; ++n, x += dir) {
            // Adds 7/16 of the previous pixel's error to what the row above left here, rounded: an
            // error of 10 and an empty slot give (70 + 8) >> 4 = 4. The slot must be read now, as
            // the next step overwrites it.
            carry = (carry + m_errorRow[static_cast<std::size_t>(position + dir) * 3 + c] + 8) >> 4;
            const int value = m_rangeLimit[carry + in[3 * x + c] + 256];
            const int index = IndexOf(c, value);
            target[x] = static_cast<BYTE>(target[x] + index);
            // Palette entry level * block has this component at that level, so the partial index
            // is enough to find the chosen shade.
            const int e = value - m_colorMap[c][index];
            // A slot is written one column late, once the pixels that feed it have been visited;
            // below and belowAhead hold the unfinished sums.
            m_errorRow[static_cast<std::size_t>(position) * 3 + c] = below + 3 * e;
            below = belowAhead + 5 * e;
            belowAhead = e;
            carry = 7 * e;
            position += dir;
        }
        m_errorRow[static_cast<std::size_t>(position) * 3 + c] = below;
    }
}

// A null array only asks for the count, so a caller can size its buffer first.
int CColorCubeQuantizer::GetPalette(RGBQUAD* rgbQuads) const
{
    if (!rgbQuads)
        return m_actualColors;
    for (int i = 0; i < m_actualColors; ++i)
        rgbQuads[i] = RGBQUAD{m_colorMap[0][i], m_colorMap[1][i], m_colorMap[2][i], 0};
    return m_actualColors;
}

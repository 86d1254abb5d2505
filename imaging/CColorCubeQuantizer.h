#pragma once
// Maps rows onto a fixed, evenly spaced colour cube of at most 256 colours (no dither, ordered
// dither or error diffusion), or packs and dithers rows down to 5 bits per channel. One row at a
// time, so images of any height stream through it.

#include "platform/gdi/WinGdi.h"

#include <array>
#include <vector>

class CColorCubeQuantizer {
public:
    /// 0 none, 1 ordered dither into the cube, 2 error diffusion into the cube, 3 ordered dither to
    /// 5-5-5 words, 4 ordered dither to 24-bit with 5 bits kept per channel.
    enum Mode : int { None = 0, Ordered = 1, ErrorDiffusion = 2, Ordered555 = 3, Ordered24 = 4 };

    /// Sets up for rows of width pixels of sourceBits (1, 4, 8 with sourcePalette, 16 as 5-5-5, or
    /// 24). False for a width below 1 or a depth the quantiser cannot read.
    bool Init(int colorCount, int mode, int width, int sourceBits, const RGBQUAD* sourcePalette);
    /// Maps columns first..last of one row (rowNumber sets the dither row and the direction of error
    /// diffusion). Palette targets get one index byte per pixel, 5-5-5 targets one word, mode 4 three
    /// bytes; target positions follow source columns.
    void MapRow(const BYTE* source, BYTE* target, int rowNumber, int firstColumn = 0, int lastColumn = -1);
    /// Writes the cube's colours (blue, green, red from components 0, 1, 2) and returns their number.
    int GetPalette(RGBQUAD* rgbQuads) const;

    int GetActualColorCount() const { return m_actualColors; }
    int GetLevelCount(int component) const { return m_levels[component]; }
    /// Accumulated error of the pending row (error diffusion), for tests: (width + 2) x 3 values.
    const std::vector<int>& GetErrorRow() const { return m_errorRow; }

private:
    void ChooseLevels();
    void BuildColorMap();
    void BuildDitherTables();
    const BYTE* ExpandRow(const BYTE* source, int first, int last);
    int IndexOf(int component, int value) const { return m_colorIndex[component][value + 255]; }

    int m_mode = 0;
    int m_width = 0;
    int m_desiredColors = 0;
    int m_actualColors = 0;
    std::array<int, 3> m_levels{};
    int m_sourceBits = 24;
    bool m_hasPalette = false;
    std::array<std::array<BYTE, 256>, 3> m_sourcePalette{}; // blue, green, red planes
    std::array<std::array<BYTE, 256>, 3> m_colorMap{};
    std::array<std::array<int, 766>, 3> m_colorIndex{};
    std::array<BYTE, 896> m_rangeLimit{}; // -256..639
    std::vector<BYTE> m_dither;           // 64 cells x 3 components x 256 values
    std::vector<int> m_errorRow;          // (width + 2) x 3
    std::vector<BYTE> m_expanded;
};

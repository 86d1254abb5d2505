#pragma once
// Chooses a palette of up to 256 colours that fits an image (colour histogram, then median cut) or
// takes a given palette, and maps 24-bit rows onto it, with or without error diffusion.

#include "platform/gdi/WinGdi.h"

#include <array>
#include <cstdint>
#include <vector>

class CMedianCutQuantizer {
public:
    /// Empty palette and histogram; with dither the rows are mapped by error diffusion. False for a
    /// colour count outside 1..256 or a width below 1.
    bool Init(int colorCount, bool dither, int width);
    /// Adds width 24-bit pixels to the histogram.
    void CountRow(const BYTE* row);
    /// Chooses the palette by median cut; the actual count may be below the desired one.
    void FinishHistogram();
    /// Takes the first colorCount (of Init) entries as the palette.
    void SetPalette(const RGBQUAD* rgbQuads);
    /// Writes the palette (reserved byte 0) and returns the actual count.
    int GetPalette(RGBQUAD* rgbQuads) const;
    /// Writes one palette index byte per pixel.
    void MapRow(const BYTE* source, BYTE* target, int width);

    int GetActualColorCount() const { return m_actualColors; }

private:
    struct Box {
        int min[3];
        int max[3];
        std::int64_t volume;
        long colorCount;
    };

    std::uint16_t& Cell(int b, int g, int r) { return m_histogram[(static_cast<std::size_t>(b) * 64 + g) * 32 + r]; }
    void Shrink(Box& box);
    void ClearHistogram();
    void FillInverseBlock(int b, int g, int r);
    int LookUp(int blue, int green, int red);

    int m_desiredColors = 0;
    int m_actualColors = 0;
    int m_width = 0;
    bool m_dither = false;
    bool m_leftToRight = true;
    std::array<std::array<BYTE, 256>, 3> m_colorMap{}; // blue, green, red
    std::vector<std::uint16_t> m_histogram;            // 32 x 64 x 32 cells
    std::vector<int> m_errorRow;                       // (width + 2) x 3, sixteenths
};

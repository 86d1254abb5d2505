/*
 * Slides bands of parallel lines along their own direction by random distances. ShiftRows has
 * AngledLineSet split the picture into lines at the given angle, then rewrites each line from its
 * own points, moved by the offset its band shares. GetShiftGeometry derives the largest spread and
 * the band thickness from the diagonal, and Run passes the worker to the common helper. Places
 * that no shifted point reaches get the fill colour or keep their source colour.
 */
#include "imaging/filters/blur/CShift.h"
#include "imaging/filters/blur/RowsIntoNewPicture.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"
#include "imaging/filters/blur/AngledLineSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using orquil::imaging::Random;
using orquil::imaging::SeedRandom;

CShift::CShift() = default;
CShift::~CShift() = default;

// A diagonal of 5000 gives x = 1500, so a ShiftAmount of 100 makes a range of 150 pixels. Both
// results are at least 1, since ShiftRows divides by the range and takes a remainder by the band.
ShiftGeometry GetShiftGeometry(int width, int height, const CShiftParams& params)
{
    const double x = std::sqrt(double(width) * width + double(height) * height) * 0.3;
    const double a = static_cast<float>(params.ShiftAmount * 0.001f);
    const double b = static_cast<float>(params.BandWidth * 0.001f);
    ShiftGeometry g;
    // A range above 32767 would make the generator's step 32767 / A zero.
    g.range = static_cast<int>(std::clamp(a * x, 1.0, 32767.0));
    g.band = static_cast<int>(std::clamp(b * x, 1.0, 1e9));
    return g;
}

int ShiftRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
              const BYTE* sourceBits, const CShiftParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    // The seed has to be set before the first band draws its offset; the same seed, size and
    // parameters then give the same bands.
    SeedRandom(static_cast<unsigned>(params.RandomSeed));
    const ShiftGeometry g = GetShiftGeometry(width, height, params);
    AngledLineSet lines;
    lines.Init(nullptr, nullptr, 1.0);
    if (!lines.Build(width, height, params.Angle, sourceHeader, sourceBits))
        return 0;
    const std::size_t stride = DibStride(width, 24);
    // Every pixel lies on some line; the copy only makes sure no pixel keeps the buffer's old bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(outputBits + static_cast<std::size_t>(y) * stride,
                    sourceBits + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 3);
    const BYTE fill[3] = {GetBValue(params.FillColor), GetGValue(params.FillColor), GetRValue(params.FillColor)};
    int m = 0;
    for (int i = 0; i < lines.GetLineCount(); ++i) {
        // A new offset is drawn at the first line of each band and kept for the rest. With a range
        // of 150 the divisor is 218, so draws of 0 and 32767 give -75 and 75. The draw comes
        // before the test for points, so an empty line does not disturb the sequence.
        if (i % g.band == 0)
            m = Random() / (32767 / g.range) - g.range / 2;
        const AngledLine& line = *lines.GetLine(i);
        if (line.HasPoints()) {
            for (int k = line.First; k <= line.Last; ++k) {
                const LinePoint& at = line.Point(k);
                // The pixel at k takes the colour found m points further on, so a positive m moves
                // the content towards First. The sum is made in 64 bits and checked against the
                // line's range before it is narrowed back to an index.
                const std::int64_t from = std::int64_t{k} + m;
                const BYTE* colour = fill;
                BYTE own[3];
                if (from >= line.First && from <= line.Last) {
                    // Colours are read from the line's points, not from outputBits, so pixels that
                    // were already rewritten cannot feed into later ones.
                    const LinePoint& source = line.Point(static_cast<int>(from));
                    own[0] = source.blue, own[1] = source.green, own[2] = source.red;
                    colour = own;
                } else if (params.FillFromSource) {
                    own[0] = at.blue, own[1] = at.green, own[2] = at.red;
                    colour = own;
                }
                // Points carry picture coordinates, which places the colour correctly whatever the
                // angle of the line.
                std::copy_n(colour, 3, outputBits + static_cast<std::size_t>(at.y) * stride + at.x * 3);
            }
        }
        if (params.progress && params.progress(params.progressUser, i, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CShift::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    return RunRowsIntoNewPicture<CShiftParams>(output, input, base, m_currentSource, ShiftRows);
}

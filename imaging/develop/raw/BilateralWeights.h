#pragma once
// Integer weight tables of the edge-preserving average (range weights by sample difference, or range
// and distance weights together) and the pixel routines that read them; and the pixel routine of the
// glowing-edges effect. The callers choose the parameters, masks and threads.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <vector>

class CImageFilter;
class CGlowingEdgesParams;

class BilateralWeights {
public:
    /// N is the largest sample difference (255 or 65535): range weights only, all 0.
    explicit BilateralWeights(int largestDifference);

    /// Range weights of the Cauchy density with scale x / 2 over t = d / N, in fixed point.
    void SetCauchy(int bits, double x);
    /// Range and distance weights base^(-(t / rangeSigma)^2 - ((dy^2 + dx^2) / count^2) / (2 distanceSigma^2))
    /// for every offset up to count; sigmas below 1e-6 count as 1e-6, a count below 1 as 0.
    void SetGaussian2D(int bits, double base, double rangeSigma, double distanceSigma, int count);

    int Mode() const { return m_mode; }
    int LargestDifference() const { return m_largest; }
    int Count() const { return m_count; }
    /// The range weight of a difference d (-N .. N).
    std::int32_t Range(int d) const { return m_range[static_cast<std::size_t>(d + m_largest)]; }
    /// The combined weight at offset (|dy|, |dx|) (each 0 .. count) and difference d.
    std::int32_t Combined(int dy, int dx, int d) const
    {
        return m_combined[static_cast<std::size_t>(dy * (m_count + 1) + dx)][static_cast<std::size_t>(d + m_largest)];
    }

private:
    int m_mode = 0;
    int m_largest = 0;
    int m_count = 0;
    std::vector<std::int32_t> m_range;
    std::vector<std::vector<std::int32_t>> m_combined;
};

/// The weighted average around (x, y) of a single-channel plane. rows points at the address of row
/// y in an array that holds the rows y - r .. y + r; mask has (2r + 1)^2 entries, row by row, 0
/// leaving a position out. The window is clipped at the plane's edges; combined weights reach only
/// offsets up to the table's count. With no weight the centre sample comes back.
int BilateralFilterPixel8(const BilateralWeights& weights, const BYTE* const* rows, int x, int y, int width, int height,
                          int r, const int* mask);
int BilateralFilterPixel16(const BilateralWeights& weights, const WORD* const* rows, int x, int y, int width,
                           int height, int r, const int* mask);

/// The glowing edges of a 24-bit source into the output: the source with the parameters' colour
/// blended in by the brightness of the filter's Sobel edge image. False for a missing pointer, a
/// source that is not 24-bit, no edge image, or a cancel.
bool GlowingEdgesPixels(CImageFilter& filter, const BITMAPINFOHEADER* outputHeader, BYTE* outputPixels,
                        const BITMAPINFOHEADER* sourceHeader, const BYTE* sourcePixels,
                        const CGlowingEdgesParams& params);
/// GlowingEdgesPixels over two contiguous buffers: 1 done, 0 otherwise.
int GlowingEdgesRows(CImageFilter& filter, const CDIBPtr& output, const CDIBPtr& source,
                     const CGlowingEdgesParams& params);

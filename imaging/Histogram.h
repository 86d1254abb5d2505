#pragma once
// Histograms of red, green, blue and luminance for the histogram displays, levels and curves.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

#include <cstdint>
#include <vector>

class Histogram {
public:
    explicit Histogram(int bins = 256);

    void Reset(int bins);
    void CopyFrom(const Histogram& other);
    void ReduceTo256();
    bool IsEqual(const Histogram& other) const;
    void SetValid(int value);
    int IsValid() const { return m_valid; }
    void ComputeMaxima();
    int GetBins() const { return m_bins; }

    std::vector<std::int32_t> red, green, blue, luminance;
    std::int32_t redMax = 0, greenMax = 0, blueMax = 0, luminanceMax = 0;
    CDIBPtr picture;

private:
    int m_bins = 256;
    int m_valid = 1;
};

/// Fills whichever arrays are given (65536 bins for 64-bit images, 256 otherwise). False for an
/// unsupported image (1, 4, 8, 24 bits uncompressed or 64 bits) or a cancel.
bool ComputeHistograms(const CDIBPtr& image, std::int32_t* red, std::int32_t* green, std::int32_t* blue,
                       std::int32_t* luminance, ImagingProgress progress, void* user);
/// 24-bit: the luminance histogram; uncompressed 8-bit: the count of each byte value.
bool ComputeIndexHistogram(const CDIBPtr& image, std::int32_t* bins, ImagingProgress progress, void* user);
/// 16-bit images: the high byte of each 16-bit value into 256 bins.
bool ComputeHistogram16(const CDIBPtr& image, std::int32_t* bins, ImagingProgress progress, void* user);
/// Stores a copy of the image that fits in 250 x 250 (row sampling) as the picture.
bool FitHistogramPicture(Histogram& histogram, const CDIBPtr& image);

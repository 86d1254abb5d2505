#pragma once
// The red, green, blue and luminance histograms of one picture, as the histogram command, the
// edit pages and the batch engine hold them: 65536 bins for 64-bit pictures, 256 otherwise.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"

#include <cstdint>
#include <memory>

class RGBHistogram {
public:
    RGBHistogram() = default;
    RGBHistogram(const RGBHistogram&) = delete;
    RGBHistogram& operator=(const RGBHistogram&) = delete;
    ~RGBHistogram() = default;

    /// Frees the four arrays; the record can be computed again.
    void Free();
    /// Gives every array that is still missing binCount entries. 0 when an allocation fails.
    int Allocate(int binCount);
    /// Non-zero when all four arrays exist and either force is set or the size is the one counted.
    int IsValidFor(int width, int height, int force) const;
    /// Counts the picture: colour pictures into all four arrays, grey ones into the luminance
    /// array only. 1 filled; 0 for a null picture, 1 or 4-bit grey, a failed allocation or a stop.
    int Compute(const CDIBPtr& image, ImagingProgress progress, void* user);

    std::int32_t* Red() const { return m_red.get(); }
    std::int32_t* Green() const { return m_green.get(); }
    std::int32_t* Blue() const { return m_blue.get(); }
    std::int32_t* Luminance() const { return m_luminance.get(); }
    int GetBinCount() const { return m_bins; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    /// The colour counts of a picture without progress, in row strips on several threads; false when
    /// it cannot be split (the caller then counts it whole).
    bool CountInStrips(const CDIBPtr& image, int bins);

    std::unique_ptr<std::int32_t[]> m_red, m_green, m_blue, m_luminance;
    int m_bins = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
};

#pragma once
// The histograms a display draws: three channel records (current and two spare), the active one
// filled from a pixel buffer, with the pixel count and whether only luminance was counted.

#include "imaging/Histogram.h"

#include <array>
#include <cstdint>

class HistogramSet {
public:
    HistogramSet();

    /// Fills the active record; false, with every record emptied, for an empty, unreadable or
    /// unsupported buffer.
    bool Compute(const CDIBPtr& image);
    bool HasData() const { return Active().IsValid() != 0; }
    /// The largest maximum among the chosen arrays of the active record; 0 when none is chosen.
    std::int32_t GetMaxCount(bool red, bool green, bool blue, bool luminance) const;

    const std::int32_t* GetRedCounts() const { return Active().red.data(); }
    const std::int32_t* GetGreenCounts() const { return Active().green.data(); }
    const std::int32_t* GetBlueCounts() const { return Active().blue.data(); }
    const std::int32_t* GetLumaCounts() const { return Active().luminance.data(); }

    void Assign(const HistogramSet& other);
    /// The record with that index, -1 for the active one; null outside 0..2.
    Histogram* GetRecord(int index);

    int GetActiveIndex() const { return m_active; }
    std::int64_t GetPixelCount() const { return m_pixelCount; }
    bool IsGrey() const { return m_grey; }

private:
    const Histogram& Active() const { return m_records[static_cast<std::size_t>(m_active)]; }
    Histogram& Active() { return m_records[static_cast<std::size_t>(m_active)]; }
    void MarkEmpty();

    std::array<Histogram, 3> m_records;
    int m_active = 0;
    std::int64_t m_pixelCount = 0;
    bool m_grey = false;
};

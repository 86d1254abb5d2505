#pragma once
// The histograms a display draws: three channel records (current and two spare), the active one
// filled from a pixel buffer, with the pixel count and whether only luminance was counted.

#include "imaging/Histogram.h"

#include <array>
#include <cstdint>
#include <vector>

/// Statistics of one level range of a histogram array; see HistogramSet::GetRangeStatistics.
struct HistogramRangeStatistics {
    double percentBelow = 0.0, percentInside = 0.0, percentAbove = 0.0;
    std::int64_t countBelow = 0, countInside = 0, countAbove = 0;
    int mean = 0;
    int median = 0;
};

class HistogramSet {
public:
    /// Array codes of the statistics: the first colour array (red), the third (blue), the second
    /// (green), luminance.
    enum Channel : int { ChannelFirst = 0, ChannelThird = 1, ChannelSecond = 2, ChannelLuminance = 3 };

    HistogramSet();
    HistogramSet(const HistogramSet& other) { Assign(other); }
    HistogramSet& operator=(const HistogramSet& other)
    {
        Assign(other);
        return *this;
    }
    /// Pixel count, bin count, grey flag and the three records; the selection is not compared.
    bool operator==(const HistogramSet& other) const;

    /// Fills the active record; false, with every record emptied, for an empty, unreadable or
    /// unsupported buffer.
    bool Compute(const CDIBPtr& image);
    /// Computes record 0 and selects it; false, with all records emptied, on failure.
    bool ComputeFromDIB(const CDIBPtr& image);
    /// Computes one record (-1: the selected one); a failure empties only that record.
    bool Compute(const CDIBPtr& image, int number);
    /// Copies counts made elsewhere (256 or 65536 bins, folded to 256) into one record; any other
    /// bin count empties that record and gives false.
    bool SetFromCounts(const std::int32_t* red, const std::int32_t* green, const std::int32_t* blue,
                       const std::int32_t* luminance, int bins, std::int64_t pixelCount, int number);
    void Select(int number) { m_active = number >= 0 && number <= 2 ? number : 0; }
    /// The record with that number (-1 the selected one; anything but 1 and 2 gives 0).
    Histogram& GetHistogram(int number);
    bool IsComputed() const { return Active().IsValid() != 0; }
    /// Sets a record's computed flag; 0 also empties it.
    void SetComputed(int number, int value);
    int GetBinCount() const { return 256; }
    /// Counts below, inside and above [low, high] of one array of the selected record, its mean
    /// and median level; false (nothing written) for an unknown channel code.
    bool GetRangeStatistics(int channel, int low, int high, HistogramRangeStatistics& out) const;
    /// The level at which the pixels counted from the bottom (or the top) exceed share of all.
    int FindLevelForShare(int channel, double share, bool fromBottom) const;
    /// Shares of the pixels at the top and the bottom level; false when the selection is not computed.
    bool GetClippedShares(double& top, double& bottom) const;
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
    const std::vector<std::int32_t>* Array(int channel) const;
    const Histogram& Active() const { return m_records[static_cast<std::size_t>(m_active)]; }
    Histogram& Active() { return m_records[static_cast<std::size_t>(m_active)]; }
    void MarkEmpty();

    std::array<Histogram, 3> m_records;
    int m_active = 0;
    std::int64_t m_pixelCount = 0;
    bool m_grey = false;
};

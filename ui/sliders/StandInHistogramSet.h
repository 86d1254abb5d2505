#pragma once
// The few operations of the histogram set that the curve control reads, until the filter
// framework's own set takes its place.

#include <array>
#include <cstdint>

class StandInHistogramSet {
public:
    using Counts = std::array<std::uint32_t, 256>;

    bool HasData() const { return m_valid; }
    /// The largest maximum among the chosen channels (0 when none is chosen).
    std::uint32_t GetMaxCount(bool red, bool green, bool blue, bool luma) const
    {
        std::uint32_t most = 0;
        const bool chosen[4] = {red, green, blue, luma};
        for (int c = 0; c < 4; ++c) {
            if (!chosen[c])
                continue;
            for (std::uint32_t v : m_counts[c])
                most = v > most ? v : most;
        }
        return most;
    }
    const std::uint32_t* GetRedCounts() const { return m_counts[0].data(); }
    const std::uint32_t* GetGreenCounts() const { return m_counts[1].data(); }
    const std::uint32_t* GetBlueCounts() const { return m_counts[2].data(); }
    const std::uint32_t* GetLumaCounts() const { return m_counts[3].data(); }

    /// Test and demo data: channel 0 red, 1 green, 2 blue, 3 luminance.
    void SetCounts(int channel, const Counts& counts)
    {
        if (channel >= 0 && channel < 4)
            m_counts[channel] = counts;
        m_valid = true;
    }

private:
    std::array<Counts, 4> m_counts{};
    bool m_valid = false;
};

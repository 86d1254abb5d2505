/*
 * Keeps several histogram records, one of them active, and answers questions about the active one:
 * peaks, range statistics, the level that cuts off a share of pixels, and the shares at both ends
 * of the scale. Records are filled from a picture or from ready counts, then reduced to 256 bins,
 * and only then are their peaks worked out. The pixel count and the grey flag exist once for the
 * whole set, not per record, so filling another record changes the basis on which shares and
 * medians are computed.
 */
#include "imaging/HistogramSet.h"

#include "imaging/CDIB.h"

#include <algorithm>

HistogramSet::HistogramSet()
{
    // Empty records until something is computed: HasData answers false for a new set.
    MarkEmpty();
}

void HistogramSet::MarkEmpty()
{
    for (Histogram& record : m_records) {
        // Reset alone would leave the record marked valid; SetValid(0) has to follow it.
        record.Reset(256);
        record.SetValid(0);
    }
    m_pixelCount = 0;
    m_grey = false;
}

// Fills the active record. Any failure empties all records, not just the active one; the overload
// with a number exists beside it with a narrower effect.
bool HistogramSet::Compute(const CDIBPtr& image)
{
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
        MarkEmpty();
        return false;
    }
    Histogram& record = Active();
    const int format = image->GetPixelFormat();
    bool ok = false;
    if (format == PF_GREY16) {
        record.Reset(256);
        ok = ComputeHistogram16(image, record.luminance.data(), nullptr, nullptr);
    } else if (format == PF_GREY1 || format == PF_GREY4 || format == PF_GREY8) {
        // Only luminance is counted for grey formats, so the three colour arrays stay at zero.
        record.Reset(256);
        ok = ComputeHistograms(image, nullptr, nullptr, nullptr, record.luminance.data(), nullptr, nullptr);
    } else {
        record.Reset(image->GetBitCount() == 64 ? 65536 : 256);
        ok = ComputeHistograms(image, record.red.data(), record.green.data(), record.blue.data(),
                               record.luminance.data(), nullptr, nullptr);
        // Has to come before ComputeMaxima, because merging bins raises the peaks.
        record.ReduceTo256();
    }
    if (!ok) {
        MarkEmpty();
        return false;
    }
    record.ComputeMaxima();
    record.SetValid(1);
    m_pixelCount = static_cast<std::int64_t>(image->GetWidth()) * image->GetHeight();
    // A colour picture with at least one pixel puts counts in red and green, even when it is all
    // black, so both peaks are zero only if those channels were not counted.
    m_grey = record.redMax == 0 && record.greenMax == 0;
    return true;
}

std::int32_t HistogramSet::GetMaxCount(bool red, bool green, bool blue, bool luminance) const
{
    const Histogram& record = Active();
    std::int32_t result = 0;
    if (red)
        result = std::max(result, record.redMax);
    if (green)
        result = std::max(result, record.greenMax);
    if (blue)
        result = std::max(result, record.blueMax);
    if (luminance)
        result = std::max(result, record.luminanceMax);
    return result;
}

void HistogramSet::Assign(const HistogramSet& other)
{
    // The selection of the active record is copied along with the data.
    if (this == &other)
        return;
    m_records = other.m_records;
    m_active = other.m_active;
    m_pixelCount = other.m_pixelCount;
    m_grey = other.m_grey;
}

Histogram* HistogramSet::GetRecord(int index)
{
    // Here an index out of range gives null, whereas GetHistogram falls back to record 0.
    if (index == -1)
        return &Active();
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return nullptr;
    return &m_records[static_cast<std::size_t>(index)];
}

bool HistogramSet::operator==(const HistogramSet& other) const
{
    // Which record is active does not matter for equality.
    if (m_pixelCount != other.m_pixelCount || m_grey != other.m_grey)
        return false;
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (!m_records[i].IsEqual(other.m_records[i]))
            return false;
    return true;
}

bool HistogramSet::ComputeFromDIB(const CDIBPtr& image)
{
    // Goes back to record 0 first, so the result lands there whatever was selected before.
    m_active = 0;
    return Compute(image);
}

Histogram& HistogramSet::GetHistogram(int number)
{
    if (number == -1)
        return Active();
    return m_records[static_cast<std::size_t>(number == 1 || number == 2 ? number : 0)];
}

bool HistogramSet::Compute(const CDIBPtr& image, int number)
{
    Histogram& record = GetHistogram(number);
    const int selected = m_active;
    if (number != -1)
        m_active = number == 1 || number == 2 ? number : 0;
    // The picture is counted in a separate set because a failing Compute empties every record of
    // the set it runs on. This way a failure clears only the chosen record, and the pixel count
    // and grey flag keep their values.
    HistogramSet scratch;
    scratch.m_active = 0;
    const bool ok = scratch.Compute(image);
    m_active = selected;
    if (!ok) {
        record.Reset(256);
        record.SetValid(0);
        return false;
    }
    record.CopyFrom(scratch.m_records[0]);
    m_pixelCount = scratch.m_pixelCount;
    m_grey = scratch.m_grey;
    return true;
}

bool HistogramSet::SetFromCounts(const std::int32_t* red, const std::int32_t* green, const std::int32_t* blue,
                                 const std::int32_t* luminance, int bins, std::int64_t pixelCount, int number)
{
    Histogram& record = GetHistogram(number);
    // Bad input empties the chosen record but leaves the set's pixel count as it was.
    if ((bins != 256 && bins != 65536) || !red || !green || !blue || !luminance) {
        record.Reset(256);
        record.SetValid(0);
        return false;
    }
    // Taken from the caller as given, without comparing it with the sum of the counts.
    m_pixelCount = pixelCount;
    record.Reset(bins);
    const std::size_t n = static_cast<std::size_t>(bins);
    std::copy(red, red + n, record.red.begin());
    std::copy(green, green + n, record.green.begin());
    std::copy(blue, blue + n, record.blue.begin());
    std::copy(luminance, luminance + n, record.luminance.begin());
    record.ReduceTo256();
    record.SetValid(1);
    record.ComputeMaxima();
    return true;
}

void HistogramSet::SetComputed(int number, int value)
{
    Histogram& record = GetHistogram(number);
    // Clearing comes first because Reset marks the record valid, and the requested value must be
    // the one that stays.
    if (!value)
        record.Reset(256);
    record.SetValid(value);
}

const std::vector<std::int32_t>* HistogramSet::Array(int channel) const
{
    const Histogram& record = Active();
    switch (channel) {
    case ChannelFirst: return &record.red;
    case ChannelThird: return &record.blue;
    case ChannelSecond: return &record.green;
    case ChannelLuminance: return &record.luminance;
    default: return nullptr;
    }
}

bool HistogramSet::GetRangeStatistics(int channel, int low, int high, HistogramRangeStatistics& out) const
{
    const std::vector<std::int32_t>* counts = Array(channel);
    if (!counts)
        return false;
    const int bins = static_cast<int>(std::min<std::size_t>(counts->size(), 256));
    // Both limits are inclusive. A high limit past the end takes in everything from low upwards,
    // and one below low is raised to it: low 50 and high 20 give the single level 50.
    int hi = std::min(high, bins);
    const int lo = std::min(std::max(low, 0), bins);
    hi = std::max(hi, lo);
    // The median is the first level at which the running total reaches half the pixels.
    const std::int64_t half = std::max<std::int64_t>(1, (m_pixelCount + 1) / 2);
    std::int64_t below = 0, inside = 0, above = 0, running = 0, weighted = 0;
    int median = -1;
    for (int i = 0; i < bins; ++i) {
        const std::int64_t count = (*counts)[static_cast<std::size_t>(i)];
        if (i < lo)
            below += count;
        else if (i > hi)
            above += count;
        else
            inside += count;
        running += count;
        weighted += count * i;
        if (median < 0 && running >= half)
            median = i;
    }
    if (lo == hi && lo < bins)
        inside = (*counts)[static_cast<std::size_t>(lo)];
    const std::int64_t total = below + inside + above;
    out = HistogramRangeStatistics{};
    // An empty channel is a success with all results at zero, which also avoids dividing by zero.
    if (total == 0)
        return true;
    out.countBelow = below;
    out.countInside = inside;
    out.countAbove = above;
    out.percentBelow = static_cast<double>(below) / static_cast<double>(total) * 100.0;
    out.percentInside = static_cast<double>(inside) / static_cast<double>(total) * 100.0;
    out.percentAbove = static_cast<double>(above) / static_cast<double>(total) * 100.0;
    // The mean covers the whole channel, not just the range, and is truncated to a whole level.
    out.mean = static_cast<int>(weighted / total);
    out.median = median < 0 ? 0 : median;
    return true;
}

int HistogramSet::FindLevelForShare(int channel, double share, bool fromBottom) const
{
    const std::vector<std::int32_t>* counts = Array(channel);
    // Written as a negation so that a share that is not a number is refused too.
    if (!counts || !(share >= 0.0))
        return 0;
    const double scaled = static_cast<double>(m_pixelCount) * std::min(share, 1.0);
    const auto threshold = static_cast<std::int64_t>(scaled);
    const int bins = static_cast<int>(std::min<std::size_t>(counts->size(), 256));
    std::int64_t sum = 0;
    for (int k = 0; k < bins; ++k) {
        const int level = fromBottom ? k : bins - 1 - k;
        sum += (*counts)[static_cast<std::size_t>(level)];
        // The total must exceed the threshold, not just reach it: with 1000 pixels and a share of
        // 0.25 it is the level holding the 251st pixel. A share of 0 gives the first level in use
        // from the chosen end.
        if (sum > threshold)
            return level;
    }
    // Reached when the counts never exceed the threshold; the answer is then 0 for either
    // direction.
    return 0;
}

bool HistogramSet::GetClippedShares(double& top, double& bottom) const
{
    const Histogram& record = Active();
    if (!record.IsValid() || m_pixelCount <= 0 || record.luminance.size() < 256)
        return false;
    if (m_grey) {
        top = record.luminance[255] / static_cast<double>(m_pixelCount);
        bottom = record.luminance[0] / static_cast<double>(m_pixelCount);
    } else {
        // Each pixel counts once per channel, hence three times the pixels: if 30 of 1000 pixels
        // have only red at 255, top is 30 / 3000 = 0.01.
        const double all = static_cast<double>(m_pixelCount) * 3.0;
        top = (static_cast<double>(record.red[255]) + record.green[255] + record.blue[255]) / all;
        bottom = (static_cast<double>(record.red[0]) + record.green[0] + record.blue[0]) / all;
    }
    return true;
}

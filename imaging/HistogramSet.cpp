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
        record.Reset(256);
        record.SetValid(0);
    }
    m_pixelCount = 0;
    m_grey = false;
}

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
        record.Reset(256);
        ok = ComputeHistograms(image, nullptr, nullptr, nullptr, record.luminance.data(), nullptr, nullptr);
    } else {
        record.Reset(image->GetBitCount() == 64 ? 65536 : 256);
        ok = ComputeHistograms(image, record.red.data(), record.green.data(), record.blue.data(),
                               record.luminance.data(), nullptr, nullptr);
        record.ReduceTo256();
    }
    if (!ok) {
        MarkEmpty();
        return false;
    }
    record.ComputeMaxima();
    record.SetValid(1);
    m_pixelCount = static_cast<std::int64_t>(image->GetWidth()) * image->GetHeight();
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
    if (this == &other)
        return;
    m_records = other.m_records;
    m_active = other.m_active;
    m_pixelCount = other.m_pixelCount;
    m_grey = other.m_grey;
}

Histogram* HistogramSet::GetRecord(int index)
{
    if (index == -1)
        return &Active();
    if (index < 0 || index >= static_cast<int>(m_records.size()))
        return nullptr;
    return &m_records[static_cast<std::size_t>(index)];
}

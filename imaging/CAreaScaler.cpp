#include "imaging/CAreaScaler.h"

#include "imaging/ImagingMath.h"

#include <algorithm>
#include <iterator>

bool CAreaScaler::Init(SIZE sourceSize, SIZE targetSize, int bitsPerPixel, bool grey, const RGBQUAD* palette,
                       bool sharpen, int colorCount)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24)
        return false;
    if (sourceSize.cx <= 0 || sourceSize.cy <= 0 || targetSize.cx <= 0 || targetSize.cy <= 0 ||
        targetSize.cx > sourceSize.cx || targetSize.cy > sourceSize.cy)
        return false;
    m_sourceWidth = sourceSize.cx;
    m_sourceHeight = sourceSize.cy;
    m_targetWidth = targetSize.cx;
    m_targetHeight = targetSize.cy;
    m_bits = bitsPerPixel;
    m_grey = grey;
    m_channels = grey ? 1 : 3;
    std::fill(std::begin(m_palette), std::end(m_palette), RGBQUAD{});
    if (bitsPerPixel <= 8 && palette)
        std::copy_n(palette, std::clamp(colorCount, 0, 1 << bitsPerPixel), m_palette);
    m_accumulators.assign(static_cast<std::size_t>(m_sourceWidth) * m_channels, 0);
    m_finished.assign(static_cast<std::size_t>(m_sourceWidth) * m_channels, 0);
    m_outputRow.assign(static_cast<std::size_t>(m_targetWidth) * 3 + 3, 0);
    m_horizontalStep = MulDiv(m_targetWidth, 4096, m_sourceWidth);
    m_verticalStep = MulDiv(m_targetHeight, 4096, m_sourceHeight);
    m_need = 2048;
    m_emitted = 0;
    m_sharpen = sharpen;
    m_flushed = false;
    if (sharpen && !m_stream.Init(m_targetWidth, m_targetHeight, grey ? 8 : 24))
        return false;
    return true;
}

void CAreaScaler::Sample(const BYTE* row, int x, int* out) const
{
    RGBQUAD q{};
    switch (m_bits) {
    case 24:
        if (m_grey) {
            out[0] = row[3 * x + 1];
        } else {
            out[0] = row[3 * x];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x + 2];
        }
        return;
    case 16: {
        const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        auto widen = [](unsigned field) { return static_cast<int>((field * 255 + 16) / 31); };
        q = RGBQUAD{static_cast<BYTE>(widen(v & 31)), static_cast<BYTE>(widen((v >> 5) & 31)),
                    static_cast<BYTE>(widen((v >> 10) & 31)), 0};
        break;
    }
    case 8: q = m_palette[row[x]]; break;
    case 4: q = m_palette[(x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)]; break;
    case 1: q = m_palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
    default: break;
    }
    if (m_grey) {
        out[0] = q.rgbGreen;
    } else {
        out[0] = q.rgbBlue;
        out[1] = q.rgbGreen;
        out[2] = q.rgbRed;
    }
}

void CAreaScaler::ShrinkRow(const int* values, BYTE* output) const
{
    const int c = m_channels;
    if (m_targetWidth == m_sourceWidth) {
        for (int i = 0; i < m_sourceWidth * c; ++i)
            output[i] = static_cast<BYTE>(values[i]);
        return;
    }
    const int step = m_horizontalStep;
    int need = 2048;
    int w = step;
    int sum[3] = {0, 0, 0};
    int emitted = 0;
    auto feed = [&](const int* pixel) {
        if (w >= need && emitted < m_targetWidth) {
            const int shift = emitted == 0 ? 11 : 12;
            for (int k = 0; k < c; ++k)
                output[emitted * c + k] = static_cast<BYTE>((sum[k] + pixel[k] * need) >> shift);
            ++emitted;
            w -= need;
            need += 4096;
            for (int k = 0; k < c; ++k)
                sum[k] = 2048;
        }
        need -= step;
        for (int k = 0; k < c; ++k)
            sum[k] += pixel[k] * w;
        w = step;
    };
    for (int x = 0; x < m_sourceWidth; ++x)
        feed(values + x * c);
    // The rounded step can leave the last target pixel short of weight on wide rows: the last source
    // pixel stands in for the missing part, as the last source row does vertically.
    while (emitted < m_targetWidth)
        feed(values + (m_sourceWidth - 1) * c);
}

int CAreaScaler::PushRow(const BYTE* sourceRow, BYTE* outputRow)
{
    if (m_emitted >= m_targetHeight) {
        if (m_sharpen && !m_flushed) {
            m_flushed = true;
            return m_stream.Push(m_outputRow.data(), outputRow);
        }
        return 0;
    }
    const int c = m_channels;
    const int step = m_verticalStep;
    int sample[3] = {0, 0, 0};
    if (step >= m_need) {
        const int shift = m_emitted == 0 ? 11 : 12;
        for (int x = 0; x < m_sourceWidth; ++x) {
            Sample(sourceRow, x, sample);
            for (int k = 0; k < c; ++k) {
                int& acc = m_accumulators[static_cast<std::size_t>(x * c + k)];
                m_finished[static_cast<std::size_t>(x * c + k)] = (acc + sample[k] * m_need) >> shift;
                acc = 2048 + sample[k] * (step - m_need);
            }
        }
        m_need = m_need + 4096 - step;
        ++m_emitted;
        if (!m_sharpen) {
            ShrinkRow(m_finished.data(), outputRow);
            return 1;
        }
        ShrinkRow(m_finished.data(), m_outputRow.data());
        return m_stream.Push(m_outputRow.data(), outputRow);
    }
    for (int x = 0; x < m_sourceWidth; ++x) {
        Sample(sourceRow, x, sample);
        for (int k = 0; k < c; ++k)
            m_accumulators[static_cast<std::size_t>(x * c + k)] += sample[k] * step;
    }
    m_need -= step;
    return 0;
}

void CAreaScaler::ScaleRowOnly(const BYTE* sourceRow, BYTE* outputRow)
{
    std::vector<int> values(static_cast<std::size_t>(m_sourceWidth) * m_channels);
    int sample[3] = {0, 0, 0};
    for (int x = 0; x < m_sourceWidth; ++x) {
        Sample(sourceRow, x, sample);
        for (int k = 0; k < m_channels; ++k)
            values[static_cast<std::size_t>(x * m_channels + k)] = sample[k];
    }
    ShrinkRow(values.data(), outputRow);
}

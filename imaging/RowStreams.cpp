#include "imaging/RowStreams.h"

#include <algorithm>
#include <cstring>

namespace {

template <int Bytes> void SampleBytes(const BYTE* source, int sourceWidth, BYTE* target, int targetWidth)
{
    long long accumulator = 0;
    int s = 0;
    for (int t = 0; t < targetWidth; ++t) {
        std::memcpy(target + static_cast<std::size_t>(t) * Bytes, source + static_cast<std::size_t>(s) * Bytes, Bytes);
        accumulator += sourceWidth;
        while (accumulator > targetWidth) {
            ++s;
            accumulator -= targetWidth;
        }
        s = std::min(s, sourceWidth - 1);
    }
}

void SampleNibbles(const BYTE* source, int sourceWidth, BYTE* target, int targetWidth)
{
    long long accumulator = 0;
    int s = 0;
    std::memset(target, 0, static_cast<std::size_t>(targetWidth + 1) / 2);
    for (int t = 0; t < targetWidth; ++t) {
        const int v = (s & 1) ? (source[s >> 1] & 15) : (source[s >> 1] >> 4);
        target[t >> 1] |= static_cast<BYTE>((t & 1) ? v : (v << 4));
        accumulator += sourceWidth;
        while (accumulator > targetWidth) {
            ++s;
            accumulator -= targetWidth;
        }
        s = std::min(s, sourceWidth - 1);
    }
}

// The 1-bit sampler walks the source and emits a bit whenever the target accumulator catches up.
void SampleBits(const BYTE* source, int sourceWidth, BYTE* target, int targetWidth)
{
    std::memset(target, 0, static_cast<std::size_t>(targetWidth + 7) / 8);
    long long accumulator = 0;
    int t = 0;
    for (int s = 0; s < sourceWidth && t < targetWidth; ++s) {
        accumulator += targetWidth;
        while (accumulator >= sourceWidth && t < targetWidth) {
            if ((source[s >> 3] >> (7 - (s & 7))) & 1)
                target[t >> 3] |= static_cast<BYTE>(0x80 >> (t & 7));
            ++t;
            accumulator -= sourceWidth;
        }
    }
}

} // namespace

bool SampleRowNearest(int bitsPerPixel, const BYTE* source, int sourceWidth, BYTE* target, int targetWidth)
{
    if (!source || !target || sourceWidth <= 0 || targetWidth <= 0)
        return false;
    switch (bitsPerPixel) {
    case 1: SampleBits(source, sourceWidth, target, targetWidth); return true;
    case 4: SampleNibbles(source, sourceWidth, target, targetWidth); return true;
    case 8: SampleBytes<1>(source, sourceWidth, target, targetWidth); return true;
    case 16: SampleBytes<2>(source, sourceWidth, target, targetWidth); return true;
    case 24: SampleBytes<3>(source, sourceWidth, target, targetWidth); return true;
    case 32: SampleBytes<4>(source, sourceWidth, target, targetWidth); return true;
    case 64: SampleBytes<8>(source, sourceWidth, target, targetWidth); return true;
    default: return false;
    }
}

void SharpenRow(const BYTE* below, const BYTE* centre, const BYTE* above, int width, int channels, BYTE* output)
{
    const int c = channels;
    std::memcpy(output, centre, static_cast<std::size_t>(c));
    for (int x = 1; x < width - 1; ++x) {
        for (int k = 0; k < c; ++k) {
            const int i = x * c + k;
            const int edges = above[i] + below[i] + centre[i - c] + centre[i + c];
            const int corners = above[i - c] + above[i + c] + below[i - c] + below[i + c];
            const int v = (28 * centre[i] - 2 * edges - corners + 7) / 16;
            output[i] = static_cast<BYTE>(std::clamp(v, 0, 255));
        }
    }
    std::memcpy(output + (width - 1) * c, centre + (width - 1) * c, static_cast<std::size_t>(c));
}

bool SharpenRowStream::Init(int width, int height, int bits)
{
    if ((bits != 8 && bits != 24) || width <= 0 || height <= 0)
        return false;
    m_width = width;
    m_height = height;
    m_channels = bits / 8;
    m_pushed = 0;
    m_rowBytes = static_cast<std::size_t>(width) * m_channels;
    for (auto& row : m_rows)
        row.assign(m_rowBytes, 0);
    return true;
}

int SharpenRowStream::Push(const BYTE* row, BYTE* output)
{
    if (m_channels == 0)
        return 0;
    // m_rows[0] is the row before the pending one, m_rows[1] the pending one, m_rows[2] the new one.
    if (m_pushed == 0) {
        std::memcpy(m_rows[1].data(), row, m_rowBytes);
        ++m_pushed;
        return 0;
    }
    const bool flushing = m_pushed >= m_height;
    if (!flushing)
        std::memcpy(m_rows[2].data(), row, m_rowBytes);
    const int pendingIndex = m_pushed - 1;
    const bool border = pendingIndex == 0 || pendingIndex == m_height - 1 || m_height <= 2 || m_width <= 2;
    const BYTE* above = m_rows[2].data();
    const BYTE* centre = m_rows[1].data();
    const BYTE* below = m_rows[0].data();
    if (border) {
        std::memcpy(output, centre, m_rowBytes);
    } else {
        SharpenRow(below, centre, above, m_width, m_channels, output);
    }
    std::swap(m_rows[0], m_rows[1]);
    std::swap(m_rows[1], m_rows[2]);
    ++m_pushed;
    return 1;
}

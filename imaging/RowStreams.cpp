#include "imaging/RowStreams.h"

#include <algorithm>
#include <cstring>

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

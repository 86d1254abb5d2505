#include "imaging/ScaledDrawing.h"

#include "core/CColorManager.h"
#include "imaging/CDIB.h"
#include "imaging/FastScaling.h"
#include "imaging/GammaCurve.h"
#include "platform/gdi/CDC.h"

#include <QImage>

#include <algorithm>
#include <cstdint>

namespace {

/// Reads source pixels as blue, green, red by picture row.
class SourcePixels {
public:
    explicit SourcePixels(const CDIB& dib)
        : m_width(dib.GetWidth()), m_height(dib.GetHeight()), m_bitCount(dib.GetBitCount())
    {
        const BITMAPINFOHEADER* header = dib.GetHeader();
        if (!header || !dib.GetBits())
            return;
        m_bottomUp = header->biHeight > 0;
        if ((m_bitCount == 24 || m_bitCount == 32) && header->biCompression == BI_RGB) {
            m_bits = dib.GetBits();
            m_stride = DibStride(m_width, m_bitCount);
        } else if (m_bitCount <= 8 && header->biCompression == BI_RGB && dib.GetPalette()) {
            m_bits = dib.GetBits();
            m_stride = DibStride(m_width, m_bitCount);
            m_palette = dib.GetPalette();
            m_colours = std::max(1, dib.GetNumColors());
        } else {
            // Rare depths go through one conversion of the whole buffer.
            m_converted = DibToQImage(dib.GetBitmapInfo(), dib.GetBits());
            m_bottomUp = false;
        }
    }

    bool IsValid() const { return m_width > 0 && m_height > 0 && (m_bits || !m_converted.isNull()); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void Fetch(int x, int y, BYTE* out) const
    {
        x = std::clamp(x, 0, m_width - 1);
        y = std::clamp(y, 0, m_height - 1);
        if (!m_bits) {
            const QRgb value = reinterpret_cast<const QRgb*>(m_converted.constScanLine(y))[x];
            out[0] = static_cast<BYTE>(qBlue(value));
            out[1] = static_cast<BYTE>(qGreen(value));
            out[2] = static_cast<BYTE>(qRed(value));
            return;
        }
        const BYTE* row = m_bits + static_cast<std::size_t>(m_bottomUp ? m_height - 1 - y : y) * m_stride;
        if (m_bitCount >= 24) {
            const BYTE* pixel = row + static_cast<std::size_t>(x) * (m_bitCount / 8);
            out[0] = pixel[0];
            out[1] = pixel[1];
            out[2] = pixel[2];
            return;
        }
        const int bitOffset = x * m_bitCount;
        const int shift = 8 - m_bitCount - (bitOffset & 7);
        int index = (row[bitOffset >> 3] >> shift) & ((1 << m_bitCount) - 1);
        index = std::min(index, m_colours - 1);
        out[0] = m_palette[index].rgbBlue;
        out[1] = m_palette[index].rgbGreen;
        out[2] = m_palette[index].rgbRed;
    }

private:
    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    bool m_bottomUp = true;
    const BYTE* m_bits = nullptr;
    std::size_t m_stride = 0;
    const RGBQUAD* m_palette = nullptr;
    int m_colours = 0;
    QImage m_converted;
};

struct Geometry {
    int width = 0;
    int height = 0;
    int sourceLeft = 0;
    int sourceTop = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

bool CheckGeometry(const RECT& destination, const RECT& source, const SourcePixels& pixels, Geometry& geometry)
{
    geometry.width = destination.right - destination.left;
    geometry.height = destination.bottom - destination.top;
    geometry.sourceLeft = source.left;
    geometry.sourceTop = source.top;
    geometry.sourceWidth = source.right - source.left;
    geometry.sourceHeight = source.bottom - source.top;
    if (!pixels.IsValid() || geometry.width <= 0 || geometry.height <= 0 || geometry.sourceWidth <= 0 ||
        geometry.sourceHeight <= 0)
        return false;
    return source.left >= 0 && source.top >= 0 && source.right <= pixels.Width() && source.bottom <= pixels.Height();
}

/// Output start of each of count cells spread over length: count + 1 entries from 0 to length.
std::vector<int> Spread(int length, int count)
{
    std::vector<int> starts(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i)
        starts[static_cast<std::size_t>(i)] =
            static_cast<int>(static_cast<long long>(i) * length / count);
    return starts;
}

int Finish(CDC* dc, const RECT& destination, std::vector<BYTE>& buffer, const Geometry& geometry,
           const GammaCurve* gamma, CColorManager* colourManager, std::vector<BYTE>* keptRows)
{
    const std::size_t stride = DibStride(geometry.width, 24);
    if (gamma) {
        for (int y = 0; y < geometry.height; ++y)
            gamma->ApplyToRow24InPlace(buffer.data() + static_cast<std::size_t>(y) * stride, geometry.width);
    }
    if (colourManager)
        colourManager->TransformRowsInPlace(buffer.data(), geometry.height, geometry.width, static_cast<int>(stride));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = geometry.width;
    info.bmiHeader.biHeight = -geometry.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    const int lines = dc ? dc->SetDIBitsToDevice(destination.left, destination.top, static_cast<DWORD>(geometry.width),
                                                 static_cast<DWORD>(geometry.height), 0, 0, 0,
                                                 static_cast<UINT>(geometry.height), buffer.data(), &info,
                                                 DIB_RGB_COLORS)
                         : geometry.height;
    if (keptRows)
        *keptRows = std::move(buffer);
    return lines;
}

} // namespace

void TintExposure(BYTE* pixel, int shadowLimit, int highlightLimit)
{
    constexpr double third = 0.3333333333333333;
    int high = 0;
    int low = 0;
    for (int c = 0; c < 3; ++c) {
        high += pixel[c] >= highlightLimit ? 1 : 0;
        low += pixel[c] <= shadowLimit ? 1 : 0;
    }
    // Red marks highlights, green shadows (blue, green, red order).
    const int count = high > 0 ? high : low;
    const int marked = high > 0 ? 2 : 1;
    if (count == 0)
        return;
    const double factor = 1.0 - count * third;
    for (int c = 0; c < 3; ++c) {
        double value = pixel[c] * factor;
        if (c == marked)
            value += count * third * 255.0;
        pixel[c] = static_cast<BYTE>(std::clamp(static_cast<int>(value), 0, 255));
    }
}

namespace {

/// Where each output position of an enlargement falls: the source index, the step within its run
/// and the run's reciprocal (2^23 fixed point), by the enlarging run table.
struct EnlargeStep {
    int source = 0;
    int t = 0;
    long long reciprocal = 0;
};

std::vector<EnlargeStep> EnlargeSteps(int sourceLength, int length)
{
    std::vector<EnlargeStep> steps(static_cast<std::size_t>(length));
    if (length >= sourceLength) {
        const std::vector<int> runs = BuildRunTable(length, sourceLength);
        int position = 0;
        for (int i = 0; i < sourceLength; ++i) {
            const int run = std::max(1, runs[static_cast<std::size_t>(i)]);
            const long long reciprocal = (2147483648LL / run) >> 8;
            for (int t = 0; t < run && position < length; ++t, ++position)
                steps[static_cast<std::size_t>(position)] = EnlargeStep{i, t, reciprocal};
        }
        for (; position < length; ++position)
            steps[static_cast<std::size_t>(position)] = EnlargeStep{sourceLength - 1, 0, 0};
    } else {
        for (int i = 0; i < length; ++i)
            steps[static_cast<std::size_t>(i)] =
                EnlargeStep{static_cast<int>(static_cast<long long>(i) * sourceLength / length), 0, 0};
    }
    return steps;
}

int Interpolate(int a, int b, const EnlargeStep& step)
{
    return static_cast<int>((static_cast<long long>(a) * 8388608 + step.t * (b - a) * step.reciprocal) >> 23);
}

} // namespace

int DrawScaledFast(CDC* dc, const RECT& destination, const RECT& source, int, const CDIBPtr& dib,
                   const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning)
{
    if (!dib.IsValid())
        return 0;
    const SourcePixels pixels(*dib.IsValid());
    Geometry g;
    if (!CheckGeometry(destination, source, pixels, g))
        return 0;
    const std::size_t stride = DibStride(g.width, 24);
    std::vector<BYTE> buffer(stride * static_cast<std::size_t>(g.height));
    const std::vector<EnlargeStep> columns = EnlargeSteps(g.sourceWidth, g.width);
    const std::vector<EnlargeStep> rows = EnlargeSteps(g.sourceHeight, g.height);
    int previousSourceRow = -1;
    for (int y = 0; y < g.height; ++y) {
        BYTE* row = buffer.data() + static_cast<std::size_t>(y) * stride;
        const int sourceRow = g.sourceTop + rows[static_cast<std::size_t>(y)].source;
        if (sourceRow == previousSourceRow) {
            std::copy_n(row - stride, stride, row);
            continue;
        }
        previousSourceRow = sourceRow;
        for (int x = 0; x < g.width; ++x) {
            BYTE* pixel = row + static_cast<std::size_t>(x) * 3;
            pixels.Fetch(g.sourceLeft + columns[static_cast<std::size_t>(x)].source, sourceRow, pixel);
            if (warning.IsOn())
                TintExposure(pixel, warning.shadowLimit, warning.highlightLimit);
        }
    }
    return Finish(dc, destination, buffer, g, gamma, colourManager, nullptr);
}

int DrawScaledFiltered(CDC* dc, const RECT& destination, const RECT& source, int, const CDIBPtr& dib,
                       const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning, int)
{
    if (!dib.IsValid())
        return 0;
    const SourcePixels pixels(*dib.IsValid());
    Geometry g;
    if (!CheckGeometry(destination, source, pixels, g))
        return 0;
    // Linear steps along each source run towards the next pixel (the image's next one, past the
    // rectangle, or the pixel itself at the image's edge), first along rows, then down columns.
    const std::size_t stride = DibStride(g.width, 24);
    std::vector<BYTE> buffer(stride * static_cast<std::size_t>(g.height));
    const std::vector<EnlargeStep> columns = EnlargeSteps(g.sourceWidth, g.width);
    const std::vector<EnlargeStep> rows = EnlargeSteps(g.sourceHeight, g.height);
    auto fillRow = [&](int sourceRow, std::vector<int>& out) {
        for (int x = 0; x < g.width; ++x) {
            const EnlargeStep& step = columns[static_cast<std::size_t>(x)];
            const int column = g.sourceLeft + step.source;
            BYTE a[3];
            BYTE b[3];
            pixels.Fetch(column, sourceRow, a);
            pixels.Fetch(std::min(column + 1, pixels.Width() - 1), sourceRow, b);
            for (int c = 0; c < 3; ++c)
                out[static_cast<std::size_t>(x) * 3 + c] = Interpolate(a[c], b[c], step);
        }
    };
    std::vector<int> upper(static_cast<std::size_t>(g.width) * 3);
    std::vector<int> lower(static_cast<std::size_t>(g.width) * 3);
    int upperRow = -1;
    for (int y = 0; y < g.height; ++y) {
        const EnlargeStep& step = rows[static_cast<std::size_t>(y)];
        const int top = g.sourceTop + step.source;
        if (top != upperRow) {
            fillRow(top, upper);
            fillRow(std::min(top + 1, pixels.Height() - 1), lower);
            upperRow = top;
        }
        BYTE* row = buffer.data() + static_cast<std::size_t>(y) * stride;
        for (int i = 0; i < g.width * 3; ++i)
            row[i] = static_cast<BYTE>(
                std::clamp(Interpolate(upper[static_cast<std::size_t>(i)], lower[static_cast<std::size_t>(i)], step), 0, 255));
        if (warning.IsOn()) {
            for (int x = 0; x < g.width; ++x)
                TintExposure(row + static_cast<std::size_t>(x) * 3, warning.shadowLimit, warning.highlightLimit);
        }
    }
    return Finish(dc, destination, buffer, g, gamma, colourManager, nullptr);
}

int DrawScaledAreaAverage(CDC* dc, const RECT& destination, const RECT& source, int, const CDIBPtr& dib,
                          const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning,
                          std::vector<BYTE>* keptRows)
{
    if (!dib.IsValid())
        return 0;
    const SourcePixels pixels(*dib.IsValid());
    Geometry g;
    if (!CheckGeometry(destination, source, pixels, g))
        return 0;
    const std::size_t stride = DibStride(g.width, 24);
    std::vector<BYTE> buffer(stride * static_cast<std::size_t>(g.height));
    // Each output pixel averages the block of source pixels that falls on it (at least one).
    const std::vector<int> columns = Spread(g.sourceWidth, g.width);
    const std::vector<int> rows = Spread(g.sourceHeight, g.height);
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(g.width) * 3);
    for (int y = 0; y < g.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        const int first = rows[static_cast<std::size_t>(y)];
        const int last = std::max(first + 1, rows[static_cast<std::size_t>(y) + 1]);
        for (int sy = first; sy < last; ++sy) {
            for (int x = 0; x < g.width; ++x) {
                const int left = columns[static_cast<std::size_t>(x)];
                const int right = std::max(left + 1, columns[static_cast<std::size_t>(x) + 1]);
                for (int sx = left; sx < right; ++sx) {
                    BYTE pixel[3];
                    pixels.Fetch(g.sourceLeft + sx, g.sourceTop + sy, pixel);
                    for (int c = 0; c < 3; ++c)
                        sums[static_cast<std::size_t>(x) * 3 + c] += pixel[c];
                }
            }
        }
        BYTE* row = buffer.data() + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < g.width; ++x) {
            const int left = columns[static_cast<std::size_t>(x)];
            const int right = std::max(left + 1, columns[static_cast<std::size_t>(x) + 1]);
            const std::uint32_t count = static_cast<std::uint32_t>((right - left) * (last - first));
            for (int c = 0; c < 3; ++c)
                row[static_cast<std::size_t>(x) * 3 + c] =
                    static_cast<BYTE>((sums[static_cast<std::size_t>(x) * 3 + c] + count / 2) / count);
            if (warning.IsOn())
                TintExposure(row + static_cast<std::size_t>(x) * 3, warning.shadowLimit, warning.highlightLimit);
        }
    }
    return Finish(dc, destination, buffer, g, gamma, colourManager, keptRows);
}

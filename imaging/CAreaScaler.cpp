#include "imaging/CAreaScaler.h"

#include "imaging/ImagingMath.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Pictures smaller than this are shrunk on the calling thread: a folder of thumbnails already runs one
// picture per worker, and a thread team would cost more than the work.
constexpr std::int64_t kParallelAreaPixels = std::int64_t{1} << 20;

// Weight times each channel value added to the accumulators.
template <typename T> void AddRow(const T* values, std::size_t count, int weight, int* accumulators)
{
#pragma omp simd
    for (std::size_t i = 0; i < count; ++i)
        accumulators[i] += values[i] * weight;
}

// Completes a target row with the part of the row it still needs; the rest of the row starts the next
// target row (2048 rounds it).
template <typename T>
void FinishRow(const T* values, std::size_t count, int need, int step, int shift, int* accumulators, int* finished)
{
#pragma omp simd
    for (std::size_t i = 0; i < count; ++i) {
        finished[i] = (accumulators[i] + values[i] * need) >> shift;
        accumulators[i] = 2048 + values[i] * (step - need);
    }
}

// The start of a target row after a band boundary: what FinishRow leaves in the accumulators.
template <typename T> void CarryRow(const T* values, std::size_t count, int need, int step, int* accumulators)
{
#pragma omp simd
    for (std::size_t i = 0; i < count; ++i)
        accumulators[i] = 2048 + values[i] * (step - need);
}

// The horizontal pass over one row of C-channel values, from the left: each source pixel adds its
// step of weight, split at target pixel boundaries.
template <int C> void ShrinkRowOf(const int* values, int sourceWidth, int targetWidth, int step, BYTE* output)
{
    int need = 2048;
    int sum[C] = {};
    int emitted = 0;
    const auto feed = [&](const int* pixel) {
        int weight = step;
        if (step >= need && emitted < targetWidth) {
            const int shift = emitted == 0 ? 11 : 12;
            for (int k = 0; k < C; ++k) {
                output[emitted * C + k] = static_cast<BYTE>((sum[k] + pixel[k] * need) >> shift);
                sum[k] = 2048;
            }
            ++emitted;
            weight = step - need;
            need += 4096;
        }
        need -= step;
        for (int k = 0; k < C; ++k)
            sum[k] += pixel[k] * weight;
    };
    for (int x = 0; x < sourceWidth; ++x)
        feed(values + x * C);
    // The rounded step can leave the last target pixel short of weight on wide rows: the last source
    // pixel stands in for the missing part, as the last source row does vertically. A step rounded
    // to nothing never completes a pixel.
    while (emitted < targetWidth && step > 0)
        feed(values + (sourceWidth - 1) * C);
}

} // namespace

bool CAreaScaler::Init(SIZE sourceSize, SIZE targetSize, int bitsPerPixel, bool grey, const RGBQUAD* palette,
                       bool sharpen, int colorCount)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
        bitsPerPixel != 32)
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
    case 32: // the colour as shown without its alpha, as the line conversion to 24 bits does
        if (m_grey) {
            out[0] = row[4 * x + 1];
        } else {
            out[0] = row[4 * x];
            out[1] = row[4 * x + 1];
            out[2] = row[4 * x + 2];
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
    if (c == 1)
        ShrinkRowOf<1>(values, m_sourceWidth, m_targetWidth, m_horizontalStep, output);
    else
        ShrinkRowOf<3>(values, m_sourceWidth, m_targetWidth, m_horizontalStep, output);
}

template <typename Body> void CAreaScaler::WithRowValues(const BYTE* row, int* scratch, Body&& body) const
{
    if (m_bits == 24 && !m_grey) {
        body(row);
        return;
    }
    const int c = m_channels;
    int sample[3] = {0, 0, 0};
    for (int x = 0; x < m_sourceWidth; ++x) {
        Sample(row, x, sample);
        for (int k = 0; k < c; ++k)
            scratch[x * c + k] = sample[k];
    }
    body(static_cast<const int*>(scratch));
}

int CAreaScaler::PushRow(const BYTE* sourceRow, BYTE* outputRow)
{
    if (m_emitted >= m_targetHeight) {
        // Pictures of 2 rows or columns or fewer leave the sharpener at once: nothing to flush.
        if (m_sharpen && !m_flushed && m_targetHeight > 2 && m_targetWidth > 2) {
            m_flushed = true;
            return m_stream.PutRow(m_outputRow.data(), outputRow);
        }
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(m_sourceWidth) * m_channels;
    m_values.resize(count);
    const int step = m_verticalStep;
    if (step >= m_need) {
        const int shift = m_emitted == 0 ? 11 : 12;
        WithRowValues(sourceRow, m_values.data(), [&](const auto* values) {
            FinishRow(values, count, m_need, step, shift, m_accumulators.data(), m_finished.data());
        });
        m_need = m_need + 4096 - step;
        ++m_emitted;
        if (!m_sharpen) {
            ShrinkRow(m_finished.data(), outputRow);
            return 1;
        }
        ShrinkRow(m_finished.data(), m_outputRow.data());
        return m_stream.PutRow(m_outputRow.data(), outputRow);
    }
    WithRowValues(sourceRow, m_values.data(),
                  [&](const auto* values) { AddRow(values, count, step, m_accumulators.data()); });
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

// Which push completes each target row, replaying the streaming loop of a whole-picture shrink: the
// last source row repeats, and a loop that goes on too long without output gives up as it does.
bool CAreaScaler::PlanEmits(std::vector<Emit>& emits) const
{
    emits.clear();
    const int step = m_verticalStep;
    int need = 2048;
    int written = 0;
    bool flushed = false;
    for (int pushes = 0; written < m_targetHeight;) {
        bool wrote = false;
        if (static_cast<int>(emits.size()) >= m_targetHeight) {
            wrote = m_sharpen && !flushed;
            flushed = true;
        } else if (step >= need) {
            wrote = !m_sharpen || !emits.empty();
            emits.push_back(Emit{pushes, need});
            need = need + 4096 - step;
        } else {
            need -= step;
        }
        ++pushes;
        if (wrote)
            ++written;
        else if (pushes > m_sourceHeight + m_targetHeight + 2)
            return false;
    }
    return true;
}

// Target rows [first, last) from their own accumulators; a band after the first starts from the part
// of its boundary row that the previous band's last target row left over.
void CAreaScaler::ShrinkBand(const std::function<const BYTE*(int)>& sourceRow,
                             const std::function<BYTE*(int)>& targetRow, const std::vector<Emit>& emits, int first,
                             int last, std::atomic<int>& pushed, const std::function<bool(int)>& report) const
{
    const std::size_t count = static_cast<std::size_t>(m_sourceWidth) * m_channels;
    std::vector<int> accumulators(count, 0);
    std::vector<int> finished(count);
    std::vector<int> scratch(count);
    const int step = m_verticalStep;
    const auto row = [&](int push) { return sourceRow(std::min(push, m_sourceHeight - 1)); };
    int push = 0;
    int need = 2048;
    if (first > 0) {
        const Emit& boundary = emits[static_cast<std::size_t>(first) - 1];
        WithRowValues(row(boundary.push), scratch.data(),
                      [&](const auto* values) { CarryRow(values, count, boundary.need, step, accumulators.data()); });
        push = boundary.push + 1;
        need = boundary.need + 4096 - step;
    }
    for (int t = first; t < last; ++t) {
        const Emit& emit = emits[static_cast<std::size_t>(t)];
        for (; push < emit.push; ++push) {
            WithRowValues(row(push), scratch.data(),
                          [&](const auto* values) { AddRow(values, count, step, accumulators.data()); });
            need -= step;
            if (!report(++pushed))
                return;
        }
        WithRowValues(row(push), scratch.data(), [&](const auto* values) {
            FinishRow(values, count, need, step, t == 0 ? 11 : 12, accumulators.data(), finished.data());
        });
        need = need + 4096 - step;
        ++push;
        ShrinkRow(finished.data(), targetRow(t));
        if (!report(++pushed))
            return;
    }
}

bool CAreaScaler::ScaleImage(const std::function<const BYTE*(int)>& sourceRow,
                             const std::function<BYTE*(int)>& targetRow, ImagingProgress progress, void* user)
{
    std::vector<Emit> emits;
    if (m_targetHeight <= 0 || m_horizontalStep <= 0 || !PlanEmits(emits))
        return false;
    // Sharpening needs the rows above and below: shrink into a buffer first, then sharpen from it.
    const std::size_t rowBytes = static_cast<std::size_t>(m_targetWidth) * m_channels;
    std::vector<BYTE> shrunk(m_sharpen ? rowBytes * static_cast<std::size_t>(m_targetHeight) : 0);
    const std::function<BYTE*(int)> shrunkRow = [&](int t) {
        return shrunk.data() + rowBytes * static_cast<std::size_t>(t);
    };
    const std::function<BYTE*(int)>& into = m_sharpen ? shrunkRow : targetRow;

    const bool parallel = std::int64_t{m_sourceWidth} * m_sourceHeight >= kParallelAreaPixels;
    const int threads = parallel ? std::max(1, std::min(omp_get_max_threads(), m_targetHeight)) : 1;
    std::atomic<int> pushed{0};
    std::atomic<bool> proceed{true};
    const int height = m_sourceHeight;
    const std::function<bool(int)> report = [&](int done) {
        if (!proceed.load(std::memory_order_relaxed))
            return false;
        if (omp_get_thread_num() == 0 && progress && progress(user, done, height) == 0)
            proceed = false;
        return proceed.load(std::memory_order_relaxed);
    };
#pragma omp parallel for schedule(static, 1) num_threads(threads) if (threads > 1)
    for (int band = 0; band < threads; ++band) {
        const int first = static_cast<int>(std::int64_t{m_targetHeight} * band / threads);
        const int last = static_cast<int>(std::int64_t{m_targetHeight} * (band + 1) / threads);
        ShrinkBand(sourceRow, into, emits, first, last, pushed, report);
    }
    if (!proceed.load())
        return false;
    if (!m_sharpen)
        return true;
    const int rows = m_targetHeight;
    const bool border = rows <= 2 || m_targetWidth <= 2;
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int t = 0; t < rows; ++t) {
        if (border || t == 0 || t == rows - 1)
            std::memcpy(targetRow(t), shrunkRow(t), rowBytes);
        else
            SharpenRow(shrunkRow(t - 1), shrunkRow(t), shrunkRow(t + 1), m_targetWidth, m_channels, targetRow(t));
    }
    return true;
}

/*
 * Smooths the brightness of a 24-bit picture and leaves its colour differences alone. Run stores
 * the size, level count and threshold in members, turns each pixel into one brightness and two
 * colour-difference floats in P, and has WaveletSmooth filter channel 0 into R. Those members must
 * be set first, because WaveletSmooth takes its loop bounds from them. The way back to bytes takes
 * brightness from R and the differences from P, since WaveletSmooth overwrites the channel of P it
 * works on.
 */
#include "imaging/filters/effects/CWavelet.h"

#include "imaging/filters/effects/EffectFrame.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

namespace {

// Past this many levels the spacing outgrows any picture many times over.
constexpr int kMostLevels = 30;

} // namespace

int MirrorIndex(long long i, int size)
{
    if (size <= 1)
        return 0;
    // The reflected sequence repeats every 2 * (size - 1) positions, as neither end is doubled.
    // With size 5 the period is 8: position -2 becomes 6 and folds to 2, and position 6 folds to 2
    // as well. Size 1 would make the period 0, hence the early return.
    const long long period = 2LL * (size - 1);
    long long k = i % period;
    if (k < 0)
        k += period;
    return static_cast<int>(k <= size - 1 ? k : period - k);
}

CWavelet::CWavelet() = default;
CWavelet::~CWavelet() = default;

void CWavelet::WaveletSmooth(std::vector<float>& P, std::vector<float>& R, double threshold, int c)
{
    const int W = m_width, H = m_height;
    const auto at = [W, c](int x, int y) { return 3 * (static_cast<std::size_t>(y) * W + x) + c; };
    std::vector<float> S(P.size(), 0.0f);
    std::vector<float> column(static_cast<std::size_t>(H));
    float t = static_cast<float>(threshold);
    for (int i = 0; i < m_levels; ++i) {
        const long long s = 1LL << i;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                S[at(x, y)] = (2 * P[at(x, y)] + P[at(MirrorIndex(x - s, W), y)] + P[at(MirrorIndex(x + s, W), y)]) *
                              0.25f;
        for (int x = 0; x < W; ++x) {
            // The column is copied out because the vertical pass writes back into S and must still
            // read the rows above unsmoothed.
            for (int y = 0; y < H; ++y)
                column[y] = S[at(x, y)];
            for (int y = 0; y < H; ++y)
                S[at(x, y)] = (2 * column[y] + column[MirrorIndex(y - s, H)] + column[MirrorIndex(y + s, H)]) * 0.25f;
        }
        // The factor compounds on the t of the level before: starting from 1, t is 2, then about
        // 1.47, then about 0.40.
        t = t * 2 / std::exp(static_cast<float>(i));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                double details[9];
                double sum = 0;
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    // A neighbour outside the picture falls back to the pixel's own row or column,
                    // so corners gather nine values too and the division by 9 holds.
                    const int ny = (y + dy < 0 || y + dy >= H) ? y : y + dy;
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = (x + dx < 0 || x + dx >= W) ? x : x + dx;
                        details[n] = static_cast<double>(P[at(nx, ny)]) - S[at(nx, ny)];
                        sum += details[n++];
                    }
                }
                const double mean = sum * (1.0 / 9);
                double spread = 0;
                for (double d : details)
                    spread += (d - mean) * (d - mean);
                spread = std::sqrt(spread * (1.0 / 9));
                const double own = static_cast<double>(P[at(x, y)]) - S[at(x, y)];
                R[at(x, y)] += static_cast<float>(spread >= t ? own : mean);
                P[at(x, y)] = S[at(x, y)];
            }
    }
    // R holds the summed details and S the last smooth picture. Details kept unchanged cancel back
    // to the starting value: (P0 - S0) + (S0 - S1) + S1 = P0. At least one level must have run, or
    // S is still all zeros.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            R[at(x, y)] = std::clamp(R[at(x, y)] + S[at(x, y)], 0.0f, 255.0f);
}

CDIBPtr CWavelet::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CWaveletParams*>(&params);
    if (!block || !input || input->GetBitCount() != 24)
        return output;
    m_width = input->GetWidth();
    m_height = input->GetHeight();
    m_levels = std::clamp(block->levels, 0, kMostLevels);
    m_threshold = static_cast<double>(block->threshold / 10);
    CDIBPtr result = NewOutputLike(input);
    if (!result)
        return output;
    // No level: nothing to smooth, the picture as it is.
    if (m_levels == 0) {
        for (int y = 0; y < m_height; ++y)
            std::memcpy(result->GetScanLine(y), input->GetScanLine(y), 3 * static_cast<std::size_t>(m_width));
        return output = result;
    }
    // Widened before multiplying: 30000 by 30000 pixels need 2.7 billion values, past the range of
    // a 32-bit int.
    const std::size_t values = 3 * static_cast<std::size_t>(m_width) * m_height;
    std::vector<float> P, R;
    try {
        P.resize(values);
        R.assign(values, 0.0f);
    } catch (const std::bad_alloc&) {
        return output;
    }
    for (int y = 0; y < m_height; ++y) {
        const BYTE* in = input->GetScanLine(y);
        for (int x = 0; x < m_width; ++x) {
            const BYTE* p = in + 3 * x;
            float* v = &P[3 * (static_cast<std::size_t>(y) * m_width + x)];
            // The weights add up to 1, so a grey pixel has differences of 0. Red 200, green 100,
            // blue 50 give 133.4, 41.625 and -41.7; the factors 1.6 and 2 on the way back undo
            // 0.625 and 0.5.
            const float Y = static_cast<float>(p[1] * 0.666 + p[2] * 0.334);
            v[0] = Y;
            v[1] = (p[2] - Y) * 0.625f;
            v[2] = (p[0] - Y) * 0.5f;
        }
    }
    // WaveletSmooth allocates a plane and a column of its own, so running out of memory is caught
    // here a second time.
    try {
        WaveletSmooth(P, R, m_threshold, 0);
    } catch (const std::bad_alloc&) {
        return output;
    }
    for (int y = 0; y < m_height; ++y) {
        BYTE* out = result->GetScanLine(y);
        for (int x = 0; x < m_width; ++x) {
            const std::size_t i = 3 * (static_cast<std::size_t>(y) * m_width + x);
            const double Yp = R[i];
            // Red has to come first, because green is solved from the truncated red and the new
            // brightness.
            const int red = static_cast<int>(P[i + 1] * 1.6 + Yp);
            // The exact inverse of the forward weights, so green does not drift down on every run.
            const int green = static_cast<int>((Yp - red * 0.334) / 0.666);
            const int blue = static_cast<int>(P[i + 2] * 2.0f + static_cast<float>(Yp));
            out[3 * x] = fx::ClampByte(blue);
            out[3 * x + 1] = fx::ClampByte(green);
            out[3 * x + 2] = fx::ClampByte(red);
        }
    }
    return output = result;
}

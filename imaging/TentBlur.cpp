#include "imaging/TentBlur.h"

#include "imaging/CImageFilter.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Widest tent the passes take: the line buffers and the 64-bit edge weights stay within reach.
constexpr int kMaxHalfWidth = 1 << 22;

struct Kernel {
    bool integer = false;
    // Fractional tent: taps -f .. f weighing b - |k|, sum e.
    int f = 1;
    float phi = 0.0f;
    float e = 1.0f;
    // Integer tent: taps -(d - 1) .. d - 1 weighing d - |k|, sum n.
    int d = 1;
    std::int64_t n = 1;
    int HalfWidth() const { return integer ? d : f; }
};

bool MakeKernel(const CGaussianBlurParams& params, Kernel* k)
{
    k->integer = params.IntegerKernel != 0;
    const float radius = params.Radius;
    if (k->integer) {
        const float half = 0.75f * radius + 0.5f;
        if (!(half >= 0.0f && half < static_cast<float>(kMaxHalfWidth)))
            return false;
        k->d = static_cast<int>(half) + 1;
        k->n = static_cast<std::int64_t>(k->d) * k->d;
        return true;
    }
    const float s = 0.75f * radius;
    const float b = std::sqrt(s * s + 1.0f);
    if (!(b >= 1.0f && b < static_cast<float>(kMaxHalfWidth)))
        return false;
    k->f = static_cast<int>(b);
    k->phi = b - static_cast<float>(k->f);
    k->e = static_cast<float>(static_cast<std::int64_t>(k->f) * k->f) + static_cast<float>(2 * k->f + 1) * k->phi;
    return true;
}

// Pixel layouts: Channels filtered values of Sample width, PixelSamples samples apart.
template <typename Sample, int ChannelCount, int PixelSamples> struct Pixels {
    using SampleType = Sample;
    static constexpr int kChannels = ChannelCount;
    static constexpr std::size_t kPixelBytes = sizeof(Sample) * PixelSamples;
    static constexpr int kMax = sizeof(Sample) == 1 ? 255 : 65535;
    static void Load(const BYTE* pixel, std::int32_t* v)
    {
        Sample s[ChannelCount];
        std::memcpy(s, pixel, sizeof s);
        for (int c = 0; c < ChannelCount; ++c)
            v[c] = s[c];
    }
    // The row pass of 64-bit pixels also sets the fourth word to 255.
    static void Store(BYTE* pixel, const std::int32_t* v, bool rowPass)
    {
        Sample s[ChannelCount];
        for (int c = 0; c < ChannelCount; ++c)
            s[c] = static_cast<Sample>(v[c]);
        std::memcpy(pixel, s, sizeof s);
        if constexpr (PixelSamples == 4) {
            if (rowPass) {
                const Sample fourth = 255;
                std::memcpy(pixel + 3 * sizeof(Sample), &fourth, sizeof fourth);
            }
        } else {
            (void)rowPass;
        }
    }
};

template <typename T> T ClampStored(float value, int maximum)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(maximum))
        return maximum;
    return static_cast<T>(value);
}

// One line of E samples through the fractional tent. Read(j, v) gives sample j; Write(j, v) stores
// output position j. B is the line buffer with room for positions -f - 1 .. E - 1 + f.
template <typename P, typename Acc, typename Read, typename Write>
void FractionalLine(int E, const Kernel& k, bool renormalize, bool round, std::int32_t* B, Read read, Write write)
{
    constexpr int C = P::kChannels;
    const int f = k.f;
    const float phi = k.phi, e = k.e;
    auto at = [&](std::int64_t position) { return B + (position + f + 1) * C; };
    float S[C], T[C];
    std::int32_t first[C];
    read(0, first);
    for (int c = 0; c < C; ++c) {
        S[c] = static_cast<float>(first[c]);
        T[c] = -static_cast<float>(first[c]);
    }
    for (std::int64_t l = -2 * static_cast<std::int64_t>(f) - 1; l <= E - 1; ++l) {
        std::int32_t* lead = at(l + f);
        read(static_cast<int>(std::clamp<std::int64_t>(l + f, 0, E - 1)), lead);
        for (int c = 0; c < C; ++c) {
            S[c] = S[c] + (phi * static_cast<float>(lead[c]) + T[c]);
            T[c] = T[c] + static_cast<float>(lead[c]);
        }
        if (l >= 0) {
            const std::int32_t* leaving = at(l - f - 1);
            for (int c = 0; c < C; ++c)
                S[c] = S[c] - phi * static_cast<float>(leaving[c]);
            std::int32_t value[C];
            if (!renormalize) {
                for (int c = 0; c < C; ++c)
                    value[c] = ClampStored<std::int32_t>(round ? S[c] / e + 0.5f : S[c] / e, P::kMax);
            } else {
                const std::int64_t J = f - l, R = l + f - E + 1;
                const Acc wL =
                    J >= 1 ? static_cast<Acc>(static_cast<float>(J * (J - 1) / 2) + static_cast<float>(J) * phi) : 0;
                const Acc wR =
                    R >= 1 ? static_cast<Acc>(static_cast<float>(R * (R - 1) / 2) + static_cast<float>(R) * phi) : 0;
                const float divisor = e - static_cast<float>(wL + wR);
                const std::int32_t* x0 = at(0);
                const std::int32_t* xE = at(E - 1);
                for (int c = 0; c < C; ++c) {
                    const Acc outside = wL * x0[c] + wR * xE[c];
                    const float v = (S[c] - static_cast<float>(outside)) / divisor;
                    value[c] = ClampStored<std::int32_t>(round ? v + 0.5f : v, P::kMax);
                }
            }
            write(static_cast<int>(l), value);
            const std::int32_t* back = at(l - f);
            const std::int32_t* centre = at(l);
            for (int c = 0; c < C; ++c)
                T[c] = T[c] + static_cast<float>(static_cast<Acc>(back[c]) - 2 * static_cast<Acc>(centre[c]));
        } else if (l >= -f) {
            const std::int32_t* centre = at(l);
            for (int c = 0; c < C; ++c)
                T[c] = T[c] - static_cast<float>(2 * static_cast<Acc>(centre[c]));
        }
    }
}

// One line through the integer tent; B has room for positions -d .. E - 1 + d.
template <typename P, typename Acc, typename Read, typename Write>
void IntegerLine(int E, const Kernel& k, bool renormalize, std::int32_t* B, Read read, Write write)
{
    constexpr int C = P::kChannels;
    const int d = k.d;
    const Acc n = static_cast<Acc>(k.n);
    auto at = [&](std::int64_t position) { return B + (position + d) * C; };
    Acc S[C], T[C];
    for (int c = 0; c < C; ++c) {
        S[c] = n / 2;
        T[c] = 0;
    }
    for (std::int64_t pos = -2 * static_cast<std::int64_t>(d); pos <= E - 1; ++pos) {
        if (pos >= 0) {
            std::int32_t value[C];
            if (!renormalize) {
                for (int c = 0; c < C; ++c)
                    value[c] = static_cast<std::int32_t>(std::min<Acc>(S[c] / n, P::kMax));
            } else {
                const Acc L = d - pos, R = pos + d - E + 1;
                const Acc wL = L >= 1 ? L * (L - 1) / 2 : 0;
                const Acc wR = R >= 1 ? R * (R - 1) / 2 : 0;
                const std::int32_t* x0 = at(0);
                const std::int32_t* xE = at(E - 1);
                for (int c = 0; c < C; ++c) {
                    const Acc q = (S[c] - wL * x0[c] - wR * xE[c]) / (n - wL - wR);
                    // A line shorter than the kernel can lift the quotient past the channel's maximum.
                    value[c] = static_cast<std::int32_t>(std::clamp<Acc>(q, 0, P::kMax));
                }
            }
            write(static_cast<int>(pos), value);
            const std::int32_t* back = at(pos - d);
            const std::int32_t* centre = at(pos);
            for (int c = 0; c < C; ++c)
                T[c] += static_cast<Acc>(back[c]) - 2 * static_cast<Acc>(centre[c]);
        } else if (pos >= -d) {
            const std::int32_t* centre = at(pos);
            for (int c = 0; c < C; ++c)
                T[c] -= 2 * static_cast<Acc>(centre[c]);
        }
        std::int32_t* lead = at(pos + d);
        read(static_cast<int>(std::clamp<std::int64_t>(pos + d, 0, E - 1)), lead);
        for (int c = 0; c < C; ++c) {
            T[c] += lead[c];
            S[c] += T[c];
        }
    }
}

struct Run {
    const BYTE* const* in;
    BYTE* const* out;
    int width, height;
    Kernel kernel;
    bool renormalize, round;
    const CGaussianBlurParams* params;
};

template <typename P, typename Acc> int Passes(const Run& run)
{
    const int W = run.width, H = run.height;
    // Below this many pixels a thread team costs more to start than it saves: small images (the
    // light pad's repaint on every drag step) are blurred on the calling thread.
    const bool small = static_cast<std::int64_t>(W) * H < kTentBlurParallelPixels;
    const int N = small ? 1 : std::max(1, omp_get_max_threads());
    const std::int64_t half = run.kernel.HalfWidth();
    const std::size_t samples = static_cast<std::size_t>(std::max(W, H) + 2 * half + 2) * P::kChannels;
    std::vector<std::vector<std::int32_t>> buffers;
    try {
        buffers.resize(static_cast<std::size_t>(N));
        for (auto& buffer : buffers)
            buffer.resize(samples);
    } catch (const std::bad_alloc&) {
        return 0;
    }

    std::atomic<int> proceed{1};
    std::atomic<int> counter{0};
    const CGaussianBlurParams& params = *run.params;
    const double lines = static_cast<double>(W) + H;
    // After each line: count it; the worker of chunk 0 (the calling thread) reports and may cancel.
    auto lineDone = [&](int chunk) {
        const int done = counter.fetch_add(1) + 1;
        if (chunk != 0 || !params.progress)
            return;
        const int percent = static_cast<int>(
            100.0 * (params.progressStart + (params.progressEnd - params.progressStart) * done / lines));
        if (params.progress(params.progressUser, percent, 100) == 0)
            proceed = 0;
    };
    auto line = [&](int E, std::int32_t* B, auto read, auto write) {
        if (run.kernel.integer)
            IntegerLine<P, Acc>(E, run.kernel, run.renormalize, B, read, write);
        else
            FractionalLine<P, Acc>(E, run.kernel, run.renormalize, run.round, B, read, write);
    };

#pragma omp parallel for schedule(static) num_threads(N) if (N > 1)
    for (int chunk = 0; chunk < N; ++chunk) {
        std::int32_t* B = buffers[static_cast<std::size_t>(chunk)].data();
        const int from = static_cast<int>(static_cast<std::int64_t>(chunk) * W / N);
        const int to = static_cast<int>(static_cast<std::int64_t>(chunk + 1) * W / N);
        for (int column = from; column < to && proceed.load(std::memory_order_relaxed); ++column) {
            const std::size_t offset = static_cast<std::size_t>(column) * P::kPixelBytes;
            line(
                H, B, [&](int j, std::int32_t* v) { P::Load(run.in[j] + offset, v); },
                [&](int j, const std::int32_t* v) { P::Store(run.out[j] + offset, v, false); });
            lineDone(chunk);
        }
    }
    if (!proceed.load())
        return 0;

#pragma omp parallel for schedule(static) num_threads(N) if (N > 1)
    for (int chunk = 0; chunk < N; ++chunk) {
        std::int32_t* B = buffers[static_cast<std::size_t>(chunk)].data();
        const int from = static_cast<int>(static_cast<std::int64_t>(chunk) * H / N);
        const int to = static_cast<int>(static_cast<std::int64_t>(chunk + 1) * H / N);
        for (int row = from; row < to && proceed.load(std::memory_order_relaxed); ++row) {
            BYTE* pixels = run.out[row];
            line(
                W, B, [&](int j, std::int32_t* v) { P::Load(pixels + j * P::kPixelBytes, v); },
                [&](int j, const std::int32_t* v) { P::Store(pixels + j * P::kPixelBytes, v, true); });
            lineDone(chunk);
        }
    }
    return proceed.load();
}

// 32-bit sums where no sum can pass 32 bits, else 64-bit; both give the same values.
template <typename P> int PassesWithSums(const Run& run)
{
    const double maximum = P::kMax + 1.0;
    double largest;
    if (run.kernel.integer) {
        largest = static_cast<double>(run.kernel.n) * maximum * 2.0;
    } else {
        const double f = run.kernel.f;
        largest = (f * f + 2.0 * f + 2.0) * maximum * 2.0;
    }
    if (largest < 2147483647.0)
        return Passes<P, std::int32_t>(run);
    return Passes<P, std::int64_t>(run);
}

} // namespace

bool GetTentKernelValues(float radius, TentKernelValues* values)
{
    if (!values)
        return false;
    CGaussianBlurParams params;
    params.Radius = radius;
    Kernel fractional, integer;
    params.IntegerKernel = 0;
    if (!MakeKernel(params, &fractional))
        return false;
    params.IntegerKernel = 1;
    if (!MakeKernel(params, &integer))
        return false;
    *values = TentKernelValues{fractional.f, fractional.phi, fractional.e, integer.d, integer.n};
    return true;
}

int TentBlur(const BYTE* const* inputRows, BYTE* const* outputRows, int width, int height, int bitCount,
             const CGaussianBlurParams& params, bool roundFractional)
{
    if (!inputRows || !outputRows || width <= 0 || height <= 0)
        return 0;
    Run run{inputRows, outputRows, width, height, {}, params.RenormalizeEdges != 0, roundFractional, &params};
    if (!MakeKernel(params, &run.kernel))
        return 0;
    switch (bitCount) {
    case 8: return PassesWithSums<Pixels<std::uint8_t, 1, 1>>(run);
    case 16: return PassesWithSums<Pixels<std::uint16_t, 1, 1>>(run);
    case 24: return PassesWithSums<Pixels<std::uint8_t, 3, 3>>(run);
    case 64: return PassesWithSums<Pixels<std::uint16_t, 3, 4>>(run);
    default: return 0;
    }
}

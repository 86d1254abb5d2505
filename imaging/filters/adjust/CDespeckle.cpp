/*
 * Smooths specks by nudging samples a step at a time toward their neighbours. Run allocates a
 * result of the input's size and depth and hands both to a worker chosen by sample width. The
 * worker splits the picture into zero-framed planes, runs sixteen raise and lower blocks over each
 * colour plane, and interleaves the planes into the result. One scratch plane is shared by the
 * colour planes in turn, so they are filtered one after another. A stop at any progress call makes
 * Run return a null picture.
 */
#include "imaging/filters/adjust/CDespeckle.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

/// Samples a pixel by bit count: 1, 3 or 4; 0 for a depth the workers do not take.
int SamplesPerPixel(int bits)
{
    switch (bits) {
    case 8:
    case 16: return 1;
    case 24: return 3;
    case 64: return 4;
    default: return 0;
    }
}

/// One channel with a frame of one zero sample on every side.
template <class T> struct FramedPlane {
    int width = 0, height = 0;
    std::vector<T> samples;
    // From here on width and height include the frame, so width is the row stride of samples, not
    // the picture's width. Running out of memory comes back as false, which the worker turns into
    // 0.
    bool Allocate(int w, int h)
    {
        width = w + 2;
        height = h + 2;
        try {
            samples.assign(static_cast<std::size_t>(width) * height, T{0});
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Takes picture coordinates and also reaches the frame at -1. In a picture 10 wide the stride
    // is 12, so At(0, 0) is sample 13.
    T* At(int x, int y) { return samples.data() + static_cast<std::size_t>(y + 1) * width + (x + 1); }
};

// One step is 1 level for 8-bit samples and 256 for 16-bit ones, and Limit keeps a step near
// either end in range: 65500 + 256 becomes 65535. The width and height here are those of the
// picture without the frame.
template <class T> struct Despeckler {
    static constexpr int kTop = sizeof(T) == 1 ? 255 : 65535;
    static constexpr int kStep = sizeof(T) == 1 ? 1 : 256;
    int width, height;

    static int Successor(int v) { return v == kTop ? 0 : v + 1; }
    static T Limit(int v) { return static_cast<T>(std::clamp(v, 0, kTop)); }

    // Each half-block reads one plane and writes the other over the interior; the zero frame lets
    // every neighbour be a fixed offset from the sample.
    // Rows of a pass depend only on the plane read, so they are shared over the thread team; a
    // pass over a small picture costs less than waking the team.
    template <class Step> void Pass(FramedPlane<T>& from, FramedPlane<T>& to, int ex, int ey, Step step) const
    {
        // The neighbour at (ex, ey) lies at +offset and the opposite one at -offset. With a stride
        // of 12, direction (-1, 1) gives 11. The two planes must be different ones, or a row would
        // read samples this pass has already changed.
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(ey) * from.width + ex;
        const bool large = static_cast<long long>(width) * height >= (1LL << 22);
#pragma omp parallel for schedule(static) if (large)
        for (int y = 0; y < height; ++y) {
            const T* in = from.At(0, y);
            T* out = to.At(0, y);
#pragma omp simd
            for (int x = 0; x < width; ++x)
                out[x] = step(static_cast<int>(in[x]), static_cast<int>(in[x + offset]), static_cast<int>(in[x - offset]));
        }
    }
    void RaiseFirst(FramedPlane<T>& p, FramedPlane<T>& q, int ex, int ey) const
    {
        Pass(p, q, ex, ey, [](int v, int e, int) { return e > v ? Limit(v + kStep) : static_cast<T>(v); });
    }
    // The second half also asks that the sample is not above its opposite neighbour. A pit of 50
    // between two samples of 200 goes to 51, then 52. At an edge 50, 50, 200 the middle sample
    // goes to 51 and stops there, since its opposite neighbour is still 50.
    void RaiseSecond(FramedPlane<T>& q, FramedPlane<T>& p, int ex, int ey) const
    {
        Pass(q, p, ex, ey, [](int v, int e, int opposite) {
            return v < Successor(opposite) && v < e ? Limit(v + kStep) : static_cast<T>(v);
        });
    }
    // A difference of one level is left alone: 101 beside 100 stays, while 120 beside 100 becomes
    // 119.
    void LowerFirst(FramedPlane<T>& p, FramedPlane<T>& q, int ex, int ey) const
    {
        Pass(p, q, ex, ey, [](int v, int e, int) { return v > Successor(e) ? Limit(v - kStep) : static_cast<T>(v); });
    }
    void LowerSecond(FramedPlane<T>& q, FramedPlane<T>& p, int ex, int ey) const
    {
        Pass(q, p, ex, ey, [](int v, int e, int opposite) {
            return v > Successor(opposite) && v > e ? Limit(v - kStep) : static_cast<T>(v);
        });
    }
};

// T must be the sample type of the depth, one byte for 8 and 24 bits and two for 16 and 64; Run
// makes that pairing. Returns 1 when finished and 0 on failure or a stop.
template <class T> int DespeckleWorker(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    if (!output.IsValid() || !input.IsValid())
        return 0;
    const int bits = input->GetBitCount();
    const int m = SamplesPerPixel(bits);
    if (m == 0 || output->GetBitCount() != bits)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    // A fourth sample is never loaded into a plane, so it does not take part in the filtering.
    const int channels = m > 1 ? 3 : 1;
    FramedPlane<T> work;
    std::vector<FramedPlane<T>> planes(static_cast<std::size_t>(channels));
    if (!work.Allocate(width, height))
        return 0;
    for (auto& plane : planes)
        if (!plane.Allocate(width, height))
            return 0;
    for (int y = 0; y < height; ++y) {
        const T* row = reinterpret_cast<const T*>(input->GetScanLine(y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                *planes[c].At(x, y) = row[x * m + c];
    }
    // A plane takes 16 reports, 4 directions of 4 blocks. A 24-bit picture has a total of 56,
    // reports 4 to 51 while filtering, and 56 at the end.
    const int total = 16 * m + 8;
    int report = 4;
    const auto progress = [&](int position) {
        return !params.progress || params.progress(params.progressUser, position, total) != 0;
    };
    if (!progress(report))
        return 0;
    const Despeckler<T> d{width, height};
    static constexpr int kDirections[4][2] = {{0, 1}, {1, 0}, {1, 1}, {-1, 1}};
    for (auto& p : planes) {
        std::fill(work.samples.begin(), work.samples.end(), T{0});
        for (const auto& direction : kDirections) {
            const int dx = direction[0], dy = direction[1];
            // Raise along D, raise along -D, lower along -D, lower along D.
            const int blocks[4][3] = {{0, dx, dy}, {0, -dx, -dy}, {1, -dx, -dy}, {1, dx, dy}};
            // Each pair of half-blocks goes from p to work and back, so p holds the current state
            // whenever a block ends. The next block builds on that result, so changing the order
            // changes the picture.
            for (const auto& block : blocks) {
                if (block[0] == 0) {
                    d.RaiseFirst(p, work, block[1], block[2]);
                    d.RaiseSecond(work, p, block[1], block[2]);
                } else {
                    d.LowerFirst(p, work, block[1], block[2]);
                    d.LowerSecond(work, p, block[1], block[2]);
                }
                if (!progress(report++))
                    return 0;
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        T* row = reinterpret_cast<T*>(output->GetScanLine(y));
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c)
                row[x * m + c] = *planes[c].At(x, y);
            if (m == 4)
                row[x * m + 3] = 255;
        }
    }
    // A stop at this last report still counts as a cancel, although the rows are already written.
    return progress(total) ? 1 : 0;
}

} // namespace

CDespeckle::CDespeckle() { m_acceptedFormats = {PF_GREY8, PF_RGB24, PF_RGB64}; }

CDespeckle::~CDespeckle() = default;

int CDespeckle::Despeckle8(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return DespeckleWorker<std::uint8_t>(output, input, params);
}

int CDespeckle::Despeckle16(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return DespeckleWorker<std::uint16_t>(output, input, params);
}

CDIBPtr CDespeckle::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    // Emptying the output first lets each early return below hand back a null picture.
    output = CDIBPtr();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !input.IsValid())
        return output;
    const int bits = input->GetBitCount();
    CDIBPtr result = factory->GetDIB(input->GetWidth(), input->GetHeight(), bits, input->GetNumColors(),
                                     input->GetPalette(), nullptr, bits == 16, 0);
    if (!result.IsValid())
        return output;
    m_currentSource = input;
    int ok = 0;
    if (bits == 8 || bits == 24)
        ok = Despeckle8(result, input, params);
    else if (bits == 16 || bits == 64)
        ok = Despeckle16(result, input, params);
    m_currentSource = CDIBPtr();
    if (ok)
        output = result;
    return output;
}

/*
 * Lets the colour engine interpolate a cube, one pixel at a time. The holder has the engine build
 * a lookup stage from the table and copies out the interpolation block, whose table pointer leads
 * into that stage, so stage and block must live and move together. Run only borrows the cube from
 * its parameters, so the holder has to outlive the call; the threads share it read-only and keep
 * their sample triples to themselves.
 */
#include "imaging/filters/effects/CColorCube.h"

#include "imaging/filters/effects/EffectFrame.h"

#include <atomic>
#include <omp.h>

using namespace orquil::imaging;

// Every refusal leaves m_stage null, which is what IsValid reports.
ColorCubeHolder::ColorCubeHolder(int points, const std::vector<std::uint16_t>& table)
{
    // The engine takes at most 255 grid points a side; a table must hold every node.
    if (points < 2 || points > 255 ||
        table.size() < 3 * static_cast<std::size_t>(points) * points * points)
        return;
    // The stage takes its own copy of the samples, so the caller's table may go after this call.
    m_stage = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(points), 3, 3, table.data());
    if (!m_stage)
        return;
    const auto* data = static_cast<const _cmsStageCLutData*>(cmsStageData(m_stage));
    if (!data || !data->Params || !data->Params->Interpolation.Lerp16) {
        cmsStageFree(m_stage);
        m_stage = nullptr;
        return;
    }
    // A shallow copy: the samples still belong to the stage, which is why it is freed only in the
    // destructor.
    m_params = *data->Params;
}

// Each node holds its own coordinates stretched to 0..65535; with 3 points the levels are 0, 32767
// and 65535. A grid size out of range leaves the table empty, and the constructor then refuses it.
ColorCubeHolder ColorCubeHolder::Identity(int points)
{
    std::vector<std::uint16_t> table;
    if (points >= 2 && points <= 255) {
        table.reserve(3 * static_cast<std::size_t>(points) * points * points);
        for (int r = 0; r < points; ++r)
            for (int g = 0; g < points; ++g)
                for (int b = 0; b < points; ++b)
                    for (int v : {r, g, b})
                        table.push_back(static_cast<std::uint16_t>(v * 65535 / (points - 1)));
    }
    return ColorCubeHolder(points, table);
}

ColorCubeHolder::~ColorCubeHolder()
{
    if (m_stage)
        cmsStageFree(m_stage);
}

// The copied block points into the stage taken over here. Clearing the other pointer keeps the
// stage from being freed twice and makes the source holder invalid.
ColorCubeHolder::ColorCubeHolder(ColorCubeHolder&& other) noexcept : m_params(other.m_params), m_stage(other.m_stage)
{
    other.m_stage = nullptr;
}

CColorCube::CColorCube()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CColorCube::~CColorCube() = default;

CDIBPtr CColorCube::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CColorCubeParams*>(&params);
    if (!block || !input)
        return output;
    CDIBPtr result = NewOutputLike(input);
    const int bits = input->GetBitCount();
    if (!result || (bits != 24 && bits != 64) || !block->cube || !block->cube->IsValid())
        return output;
    const cmsInterpParams* cube = &block->cube->Params();
    const int width = input->GetWidth(), height = input->GetHeight();
    // A cancel only sets the flag; rows already under way finish, and later ones are skipped at
    // their start.
    std::atomic<int> rows{0}, keepGoing{1};
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        if (!keepGoing.load(std::memory_order_relaxed))
            continue;
        const BYTE* in = input->GetScanLine(y);
        BYTE* out = result->GetScanLine(y);
        cmsUInt16Number from[3], to[3];
        if (bits == 64) {
            const WORD* p = reinterpret_cast<const WORD*>(in);
            WORD* o = reinterpret_cast<WORD*>(out);
            for (int x = 0; x < width; ++x, p += 4, o += 4) {
                // 64-bit pixels are stored red first, as the cube expects. The fourth channel
                // bypasses the cube and is copied unchanged.
                from[0] = p[0], from[1] = p[1], from[2] = p[2];
                cube->Interpolation.Lerp16(from, to, cube);
                o[0] = to[0], o[1] = to[1], o[2] = to[2], o[3] = p[3];
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const BYTE* p = in + 3 * x;
                // Bytes lie blue first, so they are swapped into the order of the cube. Adding 127
                // puts a byte in the middle of its 16-bit range, so small interpolation errors do
                // not change it: 10 becomes 2687, and an identity cube gives 2687 >> 8 = 10 back.
                from[0] = static_cast<cmsUInt16Number>(p[2] * 256 + 127);
                from[1] = static_cast<cmsUInt16Number>(p[1] * 256 + 127);
                from[2] = static_cast<cmsUInt16Number>(p[0] * 256 + 127);
                cube->Interpolation.Lerp16(from, to, cube);
                out[3 * x + 2] = static_cast<BYTE>(to[0] >> 8);
                out[3 * x + 1] = static_cast<BYTE>(to[1] >> 8);
                out[3 * x] = static_cast<BYTE>(to[2] >> 8);
            }
        }
        // rows counts finished rows over all threads, but the callback runs only if the hundredth
        // one falls to thread 0, and it is given the row index y. Below 100 rows it is not called.
        const int n = ++rows;
        if (n % 100 == 0 && block->progress && omp_get_thread_num() == 0 &&
            !block->progress(block->progressUser, y, height))
            keepGoing = 0;
    }
    if (!keepGoing)
        return output;
    return output = result;
}

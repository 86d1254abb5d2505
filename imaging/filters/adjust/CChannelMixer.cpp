/*
 * Turns a colour picture into a grey one by weighting the three channels of each pixel. Run checks
 * the parameters and the depth, allocates a picture like the input and hands the rows to MixRows,
 * which calls MixChannels once a pixel. The rows share only read-only parameters and each writes
 * its own scan line, so their order does not matter.
 */
#include "imaging/filters/adjust/CChannelMixer.h"

#include "imaging/filters/adjust/ToneFilterRows.h"

#include <algorithm>

using orquil::imaging::tone::RunParallelRows;

CChannelMixer::CChannelMixer()
{
    m_acceptedFormats = {40, 48};
}

// With weights 50, 25 and 25, a Constant of 10 and the 8-bit pixel 200, 100, 40, mixed is 100 + 25
// + 10 + 0.5 = 135.5, which truncates to 135 and gives level 145.
int MixChannels(const CChannelMixerParams& params, int red, int green, int blue, bool wide)
{
    const double wr = params.Red * 0.01, wg = params.Green * 0.01, wb = params.Blue * 0.01;
    const int max = wide ? 65535 : 255;
    // Wide arithmetic: weights and brightness come from a page or a batch file unchecked.
    const long long offset = wide ? params.Constant * 256LL : params.Constant;
    const double mixed = wr * red + wb * blue + wg * green + 0.5;
    // Converting a double beyond the range of long long is undefined, so the sum is limited first;
    // the final clamp then works on integers.
    const long long level = offset + static_cast<long long>(std::clamp(mixed, -1e15, 1e15));
    return static_cast<int>(std::clamp<long long>(level, 0, max));
}

namespace {

template <typename Sample> int MixRows(const CDIB& input, CDIB& output, const CChannelMixerParams& params, bool wide)
{
    const int width = input.GetWidth();
    const int channels = wide ? 4 : 3;
    return RunParallelRows(input.GetHeight(), params, [&](int y) {
        const auto* in = reinterpret_cast<const Sample*>(input.GetScanLine(y));
        auto* out = reinterpret_cast<Sample*>(output.GetScanLine(y));
        for (int x = 0; x < width; ++x, in += channels, out += channels) {
            // 64-bit pixels are stored red, green, blue and 24-bit ones blue, green, red, hence
            // the swapped indices. The fourth word of a wide pixel is copied unmixed.
            const int level =
                wide ? MixChannels(params, in[0], in[1], in[2], true) : MixChannels(params, in[2], in[1], in[0], false);
            out[0] = out[1] = out[2] = static_cast<Sample>(level);
            if (wide)
                out[3] = in[3];
        }
    });
}

} // namespace

CDIBPtr CChannelMixer::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    // Cleared first so that every early return hands back null; the result is assigned only after
    // all rows have run, so a stopped run never exposes a partly written picture.
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CChannelMixerParams*>(&base);
    if (!params || !input.IsValid())
        return output;
    const int bits = input->GetBitCount();
    if (bits != 24 && bits != 64)
        return output;
    CDIBPtr result = orquil::imaging::tone::AllocateLike(*input.Get());
    if (!result)
        return output;
    const int done = bits == 64 ? MixRows<WORD>(*input.Get(), *result.Get(), *params, true)
                                : MixRows<BYTE>(*input.Get(), *result.Get(), *params, false);
    if (done)
        output = result;
    return output;
}

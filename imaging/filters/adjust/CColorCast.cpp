/*
 * Neutralises a colour cast by dividing each channel by a gain derived from the cast colour.
 * ComputeCastGains supplies the gains and CastCorrectedLevel brings each quotient into range, for
 * a single colour, for raw pixel memory and for the filter alike. The filter's Run folds both into
 * one look-up table a channel before it touches the rows, while ApplyColorCastToBits divides pixel
 * by pixel. Gains are ordered red, green, blue throughout, so code for 24-bit pixels has to
 * reverse them.
 */
#include "imaging/filters/adjust/CColorCast.h"

#include "imaging/filters/adjust/ToneFilterRows.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

using orquil::imaging::tone::RunParallelRows;

// The weights add up to 1024, which the shift by 10 divides out. For the colour 200, 100, 50 lum
// is 127150 >> 10 = 124, and strength 100 gives gains of about 1.61, 0.81 and 0.40; at strength 50
// the red gain is about 1.31. Strength 0 gives 1 for each channel, which changes nothing.
void ComputeCastGains(int red, int green, int blue, int strength, double gains[3])
{
    int lum = (306 * red + 601 * green + 117 * blue) >> 10;
    // A black or almost black colour would otherwise divide by zero below. For pure black each
    // gain becomes 1 - f, which is 0 at strength 100.
    if (lum == 0)
        lum = 1;
    const double f = strength * 0.01;
    const double inverse = 1.0 / lum;
    const int channels[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c)
        gains[c] = (channels[c] * inverse - 1) * f + 1;
}

// A gain of 0 turns a positive level into infinity, which becomes max, and level 0 into a NaN.
int CastCorrectedLevel(double value, int max)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, also
    // ends up here. Both limits are tested before the cast, because casting an out-of-range double
    // to int is undefined.
    if (!(value >= 0))
        return 0;
    return value > max ? max : static_cast<int>(value);
}

// Repeats the formula of ComputeCastGains in float, so a change to the weights or to the zero case
// has to be made in both. Each output pointer may be null when that gain is not wanted.
void CastColorGains(const RGBQUAD& colour, int strength, float* redGain, float* greenGain, float* blueGain)
{
    int lum = (306 * colour.rgbRed + 601 * colour.rgbGreen + 117 * colour.rgbBlue) >> 10;
    if (lum == 0)
        lum = 1;
    const float f = static_cast<float>(strength) * 0.01f;
    const float inverse = 1.0f / static_cast<float>(lum);
    const auto gain = [&](int channel) { return (static_cast<float>(channel) * inverse - 1) * f + 1; };
    if (redGain)
        *redGain = gain(colour.rgbRed);
    if (greenGain)
        *greenGain = gain(colour.rgbGreen);
    if (blueGain)
        *blueGain = gain(colour.rgbBlue);
}

// At strength 100 the colour 200, 100, 50 comes out at about 124 in each channel. out may point at
// colour itself: the gains are complete before the first write, and each channel is read before it
// is replaced.
RGBQUAD* CorrectedCastColor(RGBQUAD* out, int strength, const RGBQUAD& colour)
{
    if (!out)
        return out;
    double gains[3];
    ComputeCastGains(colour.rgbRed, colour.rgbGreen, colour.rgbBlue, strength, gains);
    out->rgbRed = static_cast<BYTE>(CastCorrectedLevel(colour.rgbRed / gains[0], 255));
    out->rgbGreen = static_cast<BYTE>(CastCorrectedLevel(colour.rgbGreen / gains[1], 255));
    out->rgbBlue = static_cast<BYTE>(CastCorrectedLevel(colour.rgbBlue / gains[2], 255));
    out->rgbReserved = 0;
    return out;
}

int ApplyColorCastToBits(const BITMAPINFOHEADER* header, const BYTE* input, BYTE* output, int strength,
                         const RGBQUAD& colour, CastRowProgress progress, void* user)
{
    // Other depths would be read as 24-bit pixels they are not.
    if (!header || !input || !output || (header->biBitCount != 24 && header->biBitCount != 64))
        return 0;
    double gains[3];
    ComputeCastGains(colour.rgbRed, colour.rgbGreen, colour.rgbBlue, strength, gains);
    // The signs of width and height are dropped: rows are handled in memory order, which suits
    // bottom-up and top-down pictures alike.
    const int width = std::abs(header->biWidth), height = std::abs(header->biHeight);
    const bool wide = header->biBitCount == 64;
    // A row of 5 pixels takes 40 bytes at 64 bits, and 15 bytes padded to 16 at 24 bits.
    const std::size_t stride = wide ? 8 * static_cast<std::size_t>(width) : DibStride(width, 24);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input + y * stride;
        BYTE* out = output + y * stride;
        for (int x = 0; x < width; ++x) {
            if (wide) {
                // Copied through a local array because a BYTE pointer does not promise the
                // alignment of a WORD. The copy also carries the fourth word over unchanged.
                WORD w[4];
                std::memcpy(w, in + 8 * static_cast<std::size_t>(x), sizeof w);
                for (int c = 0; c < 3; ++c)
                    w[c] = static_cast<WORD>(CastCorrectedLevel(w[c] / gains[c], 65535));
                std::memcpy(out + 8 * static_cast<std::size_t>(x), w, sizeof w);
            } else {
                const BYTE* p = in + 3 * static_cast<std::size_t>(x);
                BYTE* q = out + 3 * static_cast<std::size_t>(x);
                q[0] = static_cast<BYTE>(CastCorrectedLevel(p[0] / gains[2], 255));
                q[1] = static_cast<BYTE>(CastCorrectedLevel(p[1] / gains[1], 255));
                q[2] = static_cast<BYTE>(CastCorrectedLevel(p[2] / gains[0], 255));
            }
        }
        // Called after the row is written; on a stop the rows done so far remain in output.
        if (progress && progress(user, y, height, output) == 0)
            return 0;
    }
    return 1;
}

CColorCast::CColorCast()
{
    m_acceptedFormats = {40, 48};
}

namespace {

// Each sample indexes its table directly without a range check. This holds because a table has one
// entry for every value of Sample: 256 for BYTE, 65536 for WORD.
template <typename Sample>
int CastRows(const CDIB& input, CDIB& output, const CFilterParams& params, const std::vector<int>* tables, bool wide)
{
    const int width = input.GetWidth();
    const int channels = wide ? 4 : 3;
    // Red, green, blue tables; 24-bit pixels are blue, green, red.
    const int* first = tables[wide ? 0 : 2].data();
    const int* second = tables[1].data();
    const int* third = tables[wide ? 2 : 0].data();
    return RunParallelRows(input.GetHeight(), params, [&](int y) {
        const auto* in = reinterpret_cast<const Sample*>(input.GetScanLine(y));
        auto* out = reinterpret_cast<Sample*>(output.GetScanLine(y));
        for (int x = 0; x < width; ++x, in += channels, out += channels) {
            out[0] = static_cast<Sample>(first[in[0]]);
            out[1] = static_cast<Sample>(second[in[1]]);
            out[2] = static_cast<Sample>(third[in[2]]);
            if (wide)
                out[3] = in[3];
        }
    });
}

} // namespace

CDIBPtr CColorCast::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CColorCastParams*>(&base);
    if (!params || !input.IsValid())
        return output;
    const int bits = input->GetBitCount();
    if (bits != 24 && bits != 64)
        return output;
    const bool wide = bits == 64;
    const int levels = wide ? 65536 : 256, max = levels - 1;
    double gains[3];
    ComputeCastGains(params->Color.rgbRed, params->Color.rgbGreen, params->Color.rgbBlue, params->Strength, gains);
    std::vector<int> tables[3];
    // The tables are built once a run, so the rows need no floating-point work. The catch turns a
    // failed table allocation into a null output.
    try {
        for (int c = 0; c < 3; ++c) {
            tables[c].resize(static_cast<std::size_t>(levels));
            // A gain of 0 makes inverse infinite; entry 0 is then a NaN and becomes 0, and the
            // other entries become max.
            const double inverse = 1 / gains[c];
            for (int i = 0; i < levels; ++i)
                tables[c][static_cast<std::size_t>(i)] = CastCorrectedLevel(inverse * i, max);
        }
    } catch (const std::bad_alloc&) {
        return output;
    }
    CDIBPtr result = orquil::imaging::tone::AllocateLike(*input.Get());
    if (!result)
        return output;
    const int done = wide ? CastRows<WORD>(*input.Get(), *result.Get(), *params, tables, true)
                          : CastRows<BYTE>(*input.Get(), *result.Get(), *params, tables, false);
    // The picture is handed over only when every row ran.
    if (done)
        output = result;
    return output;
}

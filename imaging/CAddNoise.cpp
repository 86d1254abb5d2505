/*
 * Adds seeded random noise to a 24-bit image. Run allocates the result and hands both buffers to
 * AddNoiseToRows, which decides for each pixel whether to copy it or to disturb it. The random
 * sequence restarts at every row from the seed and the row's place in the whole image, so within a
 * row the number and order of draws are part of the output: an added, removed or reordered draw
 * changes the pixels after it.
 */
#include "imaging/CAddNoise.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"
#include "imaging/ImagingMath.h"

#include <cstdlib>
#include <mutex>

using orquil::imaging::Clamp;
using orquil::imaging::Random;

CAddNoise::CAddNoise()
{
    static std::once_flag registered;
    // The registered factory constructs a CAddNoise itself, so it must not be called until
    // registration has returned: entering call_once again from inside it would deadlock.
    std::call_once(registered, [] {
        RegisterStripFilter(30, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CAddNoise>()); });
    });
}

CAddNoise::~CAddNoise() = default;

int AddNoiseToRows(const BITMAPINFOHEADER* targetHeader, BYTE* targetBits, const BITMAPINFOHEADER* sourceHeader,
                   const BYTE* sourceBits, const CAddNoiseParams& params)
{
    if (!targetHeader || !targetBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        targetHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(targetHeader->biWidth) != width || std::abs(targetHeader->biHeight) != height)
        return 0;
    const unsigned seed = static_cast<unsigned>(Clamp(params.RandomSeed, 1, 999));
    const int density = Clamp(params.Intensity, 1, 1000);
    const int p = Clamp(params.Proximity, 1, 255);
    // Dividing a draw by q and subtracting p centres the noise on zero. For p = 200, q is 81, so
    // draws from 0 to 32767 give -200 to 204. The clamp of p to 1..255 keeps q at 64 or more,
    // never zero.
    const int q = 32767 / (2 * p);
    // A channel of 255 gives the divisor 128, so a draw of 32767 adds 255. Zero is replaced by 1
    // to avoid a division by zero.
    const auto divisor = [](int channel) { return 32767 / (channel == 0 ? 1 : channel); };
    const int dR = divisor(GetRValue(params.NoiseColor));
    const int dG = divisor(GetGValue(params.NoiseColor));
    const int dB = divisor(GetBValue(params.NoiseColor));
    const int areaR = GetRValue(params.AreaColor), areaG = GetGValue(params.AreaColor),
              areaB = GetBValue(params.AreaColor);
    const std::size_t sourceStride = DibStride(width, 24), targetStride = DibStride(width, 24);

    for (int y = 0; y < height; ++y) {
        orquil::imaging::SeedRandom(orquil::imaging::RowSeed(seed, params.rowOrigin + y));
        const BYTE* in = sourceBits + static_cast<std::size_t>(y) * sourceStride;
        BYTE* out = targetBits + static_cast<std::size_t>(y) * targetStride;
        for (int x = 0; x < width; ++x, in += 3, out += 3) {
            const int B = in[0], G = in[1], R = in[2];
            const int t = params.AdjustArea ? 3 * (std::abs(areaR - R) + std::abs(areaG - G) + std::abs(areaB - B)) : 0;
            // For draws up to 32767 the first term runs to 1023, so density 100 disturbs about a
            // tenth of the pixels. The colour distance raises the bar: a summed difference of 34
            // makes t 102, and such a pixel is always copied.
            if (Random() / 32 + t > density) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                continue;
            }
            if (params.Monochrome) {
                const BYTE v = static_cast<BYTE>(Clamp(R + Random() / q - p, 0, 255));
                out[0] = out[1] = out[2] = v;
                continue;
            }
            // Separate statements fix the order of the draws as red, green, blue; within one
            // expression the order would be up to the compiler.
            int red = R + Random() / q - p;
            int green = G + Random() / q - p;
            int blue = B + Random() / q - p;
            if (params.AdjustColor) {
                red += Random() / dR;
                green += Random() / dG;
                blue += Random() / dB;
            }
            out[0] = static_cast<BYTE>(Clamp(blue, 0, 255));
            out[1] = static_cast<BYTE>(Clamp(green, 0, 255));
            out[2] = static_cast<BYTE>(Clamp(red, 0, 255));
        }
        // A callback that returns 0 stops the work with the rows so far already written; Run then
        // drops that buffer.
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CAddNoise::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    // The output is cleared before the input is looked at, so the two must not be the same pointer
    // object.
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CAddNoiseParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    // The rows are reached by stepping from the start of the bits, which needs a contiguous
    // buffer.
    if (!params || !input.IsValid() || !factory || !input->IsContiguous())
        return output;
    m_currentSource = input;
    const CDIB& source = *input.Get();
    CDIBPtr result = factory->GetDIB(source.GetWidth(), source.GetHeight(), source.GetBitCount(), source.GetNumColors(),
                                     source.GetPalette());
    if (result && AddNoiseToRows(result->GetHeader(), result->GetBits(), source.GetHeader(), source.GetBits(), *params))
        output = result;
    m_currentSource = CDIBPtr();
    return output;
}

/*
 * Tints a picture by reducing each pixel to a grey level and looking that level up in a table of
 * 256 colours. Run checks the input, obtains a 24-bit picture from the factory and passes the raw
 * memory of both to ColorizeBits, which builds the table with BuildColorizeTable and walks the
 * rows in order on the calling thread.
 */
#include "imaging/filters/adjust/CColorize.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/HslConversion.h"

#include <cstdlib>
#include <mutex>

CColorize::CColorize()
{
    m_acceptedFormats = {72, 40};
    static std::once_flag registered;
    // Runs for the first instance only. The registered creator constructs a CColorize and so
    // enters this constructor again; it must not be called during the registration itself, since a
    // nested call_once on the same flag cannot complete.
    std::call_once(registered, [] {
        RegisterStripFilter(18, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CColorize>()); });
    });
}

CColorize::~CColorize() = default;

std::array<RGBQUAD, 256> CColorize::BuildColorizeTable(const CColorizeParams& params)
{
    const float hue = static_cast<float>(params.Hue) * 0.01f;
    const float saturation = static_cast<float>(params.Saturation) * 0.01f;
    std::array<RGBQUAD, 256> table{};
    for (int i = 0; i < 256; ++i) {
        RGBQUAD& entry = table[static_cast<std::size_t>(i)];
        // The factor is 1/256, so lightness runs from 0 to 255/256 and never reaches 1.
        HSLToRGB(hue, saturation, static_cast<float>(i * 0.00390625), &entry.rgbRed, &entry.rgbGreen, &entry.rgbBlue);
    }
    return table;
}

int CColorize::ColorizeBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* inputHeader,
                            const BYTE* inputBits, const CColorizeParams& params)
{
    if (!outputHeader || !outputBits || !inputHeader || !inputBits || inputHeader->biCompression != 0)
        return 0;
    const int bits = inputHeader->biBitCount;
    if ((bits != 8 && bits != 24) || outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(inputHeader->biWidth);
    const int height = std::abs(inputHeader->biHeight);
    // Sizes are compared without their signs, and rows are paired by memory order, not by
    // orientation.
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    const std::array<RGBQUAD, 256> table = BuildColorizeTable(params);
    const std::size_t inStride = DibStride(width, bits);
    const std::size_t outStride = DibStride(width, 24);
    for (int y = 0; y < height; ++y) {
        const BYTE* in = inputBits + y * inStride;
        BYTE* out = outputBits + y * outStride;
        for (int x = 0; x < width; ++x, out += 3) {
            int index;
            if (bits == 8) {
                index = in[x];
            } else {
                const BYTE* p = in + 3 * x;
                // The weights add up to 1000 and the 500 rounds to nearest: red 200, green 100,
                // blue 50 gives 124700 / 1000 = 124. White gives 255500 / 1000 = 255, so the index
                // stays inside the table.
                index = (p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000;
            }
            const RGBQUAD& colour = table[static_cast<std::size_t>(index)];
            out[0] = colour.rgbBlue;
            out[1] = colour.rgbGreen;
            out[2] = colour.rgbRed;
        }
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CColorize::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CColorizeParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    // Both pictures have to be contiguous, because ColorizeBits reaches each row by adding strides
    // to a single base pointer.
    if (!params || !input.IsValid() || !input->IsContiguous() || !factory)
        return output;
    // Set only once the checks have passed, and released below whether or not the worker succeeds,
    // so the filter does not keep the input alive after the run.
    m_currentSource = input;
    CDIBPtr result = factory->GetDIB(input->GetWidth(), input->GetHeight(), 24);
    if (result && result->IsContiguous() &&
        ColorizeBits(result->GetHeader(), result->GetBits(), input->GetHeader(), input->GetBits(), *params))
        output = result;
    m_currentSource = CDIBPtr();
    return output;
}

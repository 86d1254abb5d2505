/*
 * Gamma-corrects a picture into a new one of the same size and depth. Up to 8 bits a pixel the
 * curve changes only the colour table and the pixel indices are copied as they are; at 16 and 24
 * bits it runs over every pixel row. Every failure clears the output and returns it null.
 */
#include "imaging/CGamma.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/GammaCurve.h"

#include <cstring>
#include <vector>

CGamma::CGamma()
{
    m_acceptedFormats = {PF_GREY1, PF_PALETTE1, PF_GREY4, PF_PALETTE4, PF_GREY8, PF_PALETTE8, PF_RGB555, PF_RGB24};
}

CGamma::~CGamma() = default;

CDIBPtr CGamma::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    auto* gammaParams = dynamic_cast<CGammaParams*>(&params);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!gammaParams || !factory || !input.IsValid() || !input->GetBits())
        return output = CDIBPtr();
    const int bits = input->GetBitCount();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24)
        return output = CDIBPtr();
    const int width = input->GetWidth();
    const int height = input->GetHeight();
    if (width <= 0 || height <= 0)
        return output = CDIBPtr();

    GammaCurve curve;
    curve.SetGamma(gammaParams->gamma);
    std::vector<RGBQUAD> colours;
    if (bits <= 8) {
        // A palette in the parameters wins over the input's own. Either is copied before it is
        // mapped, so the entries it came from stay uncorrected.
        const RGBQUAD* table = gammaParams->palette ? gammaParams->palette : input->GetPalette();
        const int count = gammaParams->palette ? gammaParams->paletteCount : input->GetNumColors();
        if (table && count > 0)
            colours.assign(table, table + count);
        curve.MapTable(colours.data(), static_cast<int>(colours.size()));
    }
    CDIBPtr result = factory->GetDIB(width, height, bits, static_cast<int>(colours.size()),
                                     colours.empty() ? nullptr : colours.data(), nullptr, false);
    // Rows are copied below by the input's stride, so a result with another stride would be
    // overrun.
    if (!result.IsValid() || !result->GetBits() || result->GetStride() != input->GetStride())
        return output = CDIBPtr();
    for (int row = 0; row < height; ++row) {
        const BYTE* from = input->GetScanLine(row);
        BYTE* to = result->GetScanLine(row);
        if (!from || !to)
            return output = CDIBPtr();
        if (bits <= 8) {
            std::memcpy(to, from, input->GetStride());
        } else if (bits == 16) {
            // The curve works on 16-bit values in a line of its own; a width of 3 moves 6 bytes
            // and leaves any row padding alone.
            std::vector<std::uint16_t> line(static_cast<std::size_t>(width));
            std::memcpy(line.data(), from, line.size() * 2);
            curve.ApplyToRow555(line.data(), line.data(), width);
            std::memcpy(to, line.data(), line.size() * 2);
        } else {
            curve.ApplyToRow24(from, to, width);
        }
    }
    return output = result;
}

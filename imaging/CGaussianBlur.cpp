/*
 * Blurs a picture into a new one by collecting the row pointers of both and giving them to
 * TentBlur, which does the arithmetic. The source is held in m_currentSource while that runs, and
 * the new picture reaches the output only when TentBlur answers non-zero.
 */
#include "imaging/CGaussianBlur.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/TentBlur.h"

#include <new>
#include <vector>

CGaussianBlur::CGaussianBlur()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64, PF_GREY8, PF_GREY16};
}

CGaussianBlur::~CGaussianBlur() = default;

CDIBPtr CGaussianBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    output = CDIBPtr();
    m_currentSource = input;
    const auto* blur = dynamic_cast<const CGaussianBlurParams*>(&params);
    // Written as a negated comparison so that a NaN radius is refused along with the negative
    // ones.
    if (!input.IsValid() || !blur || !(blur->Radius >= 0.0f))
        return output; // the source stays held until the next run or ClearCachedDIB

    const CDIB& in = *input;
    const int bits = in.GetBitCount();
    const bool grey16 = in.Is16BitPerChannel() && in.IsGreyscale();
    int result = 0;
    CDIBPtr blurred;
    if (const CDIBFactoryRef factory = CDIBFactory::Acquire()) {
        blurred =
            factory->GetDIB(in.GetWidth(), in.GetHeight(), bits, in.GetNumColors(), in.GetPalette(), nullptr, grey16);
        if (blurred) {
            // Row blocks exist only for 16 bits a channel; the contiguous colour variants round.
            const bool rowBlocks = in.HasRowBlocks() || blurred->HasRowBlocks();
            // Pictures in row blocks are blurred only at 24 and 64 bits; any other depth leaves
            // result at 0 and the output null.
            const bool handled =
                rowBlocks ? (bits == 24 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 64);
            const int height = in.GetHeight();
            std::vector<const BYTE*> inputRows;
            std::vector<BYTE*> outputRows;
            try {
                inputRows.resize(static_cast<std::size_t>(height));
                outputRows.resize(static_cast<std::size_t>(height));
            } catch (const std::bad_alloc&) {
                // The output table is sized last, so after a failed allocation it is still shorter
                // than the height and the test below skips the blur.
                result = 0;
            }
            if (handled && outputRows.size() == static_cast<std::size_t>(height)) {
                bool complete = true;
                for (int row = 0; row < height; ++row) {
                    inputRows[static_cast<std::size_t>(row)] = in.GetScanLine(row);
                    outputRows[static_cast<std::size_t>(row)] = blurred->GetScanLine(row);
                    // A single missing row on either side cancels the blur, since TentBlur gets
                    // bare pointers.
                    complete = complete && inputRows[static_cast<std::size_t>(row)] &&
                               outputRows[static_cast<std::size_t>(row)];
                }
                const bool round = !rowBlocks && (bits == 24 || bits == 64);
                if (complete)
                    result = TentBlur(inputRows.data(), outputRows.data(), in.GetWidth(), height, bits, *blur, round);
            }
        }
    }
    m_currentSource = CDIBPtr();
    if (result)
        output = blurred;
    return output;
}

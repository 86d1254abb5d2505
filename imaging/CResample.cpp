/*
 * Scales a picture to the size in its parameters and hands back a new buffer, or a null one on
 * failure or cancel. Run picks one of three routes: a plain scaler for tiny pictures, the two-pass
 * resampler for method 7, and the kernel resampler for the rest. The target's depth comes from
 * ResampleOutputBits, so it is settled before any buffer is made. Progress of either resampler
 * passes through RangeProgress, which also remembers a cancel. Run changes a setting of the
 * factory on the way and puts it back before it returns.
 */
#include "imaging/CResample.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FastScaling.h"
#include "imaging/NumericHelpers.h"
#include "imaging/ResampleTwoPass.h"
#include "imaging/ResampleWithKernel.h"

#include <cmath>
#include <cstring>

namespace {

// Maps the kernel's percentages into the caller's sub-range of a longer task.
struct RangeProgress {
    ImagingProgress progress;
    void* user;
    double start;
    double end;
    int last = -1;
    // Stays true after the first answer of 0, so Run can tell a cancelled picture from a finished
    // one.
    bool cancelled = false;

    // Converts done/total into whole percent between start and end. With start 0.25 and end 0.75,
    // step 1 of 2 gives 25 + 50 * 0.5 = 50.
    static int Call(void* self, int done, int total)
    {
        auto* p = static_cast<RangeProgress*>(self);
        const int low = static_cast<int>(100 * p->start), high = static_cast<int>(100 * p->end);
        int position = low + static_cast<int>(std::lround((high - low) * static_cast<double>(done) / total));
        position = position > high ? high : position;
        // An unchanged percentage is not reported again, so the caller hears of a value once
        // however many steps fall on it. The answer 1 lets the work go on.
        if (position == p->last)
            return 1;
        p->last = position;
        const int answer = p->progress(p->user, position, 100);
        p->cancelled = p->cancelled || answer == 0;
        return answer;
    }
};

} // namespace

int ResampleOutputBits(const CDIB& source)
{
    if (source.GetBitCount() == 64)
        return 64;
    if (source.GetPixelFormat() == PF_GREY16)
        return 16;
    // Grey levels can be averaged directly. Indices into a coloured palette cannot, so such
    // pictures fall through to 24 bits.
    if (source.GetBitCount() <= 8 && IsGreyPalette(source.GetHeader()))
        return 8;
    return 24;
}

CResample::CResample()
{
    m_acceptedFormats = {PF_GREY8, PF_RGB24, PF_RGB64};
    m_threadCap = 2;
}

SIZE CResample::GetOutputSize(const CDIBPtr&, const CFilterParams& params) const
{
    const auto* p = dynamic_cast<const CResampleParams*>(&params);
    // Parameters of another type give a size of 0 x 0.
    return p ? p->targetSize : SIZE{};
}

CDIBPtr CResample::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    auto* params = dynamic_cast<CResampleParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory)
        return output;
    // Read after the early returns above, so that every path from here on reaches the line that
    // restores it.
    const int savedRowBlocks = factory->GetRowBlocksAllowed();
    m_currentSource = input;
    const CDIB& src = *input.Get();
    const int tw = params->targetSize.cx, th = params->targetSize.cy;
    const int outBits = ResampleOutputBits(src);
    // Held in 64 bits so that the size test below cannot overflow: 30000 x 30000 at 24 bits needs
    // 2,700,000,000 bytes, which is over the limit, and the output stays null.
    const long long bytesPerPixel = outBits == 64 ? 8 : outBits / 8;
    if (tw <= 0 || th <= 0) {
        // nothing to make
    } else if (src.GetWidth() < 3 || src.GetHeight() < 3 || tw < 3 || th < 3) {
        CreateScaledDIB(input, output, params->targetSize, 1);
    } else if (static_cast<long long>(tw) * bytesPerPixel * th <= 2147483647LL) {
        // This route works on GetBits as one run of bytes and copies GetImageSize bytes at once,
        // so row blocks are turned off before target and work are created.
        if (params->filterId == 7)
            factory->SetRowBlocksAllowed(0);
        const bool grey16 = outBits == 16;
        CDIBPtr target = outBits == 8 ? factory->GetGreyDIB(tw, th)
                                      : factory->GetDIB(tw, th, outBits, 0, nullptr, nullptr, grey16, 0);
        if (target) {
            RangeProgress range{params->progress, params->progressUser, params->progressStart, params->progressEnd};
            // Without a caller's callback the resamplers get null, so RangeProgress::Call never
            // meets a null progress pointer.
            ImagingProgress progress = params->progress ? &RangeProgress::Call : nullptr;
            int ok = 0;
            if (params->filterId == 7) {
                // The two-pass resampler works on colour: a grey picture goes through 24 bits (its
                // channels stay equal) and comes back grey. At its own size it is copied, which is
                // all the resampler would have to do.
                CDIBPtr flat = CopyDIBForProcessing(input);
                if (flat && outBits == 8)
                    flat = ConvertDIBPixelFormat(flat, PF_RGB24, nullptr, nullptr, nullptr, 0);
                // For grey output the resampler writes to a separate 24-bit buffer; otherwise work
                // and target are the same buffer.
                CDIBPtr work = outBits == 8 ? factory->GetDIB(tw, th, 24) : target;
                // Both buffers must have the same depth, 24 or 64 bits. Any other pairing leaves
                // ok at 0 and the output null.
                if (flat && work && flat->GetBitCount() == work->GetBitCount() &&
                    (work->GetBitCount() == 24 || work->GetBitCount() == 64)) {
                    if (flat->GetWidth() == tw && flat->GetHeight() == th) {
                        std::memcpy(work->GetBits(), flat->GetBits(), work->GetImageSize());
                        ok = 1;
                    } else {
                        ok = ResampleTwoPass(flat->GetHeader(), flat->GetBits(), work->GetHeader(), work->GetBits(),
                                             params->sharpness, params->option, progress, &range);
                    }
                }
                // Only grey output has work apart from target. The converted picture replaces the
                // grey buffer made earlier.
                if (ok == 1 && !range.cancelled && work != target) {
                    target = ConvertDIBPixelFormat(work, PF_GREY8, nullptr, nullptr, nullptr, 0);
                    ok = target ? 1 : 0;
                }
                // The two-pass resampler is given no row callback, so the rows are announced here,
                // from th - 1 down to 0, once the picture is complete.
                if (ok == 1 && !range.cancelled && params->rowDone)
                    for (int y = th - 1; y >= 0; --y)
                        params->rowDone(params->rowUser, y, target->GetScanLine(y));
            } else {
                // The kernel route reaches pixels through one pointer per row, with entry y being
                // scan line y, so it does not need the rows in one block.
                ResampleImage from{src.GetBitmapInfo(), {}};
                ResampleImage to{target->GetBitmapInfo(), {}, params->rowDone, params->rowUser};
                for (int y = 0; y < src.GetHeight(); ++y)
                    from.rows.push_back(src.GetScanLine(y));
                for (int y = 0; y < th; ++y)
                    to.rows.push_back(target->GetScanLine(y));
                // The single-precision path is the vector one: only where the processor has SSE2.
                ok = ResampleWithKernel(from, to, params->filterId, progress, &range,
                                        params->fastPathFlag != 0 && HasCpuFeature(2));
            }
            // The two-pass kernels stop on a cancel but still answer 1: never hand out a partial image.
            if (ok == 1 && !range.cancelled)
                output = target;
            // Row -1 with a null pointer closes the row reports, and it is sent after a failure or
            // cancel too.
            if (params->rowDone)
                params->rowDone(params->rowUser, -1, nullptr);
        }
    }
    factory->SetRowBlocksAllowed(savedRowBlocks);
    m_currentSource = CDIBPtr();
    return output;
}

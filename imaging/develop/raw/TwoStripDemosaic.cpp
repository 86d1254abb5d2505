// The two-strip path of the demosaic: a mosaic with repeated rows is first reduced to its distinct
// rows; the image is demosaiced in two halves at once (two threads of the caller's team), and a small
// band demosaiced on its own replaces the rows where the halves meet.

#include "imaging/develop/raw/CDemosaik.h"

#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FillCopy.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

/// One strip's run: the sequence over the rows its block names, on the shared pair planes.
bool RunStripPasses(const CDIBPtr& image, const CDemosaikParams& params, std::int32_t* pairs)
{
    if (!image.IsValid() || !CDemosaik::IsSupportedMosaic(params))
        return false;
    demosaic::PassContext context;
    if (!demosaic::BindImage(context, *image, params.Pattern))
        return false;
    context.variant = demosaic::PassVariant::TwoStrip;
    context.planes = {pairs, pairs + 1, 2};
    demosaic::BindParams(context, params);
    demosaic::BalanceFactors factors;
    if (params.Balance)
        factors = demosaic::ComputeBalanceFactors(params.Multipliers.data());
    return demosaic::RunPassSequence(context, params.Quality, params.Balance != 0, factors);
}

/// The same, answering false for memory that cannot be had: it runs beside a worker that must be joined.
bool RunStripSequence(const CDIBPtr& image, const CDemosaikParams& params, std::int32_t* pairs) noexcept
{
    try {
        return RunStripPasses(image, params, pairs);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

/// A contiguous buffer of the image (itself when it already is one), or null.
CDIBPtr Contiguous(const CDIBPtr& image)
{
    return image->HasRowBlocks() ? CopyDIBForProcessing(image) : image;
}

/// The worker strip's answer to every progress call: whether its run is still wanted. Each run has
/// its own flag, so one run's cancel never stops another.
int PollContinue(void* user, int, int)
{
    return static_cast<std::atomic<int>*>(user)->load();
}

std::unique_ptr<CDemosaikParams> StripClone(const CDemosaikParams& params, int first, int end)
{
    std::unique_ptr<CFilterParams> copy = params.Clone();
    auto* strip = static_cast<CDemosaikParams*>(copy.release());
    strip->firstRow = first;
    strip->endRow = end;
    return std::unique_ptr<CDemosaikParams>(strip);
}

} // namespace

bool CDemosaik::RunTwoStrips(CDIBPtr& working, const CDemosaikParams& params)
{
    working = Contiguous(working);
    if (!working.IsValid() || params.Pattern == 0 || working->GetBitCount() != 64)
        return false;
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return false;
    const int width = working->GetWidth();
    const int height = working->GetHeight();
    const int repeat = params.RowRepeat > 1 ? params.RowRepeat : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 8;

    CDIBPtr image = working;
    if (repeat > 1) {
        if (height / repeat < 1)
            return false;
        image = factory->GetDIB(width, height / repeat, working->GetBitCount());
        if (!image.IsValid())
            return false;
        image = Contiguous(image);
        if (!image.IsValid())
            return false;
        for (int i = 0; i < image->GetHeight(); ++i)
            std::memcpy(image->GetScanLine(i), working->GetScanLine(i * repeat), rowBytes);
    }
    const int reducedHeight = image->GetHeight();

    try {
        std::vector<std::int32_t> pairs(static_cast<std::size_t>(width) * reducedHeight * 2, 0);
        if (GetThreadCount() < 2 || reducedHeight < 161) {
            if (!RunStripSequence(image, params, pairs.data()))
                return false;
        } else {
            const int m = reducedHeight / 2 - ((reducedHeight / 2) % 2);
            const int p = (reducedHeight - m - 16) % 2;
            // The band around the seam, cut with rows counted from the top: it starts on an even
            // buffer row, so a pattern of two-row period keeps its phase.
            CCrop crop;
            CCropParams cut;
            cut.rect = RECT{0, m - 17, width, m + 16 + p};
            CDIBPtr bandOut;
            CDIBPtr band = crop.Apply(bandOut, image, cut);
            if (!band.IsValid())
                return false;
            band = Contiguous(band);
            if (!band.IsValid())
                return false;
            const int bandHeight = band->GetHeight();
            std::vector<std::int32_t> bandPairs(static_cast<std::size_t>(width) * bandHeight * 2, 0);
            if (!RunStripSequence(band, *StripClone(params, 0, bandHeight), bandPairs.data()))
                return false;

            std::atomic<int> wanted{1};
            std::unique_ptr<CDemosaikParams> lower = StripClone(params, 0, m - 1);
            lower->progress = PollContinue;
            lower->progressUser = &wanted;
            const std::unique_ptr<CDemosaikParams> upper = StripClone(params, m, reducedHeight);
            bool upperDone = false, lowerDone = false;
            // The halves run on the caller's own team, whose threads the OpenMP runtime keeps: a
            // thread of our own would root teams of its own in each pass and end with them. Their few
            // parallel passes stay on their own thread then. Inside another team's loop the sections
            // run one after the other, the upper first, so that its cancel still stops the lower.
            // Nothing in them throws.
#pragma omp parallel sections num_threads(2)
            {
#pragma omp section
                {
                    upperDone = RunStripSequence(image, *upper, pairs.data());
                    if (!upperDone)
                        wanted.store(0);
                }
#pragma omp section
                lowerDone = RunStripSequence(image, *lower, pairs.data());
            }
            if (!upperDone || !lowerDone)
                return false;
            const int bottom = m + 16 + p;
            const int top = m - 17;
            if (!CopyRowBand(band, image, reducedHeight + 8 - bottom, reducedHeight - 8 - top, 8))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    if (repeat > 1)
        for (int i = 0; i < reducedHeight; ++i)
            for (int k = 0; k < repeat; ++k)
                std::memcpy(working->GetScanLine(i * repeat + k), image->GetScanLine(i), rowBytes);
    return true;
}

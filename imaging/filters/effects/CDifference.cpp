/*
 * Checks that both pictures match, settles where the result goes and hands the samples to
 * DifferenceSamples through one of two depth gates. Compute stores the caller's progress range in
 * the object before the pass, because the row callback reads it back from there through a small
 * context struct. Two runs at once on one object would therefore overwrite each other's range.
 */
#include "imaging/filters/effects/CDifference.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageDifference.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <array>

namespace {

// Holds references only: it lives on the stack of DifferencePass and is valid just for the
// duration of the sample loop.
struct DifferencePageProgress {
    const CDifference& difference;
    const CDifferenceFilterParams& params;
};

// Every tenth row of the first thread, as a percent of the caller's progress range.
bool ReportDifferenceTenthRows(void* context, int row, int, int height)
{
    const auto& page = *static_cast<const DifferencePageProgress*>(context);
    // Rows between the tenths answer true, which means carry on.
    if (row % 10 != 0)
        return true;
    // With a range of 0.5 to 1.0, row 50 of 200 gives 0.25 * 0.5 + 0.5 = 0.625 and reports 62.
    const int position = static_cast<int>(
        (static_cast<double>(row) / height * (page.difference.progressEnd - page.difference.progressStart) +
         page.difference.progressStart) *
        100);
    return page.params.progress(page.params.progressUser, position, 100) != 0;
}

bool DifferencePass(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                    const CDifferenceFilterParams& params)
{
    if (!output || !first || !second)
        return false;
    // Colour channels in memory order: blue, green, red; red, green, blue, fourth.
    const bool red = params.red != 0, green = params.green != 0, blue = params.blue != 0;
    // The switches must follow the memory order of the channels, which differs between 64-bit and
    // 24-bit pictures. Grey pictures get the 24-bit order too.
    const std::array<bool, 3> keep =
        first->GetBitCount() == 64 ? std::array<bool, 3>{red, green, blue} : std::array<bool, 3>{blue, green, red};
    DifferencePageProgress page{difference, params};
    // The callback calls params.progress without a test, so it is passed on only when there is
    // one.
    return DifferenceSamples(*output.Get(), *first.Get(), *second.Get(), params.factor, keep,
                             params.progress ? ReportDifferenceTenthRows : nullptr, &page);
}

} // namespace

CDifference::CDifference() = default;
CDifference::~CDifference() = default;

// Lets through 8-bit grey and 24-bit colour only. The first picture must not be null, since its
// depth is read at once.
bool DifferencePass8(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                     const CDifferenceFilterParams& params)
{
    const int bits = first->GetBitCount();
    if (bits != 8 && bits != 24)
        return false;
    return DifferencePass(difference, output, first, second, params);
}

// The counterpart for 16-bit channels: 16-bit grey and 64-bit colour, with the same demand on the
// first picture.
bool DifferencePass16(CDifference& difference, const CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                      const CDifferenceFilterParams& params)
{
    const int bits = first->GetBitCount();
    if (bits != 16 && bits != 64)
        return false;
    return DifferencePass(difference, output, first, second, params);
}

CDIBPtr CDifference::Compute(CDIBPtr& output, const CDIBPtr& first, const CDIBPtr& second,
                             const CDifferenceFilterParams& params)
{
    // Stays null until the pass has finished, so a mismatch, a failed allocation or a cancel all
    // look alike to the caller.
    output = CDIBPtr();
    if (!first || !second || first->GetWidth() != second->GetWidth() || first->GetHeight() != second->GetHeight() ||
        first->GetBitCount() != second->GetBitCount())
        return output;
    progressStart = params.progressStart;
    progressEnd = params.progressEnd;
    // A large 24-bit output has every sample written below: it need not be cleared first.
    CDIBPtr result = params.inPlace ? first : orquil::imaging::NewUnclearedOutputLike(first);
    // Second attempt through the factory, carrying over the palette and the 16-bit grey flag from
    // the first picture. In place there is nothing to allocate.
    if (!result && !params.inPlace) {
        CDIBFactoryRef factory = CDIBFactory::Acquire();
        const bool grey16 = first->GetHeader() && first->GetHeader()->biCompression == 1000;
        result = factory ? factory->GetDIB(first->GetWidth(), first->GetHeight(), first->GetBitCount(),
                                           first->GetNumColors(), first->GetPalette(), nullptr, grey16)
                         : CDIBPtr();
    }
    if (!result)
        return output;
    const int bits = first->GetBitCount();
    // A depth that fits neither branch leaves this false and gives null. After a cancel with
    // inPlace the first picture may already hold differences in some rows.
    bool done = false;
    if (bits == 8 || bits == 24)
        done = DifferencePass8(*this, result, first, second, params);
    else if (bits == 16 || bits == 64)
        done = DifferencePass16(*this, result, first, second, params);
    if (done)
        output = result;
    return output;
}

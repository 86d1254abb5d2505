#include "imaging/develop/raw/CDemosaik.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"

#include <new>

CDemosaik::CDemosaik()
{
    m_acceptedFormats = {PF_RGB64};
}

CDemosaik::~CDemosaik()
{
    ReleaseKernels();
    m_working = CDIBPtr();
}

bool CDemosaik::IsKnownPattern(std::uint32_t pattern)
{
    // The passes read a site's own colour two rows and two columns away: the rows repeat every
    // two, and each two-by-two cell holds one red, one blue and two greens on a diagonal (index 3 a
    // second green).
    for (int y = 0; y < 8; ++y) {
        int counts[4] = {0, 0, 0, 0};
        for (int dy = 0; dy < 2; ++dy)
            for (int x = 0; x < 2; ++x) {
                const int index = demosaic::ColorIndex(pattern, y + dy, x);
                if (index != demosaic::ColorIndex(pattern, y + dy + 2, x))
                    return false;
                ++counts[index];
            }
        // The greens lie on a diagonal of the cell.
        auto green = [&](int dy, int x) {
            const int index = demosaic::ColorIndex(pattern, y + dy, x);
            return index == 1 || index == 3;
        };
        if (counts[0] != 1 || counts[2] != 1 || counts[1] + counts[3] != 2 || green(0, 0) != green(1, 1) ||
            green(0, 0) == green(0, 1))
            return false;
    }
    return true;
}

bool CDemosaik::IsSupportedMosaic(const CDemosaikParams& params)
{
    return params.Pattern != 0 && IsKnownPattern(params.Pattern) && params.LayoutFlag == 0 && params.ColorCount == 3 &&
           params.Quality >= 0 && params.Quality <= 2;
}

CDIBPtr CDemosaik::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    DeltaTimer timer(u"CDemosaik::Run");
    output = CDIBPtr();
    const auto* block = dynamic_cast<const CDemosaikParams*>(&params);
    if (!block || !input.IsValid())
        return output;
    m_working = input;
    if (block->RowRepeat > 1 || block->SecondRepeat > 1) {
        if (RunTwoStrips(m_working, *block))
            output = m_working;
        else
            m_working = CDIBPtr();
        return output;
    }
    // Every refusal comes before the first pass, so a refused mosaic keeps its pixels.
    if (!IsSupportedMosaic(*block)) {
        m_working = CDIBPtr();
        return output;
    }
    demosaic::PassContext context;
    if (!demosaic::BindImage(context, *m_working, block->Pattern)) {
        m_working = CDIBPtr();
        return output;
    }
    m_width = context.width;
    m_height = context.height;
    m_pattern = block->Pattern;
    m_params = *block;
    demosaic::BindParams(context, m_params);
    bool done = false;
    try {
        if (m_params.Balance)
            m_balance = demosaic::ComputeBalanceFactors(m_params.Multipliers.data());
        done = demosaic::RunPassSequenceInTiles(context, m_params.Quality, m_params.Balance != 0, m_balance);
    } catch (const std::bad_alloc&) {
        done = false;
    }
    if (!done) {
        m_working = CDIBPtr();
        return output;
    }
    output = m_working;
    return output;
}

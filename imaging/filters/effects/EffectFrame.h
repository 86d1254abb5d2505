#pragma once
// What the single-pass effects of this folder share: the buffer check, the per-row progress call,
// a truncation that cannot overflow, and Run over a new buffer shaped like the input.

#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/OneThreadScope.h"
#include "imaging/filters/blur/FilterOutput.h"

#include <algorithm>
#include <climits>

namespace orquil::imaging::effects {

inline bool UsableBuffers(const CDIBPtr& output, const CDIBPtr& input)
{
    return output && input && input->GetBitCount() == 24 && output->GetBitCount() == 24 &&
           output->GetWidth() == input->GetWidth() && output->GetHeight() == input->GetHeight();
}

/// False when the callback asks to stop.
inline bool Step(const CFilterParams& params, int index, int total)
{
    return !params.progress || params.progress(params.progressUser, index, total) != 0;
}

/// NaN gives 0, the rest is held inside int.
inline int TruncToInt(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

inline BYTE ClampByte(int v)
{
    return static_cast<BYTE>(std::clamp(v, 0, 255));
}

/// Copies the callback, its user value and the range into a chained block.
inline void PassProgress(CFilterParams& chained, const CFilterParams& from)
{
    chained.progress = from.progress;
    chained.progressUser = from.progressUser;
    chained.progressStart = from.progressStart;
    chained.progressEnd = from.progressEnd;
}

/// The single-pass frame: the worker on a new buffer shaped like the input; null when the block is
/// of another class, the buffer cannot be had or the worker fails.
template <class Params, class Effect, class Worker>
CDIBPtr RunEffect(Effect& effect, CDIBPtr& current, CDIBPtr& output, const CDIBPtr& input, CFilterParams& params,
                  Worker worker)
{
    CurrentInputScope scope(current, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<Params*>(&params);
    if (!input || !block)
        return output;
    output = NewOutputLike(input);
    if (output && !worker(effect, output, input, *block))
        output = CDIBPtr();
    return output;
}

template <class Params, class Filter> CDIBPtr ApplyDefaults(Filter& filter, CDIBPtr& output, const CDIBPtr& input)
{
    Params params;
    return filter.Apply(output, input, params);
}

} // namespace orquil::imaging::effects

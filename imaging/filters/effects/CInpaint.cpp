/*
 * Run ignores its parameters and answers null.
 */
#include "imaging/filters/effects/CInpaint.h"

#include "imaging/filters/effects/EffectFrame.h"

using namespace orquil::imaging;
namespace fx = orquil::imaging::effects;

CInpaint::CInpaint() = default;
CInpaint::~CInpaint() = default;

CDIBPtr CInpaint::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams&)
{
    CurrentInputScope scope(m_currentSource, input);
    // Drops whatever the caller's pointer held, so an older picture cannot pass for a result.
    output = CDIBPtr();
    return output;
}

CDIBPtr ApplyWithDefaults(CInpaint& filter, CDIBPtr& output, const CDIBPtr& input)
{
    return fx::ApplyDefaults<CInpaintParams>(filter, output, input);
}

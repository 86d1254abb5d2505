#include "imaging/filters/blur/CDiffuseGlow.h"

#include "imaging/CDIB.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"

#include <algorithm>

CDiffuseGlow::CDiffuseGlow() = default;
CDiffuseGlow::~CDiffuseGlow() = default;

int CDiffuseGlow::GetBlurRadius(const CDiffuseGlowParams& params) const
{
    if (!m_currentSource)
        return 1;
    const int shorter = std::min(m_currentSource->GetWidth(), m_currentSource->GetHeight());
    const double radius = params.Amount * 0.01 * (shorter * 0.2);
    if (!(radius >= 1.0))
        return 1;
    return radius > 240.0 ? 240 : static_cast<int>(radius);
}

CDIBPtr CDiffuseGlow::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CDiffuseGlowParams*>(&base);
    if (!params || !input)
        return output;
    m_currentSource = input;
    CGaussianBlurParams blurParams;
    blurParams.Radius = static_cast<float>(GetBlurRadius(*params));
    blurParams.IntegerKernel = 1;
    blurParams.progress = params->progress;
    blurParams.progressUser = params->progressUser;
    CGaussianBlur blur;
    CDIBPtr blurred;
    blur.Apply(blurred, input, blurParams);
    if (blurred) {
        LayerBlendParams screen;
        screen.Mode = 1;
        screen.Opacity = 100;
        output = CompositeDIB(input, CDIBPtr(), blurred, CDIBPtr(), &screen, nullptr, nullptr);
    }
    m_currentSource = CDIBPtr();
    return output;
}

#include "imaging/CAntialiasAroundCircle.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CAntialiasAroundCircle::CAntialiasAroundCircle()
{
    m_acceptedFormats = {PF_RGB24};
}

CAntialiasAroundCircle::~CAntialiasAroundCircle() = default;

double AntialiasCircleRadius(int width, int height)
{
    return std::min(width, height) * 0.47619;
}

CDIBPtr CAntialiasAroundCircle::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    auto* params = dynamic_cast<CAntialiasAroundCircleParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory || input->GetBitCount() != 24) {
        output = CDIBPtr();
        return output;
    }
    const CDIB& source = *input.Get();
    const int width = source.GetWidth();
    const int height = source.GetHeight();
    CDIBPtr target = factory->GetDIB(width, height, 24);
    if (!target.IsValid()) {
        output = CDIBPtr();
        return output;
    }
    const double radius = AntialiasCircleRadius(width, height);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const BYTE background[3] = {GetBValue(params->backgroundColor), GetGValue(params->backgroundColor),
                                GetRValue(params->backgroundColor)};
    for (int row = 0; row < height; ++row) {
        const BYTE* from = source.GetScanLine(row);
        BYTE* to = target->GetScanLine(row);
        if (!from || !to) {
            output = CDIBPtr();
            return output;
        }
        std::memcpy(to, from, static_cast<std::size_t>(width) * 3);
        // Memory rows run bottom-up; the distance is measured from each pixel's centre.
        const double dy = (height - 1 - row) + 0.5 - cy;
        for (int x = 0; x < width; ++x) {
            const double dx = x + 0.5 - cx;
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (distance <= radius)
                continue;
            BYTE* pixel = to + static_cast<std::size_t>(x) * 3;
            if (distance > radius + 1.0) {
                std::memcpy(pixel, background, 3);
                continue;
            }
            const double weight = distance - radius;
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<BYTE>(pixel[c] + (background[c] - pixel[c]) * weight + 0.5);
        }
    }
    output = target;
    return output;
}

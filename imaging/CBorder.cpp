#include "imaging/CBorder.h"

#include "imaging/CDIB.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

std::mutex g_borderActivityLock;
orquil::imaging::BorderActivity g_borderActivity;

void NoteBorderStep(std::string step)
{
    std::lock_guard lock(g_borderActivityLock);
    g_borderActivity.steps.push_back(std::move(step));
}

template <typename Change> void ChangeBorderActivity(Change change)
{
    std::lock_guard lock(g_borderActivityLock);
    change(g_borderActivity);
}

} // namespace

namespace orquil::imaging {

BorderActivity GetBorderActivity()
{
    std::lock_guard lock(g_borderActivityLock);
    return g_borderActivity;
}

void ResetBorderActivity()
{
    std::lock_guard lock(g_borderActivityLock);
    g_borderActivity = {};
}

} // namespace orquil::imaging

CBorderStageCache::CBorderStageCache(const char* name) : m_name(name)
{
    NoteBorderStep(std::string("+") + m_name);
}

CBorderStageCache::~CBorderStageCache()
{
    m_image = CDIBPtr();
    NoteBorderStep(std::string("-") + m_name + " image");
}

CBorderKeyedCache::CBorderKeyedCache(const char* name) : CBorderStageCache(name) {}

CBorderKeyedCache::~CBorderKeyedCache()
{
    m_key.clear();
    NoteBorderStep(std::string("-") + m_name + " key");
}

bool CBorderKeyedCache::Matches(const CBorderParams& params) const
{
    return m_image.IsValid() && m_keyNumbers.size() == 2 && m_keyNumbers[0] == params.bevelSize &&
           m_keyNumbers[1] == params.bevelStrength;
}

SmallFontDC::SmallFontDC()
{
    NoteBorderStep("+SmallFontDC");
}

SmallFontDC::~SmallFontDC()
{
    NoteBorderStep("-SmallFontDC");
}

CBorder::FactoryReference::FactoryReference() : factory(CDIBFactory::Acquire())
{
    NoteBorderStep("+CDIBFactory reference");
}

CBorder::FactoryReference::~FactoryReference()
{
    factory.reset();
    NoteBorderStep("-CDIBFactory reference");
}

CBorder::CBorder()
{
    m_acceptedFormats = {PF_RGB24};
    ChangeBorderActivity([](auto& activity) { ++activity.constructed; });
}

CBorder::~CBorder()
{
    // Runs before the members go: counted here, the member releases note themselves after it.
    ChangeBorderActivity([](auto& activity) { ++activity.destroyed; });
    NoteBorderStep("~CBorder");
}

CDIBPtr CBorder::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    ChangeBorderActivity([](auto& activity) { ++activity.runs; });
    auto* border = dynamic_cast<CBorderParams*>(&params);
    if (!border || !input.IsValid() || input->GetBitCount() != 24 || !m_factory.factory)
        return output = CDIBPtr();
    const int width = input->GetWidth(), height = input->GetHeight();
    CDIBPtr result = m_factory.factory->GetDIB(width, height, 24);
    if (!result.IsValid())
        return output = CDIBPtr();
    // Stand-in bevel: the top and left edges lightened, the bottom and right darkened, over a band
    // a sixtieth of the bevel size wide, by the bevel strength in percent.
    const int band = std::max(1, static_cast<int>(border->bevelSize / 60.0));
    const double strength = std::clamp(border->bevelStrength, 0.0, 100.0) / 100.0;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = input->GetScanLine(height - 1 - y);
        BYTE* out = result->GetScanLine(height - 1 - y);
        if (!in || !out)
            return output = CDIBPtr();
        for (int x = 0; x < width; ++x) {
            const bool light = x < band || y < band;
            const bool dark = x >= width - band || y >= height - band;
            for (int c = 0; c < 3; ++c) {
                const double v = in[3 * x + c];
                double o = v;
                if (light && !dark)
                    o = v + (255.0 - v) * strength;
                else if (dark && !light)
                    o = v * (1.0 - strength);
                out[3 * x + c] = static_cast<BYTE>(std::lround(o));
            }
        }
    }
    return output = result;
}

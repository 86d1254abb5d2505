/*
 * Finds the box of the non-zero mask pixels, widens it by the radius, cuts that part out, blurs it
 * and lays it into a black mask of the input's size. FindMaskBounds, the cropper and the final
 * paste share one coordinate system counted from the top-left, so the widened box serves as both
 * the cut and the paste position. The output stays null until the paste has worked, so a failed
 * step never hands out a half-built mask.
 */
#include "imaging/filters/effects/CMaskBlur.h"

#include "imaging/BlendLayerDIBs.h"
#include "imaging/CCrop.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/FillCopy.h"
#include "imaging/filters/effects/EffectFrame.h"

using namespace orquil::imaging;

CMaskBlur::CMaskBlur()
{
    m_acceptedFormats = {PF_GREY8};
}

CMaskBlur::~CMaskBlur() = default;

RECT FindMaskBounds(const CDIBPtr& mask)
{
    RECT box{0, 0, 0, 0};
    if (!mask || mask->GetBitCount() != 8)
        return box;
    const int width = mask->GetWidth(), height = mask->GetHeight();
    // The limits start inverted, so the first non-zero pixel sets all four; right still at -1
    // afterwards means none was found.
    int left = width, right = -1, top = height, bottom = -1;
    for (int row = 0; row < height; ++row) {
        const BYTE* line = mask->GetScanLine(row);
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x)
            if (line[x]) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    }
    if (right >= 0)
        box = RECT{left, top, right + 1, bottom + 1};
    return box;
}

CDIBPtr CMaskBlur::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    CurrentInputScope scope(m_currentSource, input);
    output = CDIBPtr();
    auto* block = dynamic_cast<CMaskBlurParams*>(&params);
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!block || !input || input->GetBitCount() != 8 || !factory)
        return output;
    const int width = input->GetWidth(), height = input->GetHeight();
    CDIBPtr result = factory->GetGreyDIB(width, height);
    if (!result)
        return output;
    FillDIB(result, 0, 0);
    const RECT bounds = FindMaskBounds(input);
    // Nothing selected: nothing to soften.
    if (bounds.right <= bounds.left)
        return output = result;
    // 64-bit, so adding a huge radius to a bound cannot overflow before the clamp. With width 100,
    // bounds 10 to 20 and radius 15, the box runs from 0 to 35.
    const long long r = std::max(block->radius, 0);
    const RECT box{static_cast<LONG>(std::max<long long>(bounds.left - r, 0)),
                   static_cast<LONG>(std::max<long long>(bounds.top - r, 0)),
                   static_cast<LONG>(std::min<long long>(bounds.right + r, width)),
                   static_cast<LONG>(std::min<long long>(bounds.bottom + r, height))};
    CCropParams crop;
    crop.rect = box;
    CCrop cropper;
    CDIBPtr cut;
    if (!cropper.Apply(cut, input, crop))
        return output;
    CGaussianBlurParams blur;
    blur.Radius = static_cast<float>(block->radius);
    blur.IntegerKernel = 1;
    blur.progress = block->progress;
    blur.progressUser = block->progressUser;
    CGaussianBlur blurrer;
    CDIBPtr soft;
    if (!blurrer.Apply(soft, cut, blur))
        return output;
    LayerBlendParams place;
    place.X = box.left;
    place.Y = box.top;
    if (!BlendLayerDIB(result, CDIBPtr(), soft, CDIBPtr(), &place, nullptr, nullptr))
        return output;
    return output = result;
}

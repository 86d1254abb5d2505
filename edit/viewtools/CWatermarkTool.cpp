#include "edit/viewtools/CWatermarkTool.h"

#include "edit/CEditDIBView.h"
#include "edit/canvas/CLayerManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <algorithm>
#include <cmath>

namespace {

CDIBPtr ScaleTo(const CDIBPtr& image, SIZE size, bool fast)
{
    if (!image.IsValid() || (image->GetWidth() == size.cx && image->GetHeight() == size.cy))
        return image;
    CResample resample;
    CResampleParams params;
    params.targetSize = size;
    // Large watermarks scale quickly while a drag runs; the drag's end scales them properly.
    params.filterId = fast && (size.cx >= 1000 || size.cy >= 1000) ? 0 : 5;
    CDIBPtr target;
    return resample.Apply(target, image, params);
}

} // namespace

bool WatermarkParams::EqualsForPreparing(const WatermarkParams& o) const
{
    // The position is the layer's; the pixels depend on the size alone.
    return rect.right - rect.left == o.rect.right - o.rect.left && rect.bottom - rect.top == o.rect.bottom - o.rect.top &&
           applyTransparent == o.applyTransparent &&
           transparentColor == o.transparentColor && fileName == o.fileName && useAlpha == o.useAlpha &&
           keepAspect == o.keepAspect && image == o.image && alphaMask == o.alphaMask;
}

CWatermarkTool::~CWatermarkTool()
{
    RemoveStack();
}

void CWatermarkTool::SetParams(const WatermarkParams& params)
{
    m_params = std::make_unique<WatermarkParams>(params);
    RenderLayer(true, false, false);
}

SIZE CWatermarkTool::AdjustSize(SIZE proposed, SIZE old)
{
    if (!m_params || !m_params->keepAspect || !std::isfinite(m_params->aspectRatio) || m_params->aspectRatio <= 0)
        return proposed;
    const long dx = proposed.cx - old.cx, dy = proposed.cy - old.cy;
    SIZE kept = proposed;
    if (std::labs(dx) >= std::labs(dy))
        kept.cy = static_cast<LONG>(std::trunc(dx * m_params->aspectRatio + old.cy));
    else
        kept.cx = static_cast<LONG>(std::trunc(dy / m_params->aspectRatio + old.cx));
    kept.cx = std::max<LONG>(0, kept.cx);
    kept.cy = std::max<LONG>(0, kept.cy);
    return kept;
}

bool PrepareWatermark(const WatermarkParams& params, SIZE size, bool fast, CDIBPtr& colour, CDIBPtr& mask)
{
    if (!params.image.IsValid() || size.cx <= 0 || size.cy <= 0 || size.cx > 60000 || size.cy > 60000)
        return false;
    CDIBPtr picture = params.image;
    if (picture->GetBitCount() != 24)
        picture = ConvertDIBPixelFormat(picture, 40, nullptr, nullptr, nullptr, 0);
    if (!picture.IsValid() || picture->GetBitCount() != 24)
        return false;
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    // The mask is cut from the picture as loaded and then scaled with it: scaling blends the key
    // colour into its neighbours, so matched after scaling it would leave a fringe of near-key
    // pixels standing, and the cut's edge would be hard.
    CDIBPtr cut;
    if (params.useAlpha && params.alphaMask.IsValid()) {
        cut = params.alphaMask;
        if (cut->GetBitCount() != 8)
            cut = ConvertDIBPixelFormat(cut, 72, nullptr, nullptr, nullptr, 0);
    } else {
        const int w = picture->GetWidth(), h = picture->GetHeight();
        cut = CDIBFactory::Acquire()->GetGreyDIB(w, h);
        if (!cut.IsValid())
            return false;
        const COLORREF key = params.transparentColor;
        const BYTE kr = key & 0xFF, kg = (key >> 8) & 0xFF, kb = (key >> 16) & 0xFF;
        for (int y = 0; y < h; ++y) {
            const BYTE* c = picture->GetScanLine(y);
            BYTE* m = cut->GetScanLine(y);
            for (int x = 0; x < w; ++x)
                m[x] = params.applyTransparent && c[3 * x] == kb && c[3 * x + 1] == kg && c[3 * x + 2] == kr ? 0 : 255;
        }
    }
    colour = ScaleTo(picture, size, fast);
    if (!colour.IsValid() || colour->GetBitCount() != 24)
        return false;
    mask = cut.IsValid() ? ScaleTo(cut, size, fast) : CDIBPtr();
    if (mask.IsValid() && mask->GetBitCount() != 8)
        mask = ConvertDIBPixelFormat(mask, 72, nullptr, nullptr, nullptr, 0);
    return mask.IsValid() && mask->GetWidth() == size.cx && mask->GetHeight() == size.cy &&
           colour->GetWidth() == size.cx && colour->GetHeight() == size.cy;
}

bool CWatermarkTool::Prepare(bool fast, CDIBPtr& colour, CDIBPtr& mask) const
{
    return m_params && PrepareWatermark(*m_params, m_size, fast, colour, mask);
}

void CWatermarkTool::RenderLayer(bool fromParams, bool fast, bool force)
{
    if (!m_ready || !m_toolLayer)
        return;
    if (m_params) {
        if (fromParams)
            TakeRect(m_params->rect);
        // The record follows the layer (a drag, or a rectangle held to the picture).
        m_params->rect = CurrentRect();
        const bool sizeChanged = !m_cacheValid ||
                                 m_params->rect.right - m_params->rect.left != m_cache.rect.right - m_cache.rect.left ||
                                 m_params->rect.bottom - m_params->rect.top != m_cache.rect.bottom - m_cache.rect.top;
        bool prepared = false;
        if (force || sizeChanged || !m_params->EqualsForPreparing(m_cache)) {
            CDIBPtr colour, mask;
            if (Prepare(fast, colour, mask)) {
                ++m_prepares;
                SetLayerImage(colour, mask);
                prepared = true;
            }
            m_cache = *m_params;
            m_cacheValid = true;
        }
        m_cache.opacity = m_params->opacity;
        m_cache.blendMode = m_params->blendMode;
        m_toolLayer->SetBlendMode(m_params->blendMode);
        m_toolLayer->SetOpacity(std::clamp(m_params->opacity, 0, 100), prepared ? FALSE : TRUE);
    }
    UpdateComposite();
}

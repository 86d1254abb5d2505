/*
 * Keeps a watermark layer in step with the page's settings. SetParams stores a copy and
 * RenderLayer brings the layer up to date, preparing the picture again only when the remembered
 * m_cache differs in something the pixels depend on. After a drag the flow runs the other way: the
 * layer's rectangle is written back into the settings.
 */
#include "edit/viewtools/CWatermarkTool.h"

#include "edit/CEditDIBView.h"
#include "edit/canvas/CLayerManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/WatermarkLayer.h"

#include <algorithm>
#include <cmath>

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

// Whichever side moved further leads and the other follows from the old size. With a ratio of 0.5,
// going from 200x100 to a proposed 240x110 gives dx 40 and dy 10, so the height becomes 40 * 0.5 +
// 100 = 120.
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
    // Shrinking past zero would otherwise give a negative side.
    kept.cx = std::max<LONG>(0, kept.cx);
    kept.cy = std::max<LONG>(0, kept.cy);
    return kept;
}

bool PrepareWatermark(const WatermarkParams& params, SIZE size, bool fast, CDIBPtr& colour, CDIBPtr& mask)
{
    return PrepareWatermarkLayer(params.image, params.alphaMask, params.useAlpha != 0, params.applyTransparent != 0,
                                 params.transparentColor, size, fast, colour, mask);
}

bool CWatermarkTool::Prepare(bool fast, CDIBPtr& colour, CDIBPtr& mask) const
{
    return m_params && PrepareWatermark(*m_params, m_size, fast, colour, mask);
}

// Before the layer is ready this does nothing, but settings given by then stay in m_params for a
// later call.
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
            // Remembered even when preparing failed, so the same settings are not tried again on
            // every call. The cache does not record a fast picture either: at an unchanged size,
            // only force replaces it with a fine one.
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

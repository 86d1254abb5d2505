/*
 * Gives the text layer its rendered images and keeps a black layer under it, seen through the
 * blurred text mask, as the shadow. SetParams stores the page's settings and runs RenderLayer,
 * which settles the rectangle, renders when a setting that affects the pixels differs from
 * m_cache, and passes the mask to the shadow as its source. m_params holds the settings with the
 * rectangle really taken, m_cache those last sent to the renderer. The page hears of a different
 * rectangle as RenderLayer's last step.
 */
#include "edit/viewtools/CBubbleTextTool.h"

#include "edit/CEditDIBView.h"
#include "edit/canvas/CLayerManager.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <algorithm>
#include <cstring>

namespace {

CDIBPtr Grey(const CDIBPtr& image)
{
    if (!image.IsValid() || image->GetBitCount() == 8)
        return image;
    return ConvertDIBPixelFormat(image, 72, nullptr, nullptr, nullptr, 0);
}

} // namespace

void CDropShadowLayer::SetShadow(int blurRadius, int opacityPercent)
{
    // Clamped before the comparison, so going from 1000 to 2000 is no change. A new opacity does
    // not mark the shadow dirty, as Render hands it to the layer without blurring again.
    blurRadius = std::clamp(blurRadius, 0, 1000);
    if (blurRadius != m_blur)
        m_dirty = true;
    m_blur = blurRadius;
    m_opacity = std::clamp(opacityPercent, 0, 100);
}

void CDropShadowLayer::SetSize(SIZE size)
{
    if (TakeLayerSize(m_size, size))
        m_dirty = true;
}

void CDropShadowLayer::Render()
{
    CLayer* layer = CLayerContent::m_layer;
    if (!layer)
        return;
    layer->SetVisible(m_enabled && m_source.IsValid() ? TRUE : FALSE);
    layer->SetOpacity(m_opacity, TRUE);
    if (!m_dirty || !m_source.IsValid())
        return;
    m_dirty = false;
    // If the blur fails, the unblurred source stays the mask and the shadow has hard edges.
    CDIBPtr mask = m_source;
    if (m_blur > 0) {
        CGaussianBlur blur;
        CGaussianBlurParams params;
        params.Radius = static_cast<float>(m_blur);
        CDIBPtr target;
        const CDIBPtr blurred = Grey(blur.Apply(target, m_source, params));
        if (blurred.IsValid())
            mask = blurred;
    }
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr black = CDIBFactory::Acquire()->GetDIB(mask->GetWidth(), mask->GetHeight(), 24);
    if (!black.IsValid())
        return;
    std::memset(black->GetBits(), 0, black->GetImageSize());
    ++m_renders;
    SetLayerImage(black, mask);
}

CBubbleTextTool::~CBubbleTextTool()
{
    // The shadow layer's content is a member: the stack goes before it.
    RemoveStack();
    m_shadowLayer = nullptr;
}

void CBubbleTextTool::OnLayersBuilt()
{
    CLayerManager* manager = Manager();
    if (!manager || !m_toolLayer)
        return;
    // The shadow lies under the text and is never picked by the mouse.
    m_shadowLayer = manager->AddLayer(&m_shadow, nullptr, FALSE);
    m_shadowLayer->SetSelectable(FALSE);
    m_shadowLayer->SetVisible(FALSE);
    // The new layer was added above the text; the swap puts it below.
    manager->SwapLayers(m_shadowLayer, m_toolLayer);
    m_shadow.MarkDirty();
}

void CBubbleTextTool::ClampToVisible(RECT& r) const
{
    if (!m_view)
        return;
    const RECT v = m_view->GetVisibleImageRect();
    if (v.right <= v.left || v.bottom <= v.top)
        return;
    // An edge out of range goes to its own side's limit, so the box is cut or widened, not moved:
    // with 0 to 100 visible, 20 to 130 becomes 20 to 100, and 150 to 250 becomes 0 to 100.
    if (r.left < v.left || r.left > v.right)
        r.left = v.left;
    if (r.right < v.left || r.right > v.right)
        r.right = v.right;
    if (r.top < v.top || r.top > v.bottom)
        r.top = v.top;
    if (r.bottom < v.top || r.bottom > v.bottom)
        r.bottom = v.bottom;
}

void CBubbleTextTool::SetParams(const BubbleTextParams& params)
{
    // Compared before m_params is replaced. On the first call there is nothing to compare, and the
    // shadow starts out dirty anyway.
    const bool newShadowSource = m_params && (!m_params->EqualsEdge(params) || !m_params->EqualsFont(params) ||
                                              m_params->text != params.text);
    m_params = std::make_unique<BubbleTextParams>(params);
    if (newShadowSource)
        m_shadow.MarkDirty();
    // The shadow's own settings first, so a new text blurs its shadow once.
    m_shadow.SetEnabled(params.shadowOn != 0);
    m_shadow.SetShadow(params.shadowBlur, params.shadowOpacity);
    RenderLayer(true, false, false);
    // RenderLayer may have notified the page, and an answer through SetParams replaces m_params,
    // so from here on m_params counts and not params.
    if (!m_params || !m_toolLayer)
        return;
    if (m_toolLayer->GetBlendMode() != m_params->blendMode) {
        m_toolLayer->SetBlendMode(m_params->blendMode);
        UpdateComposite();
    }
    m_shadow.Render();
    PositionShadow();
}

void CBubbleTextTool::RenderLayer(bool fromParams, bool resetCaches, bool force)
{
    if (!m_ready || !m_toolLayer)
        return;
    bool moved = false;
    if (m_params) {
        // A box placed over a selection keeps its place on the page's first settings; the page
        // hears the place instead.
        if (m_fromSelection && fromParams) {
            m_fromSelection = false;
            fromParams = false;
            moved = true;
        }
        if (fromParams) {
            RECT wanted = m_params->rect;
            ClampToVisible(wanted);
            const RECT before = CurrentRect();
            TakeRect(wanted);
            const RECT after = CurrentRect();
            // Also true when the layer stayed put but the page's rectangle was clamped, since the
            // page then holds a place the layer did not take.
            moved = before.left != after.left || before.top != after.top || before.right != after.right ||
                    before.bottom != after.bottom || wanted.left != m_params->rect.left ||
                    wanted.top != m_params->rect.top || wanted.right != m_params->rect.right ||
                    wanted.bottom != m_params->rect.bottom;
        }
        // Only after the comparison above, which still needs the page's own rectangle.
        m_params->rect = CurrentRect();
        const BubbleTextParams& p = *m_params;
        const bool sizeChanged = !m_cacheValid || p.rect.right - p.rect.left != m_cache.rect.right - m_cache.rect.left ||
                                 p.rect.bottom - p.rect.top != m_cache.rect.bottom - m_cache.rect.top;
        // With the bubble off before and after, a new tail or fill is no reason to render.
        const bool bubbleChanged = (p.bubbleOn && !p.EqualsBubble(m_cache)) || p.bubbleOn != m_cache.bubbleOn;
        bool rendered = false;
        if (force || resetCaches || sizeChanged || !p.EqualsEmboss(m_cache) || !p.EqualsFont(m_cache) ||
            bubbleChanged || !p.EqualsEdge(m_cache) || p.text != m_cache.text) {
            const CDIBPtr mask = Grey(m_renderer.Render(p, TRUE, resetCaches ? TRUE : FALSE));
            const CDIBPtr colour = m_renderer.Render(p, FALSE, resetCaches ? TRUE : FALSE);
            m_cache = p;
            m_cacheValid = true;
            // Images of another size than the layer are not taken, and the layer and shadow keep
            // what they had.
            if (mask.IsValid() && colour.IsValid() && colour->GetBitCount() == 24 &&
                mask->GetWidth() == m_size.cx && mask->GetHeight() == m_size.cy &&
                colour->GetWidth() == m_size.cx && colour->GetHeight() == m_size.cy) {
                ++m_renders;
                SetLayerImage(colour, mask);
                m_shadow.SetSource(mask);
                rendered = true;
            }
        }
        m_toolLayer->SetOpacity(std::clamp(p.opacity, 0, 100), rendered ? FALSE : TRUE);
        // SetParams renders the shadow itself afterwards; this covers a resize that reaches
        // RenderLayer by another way.
        if (rendered && sizeChanged)
            m_shadow.Render();
    }
    PositionShadow();
    UpdateComposite();
    // Last: the page may answer with new settings.
    if (moved) {
        RECT r = CurrentRect();
        Notify(0, &r);
    }
}

void CBubbleTextTool::PositionShadow()
{
    if (!m_shadowLayer || !m_toolLayer || !m_params)
        return;
    // With the text at (100, 50), shadowX 5 and shadowY 3 put the shadow at (105, 47).
    const POINT p = m_toolLayer->GetPosition();
    // The shadow's y offset is upward.
    m_shadowLayer->SetPosition(POINT{p.x + m_params->shadowX, p.y - m_params->shadowY});
    UpdateComposite();
    if (m_view) {
        const RECT r = m_shadowLayer->GetRect();
        m_view->InvalidateImageRectInflated(&r, TRUE);
    }
}

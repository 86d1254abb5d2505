#pragma once
// The text of the text page on the edit view: plain text with its effects, or a speech or thought
// bubble, as a movable, resizable layer with its soft drop shadow under it. Moving the text moves
// the shadow with it; resizing renders both again; shadow settings alone render only the shadow.

#include "edit/viewtools/BubbleRenderer.h"
#include "edit/viewtools/BubbleTextParams.h"
#include "edit/viewtools/COverlayLayerTool.h"

#include <memory>

/// The soft shadow under an overlay: black through the blurred mask of the overlay.
class CDropShadowLayer : public CLayerContent {
public:
    void SetSource(const CDIBPtr& mask) { m_source = mask; m_dirty = true; }
    void SetShadow(int blurRadius, int opacityPercent);
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    int GetOpacity() const { return m_opacity; }
    void MarkDirty() { m_dirty = true; }
    /// A new size marks the shadow dirty; a width or height below 1 is kept as 1.
    void SetSize(SIZE size) override;
    SIZE GetSize() const { return m_size; }
    /// Blurs the source again when it or the blur changed; the count of blurs for tests.
    void Render() override;
    int GetRenderCount() const { return m_renders; }

private:
    CDIBPtr m_source;
    SIZE m_size{100, 100};
    int m_blur = 0;
    int m_opacity = 0;
    bool m_enabled = false;
    bool m_dirty = true;
    int m_renders = 0;
};

class CBubbleTextTool : public COverlayLayerTool {
public:
    CBubbleTextTool() = default;
    ~CBubbleTextTool() override;

    /// New settings from the page: the layer takes their rectangle (held to the visible part of
    /// the picture) and shows them; event 0 reports the rectangle it took.
    void SetParams(const BubbleTextParams& params);
    const BubbleTextParams* GetParams() const { return m_params.get(); }
    CLayer* GetShadowLayer() const { return m_shadowLayer; }
    const CDropShadowLayer& GetShadow() const { return m_shadow; }
    /// How often the text's pixels were rendered for the layer.
    int GetRenderCount() const { return m_renders; }
    /// Holds the rectangle's edges to the visible part of the picture.
    void ClampToVisible(RECT& rect) const;

protected:
    void RenderLayer(bool fromParams, bool resetCaches, bool force) override;
    void OnLayersBuilt() override;
    void OnLayerMoved() override { PositionShadow(); }
    bool StartsFromSelection() const override { return true; }

private:
    void PositionShadow();

    std::unique_ptr<BubbleTextParams> m_params;
    BubbleTextParams m_cache;
    bool m_cacheValid = false;
    BubbleRenderer m_renderer;
    CDropShadowLayer m_shadow;
    CLayer* m_shadowLayer = nullptr;
    int m_renders = 0;
};

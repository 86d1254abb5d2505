#pragma once
// The watermark on the edit view: the page's picture as a movable, resizable layer over the middle
// of the image, blended with the page's mode and opacity. Changing only opacity or blend mode
// updates the layer; the picture is prepared again only when what it is made from changes.

#include "edit/viewtools/COverlayLayerTool.h"
#include "imaging/CDIBPtr.h"

#include <memory>
#include <string>

/// The watermark page's settings as the tool shows them.
struct WatermarkParams {
    int opacity = 100;
    int blendMode = 0;
    int applyTransparent = 0;
    CDIBPtr image;
    CDIBPtr alphaMask; // the picture's own alpha as 8-bit grey, or null
    COLORREF transparentColor = 0;
    RECT rect{0, 0, 0, 0};
    std::u16string fileName;
    int useAlpha = 0;
    int keepAspect = 0;
    double aspectRatio = 1.0; // picture height / width

    /// What the prepared picture depends on: everything but opacity and blend mode, which only
    /// the layer applies, and the rectangle's position.
    bool EqualsForPreparing(const WatermarkParams& o) const;
};

/// The watermark's picture at the placement's size as 24-bit colour, with its mask as 8-bit grey
/// (255 opaque): the picture's own alpha when asked for, else opaque but where the picture as
/// loaded has the transparent colour; the mask is scaled with the picture. Fast scales a large
/// placement coarsely, as while a drag runs. The tool's layer and the page's render both make it.
bool PrepareWatermark(const WatermarkParams& params, SIZE size, bool fast, CDIBPtr& colour, CDIBPtr& mask);

class CWatermarkTool : public COverlayLayerTool {
public:
    CWatermarkTool() = default;
    ~CWatermarkTool() override;

    /// New settings from the page: the layer takes their rectangle and shows them.
    void SetParams(const WatermarkParams& params);
    const WatermarkParams* GetParams() const { return m_params.get(); }
    /// How often the picture was prepared (scaled and masked) for the layer.
    int GetPrepareCount() const { return m_prepares; }

protected:
    void RenderLayer(bool fromParams, bool fast, bool force) override;
    SIZE AdjustSize(SIZE proposed, SIZE old) override;

private:
    bool Prepare(bool fast, CDIBPtr& colour, CDIBPtr& mask) const;

    std::unique_ptr<WatermarkParams> m_params;
    WatermarkParams m_cache;
    bool m_cacheValid = false;
    int m_prepares = 0;
};

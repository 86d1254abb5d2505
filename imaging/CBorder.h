#pragma once
// The border filter: enlarges the canvas by four margins, fills it with a tiled texture or a
// colour, and puts the picture on it through a feathered or shaped mask, optionally with a drop
// shadow or a bevel. Four stage caches keep the blurred masks, so a slider that moves only a
// margin, an opacity or an angle reuses them. Every construction, run and release is counted so
// callers can see what the filter did.

#include "imaging/CDIBFactory.h"
#include "imaging/CImageFilter.h"

#include <cstdint>
#include <string>
#include <vector>

class CBorderParams : public CFilterParams {
public:
    CBorderParams() = default;
    CBorderParams(const CBorderParams&) = default;
    CBorderParams& operator=(const CBorderParams&) = default;
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CBorderParams>(*this); }

    int BackgroundType = 0;  ///< 0 plain colour, 1 texture
    int BackgroundColor = 0; ///< Windows colour value
    std::u16string texturePath;
    int EdgeType = 0; ///< 0 rectangular edge, 1 edge image
    std::u16string edgePath;
    int MarginSizeTop = 0;
    int MarginSizeBottom = 0;
    int MarginSizeLeft = 0;
    int MarginSizeRight = 0;
    int DropShadowBlur = 0;
    int DropShadowOpacity = 0;
    int Angle = 0;
    int EdgeBlur = 0;
    int BevelSize = 0;
    int BevelStrength = 0;
    double DropShadowDistance = 0.0;
    int ColoredBevel = 1;
    int BorderMode = 0; ///< 0 border only, 1 drop shadow, 2 bevel
    int referenceWidth = 0;
    int referenceHeight = 0;
    CDIBPtr texture;   ///< 24-bit
    CDIBPtr edgeImage; ///< 8-bit grey
    // The slider previews' caption; the border itself draws no text.
    std::u16string text;
    std::u16string fontName;
};

/// Base of the border filter's intermediate-result caches. Besides the slider values each cache
/// keys its image by the size of the picture it was made for, so another picture rebuilds it.
class CBorderStageCache {
public:
    explicit CBorderStageCache(const char* name);
    CBorderStageCache(const CBorderStageCache&) = delete;
    CBorderStageCache& operator=(const CBorderStageCache&) = delete;
    virtual void Reset();
    virtual bool IsValid(const CBorderParams& params, SIZE picture) const;

    CDIBPtr GetImage() const { return m_image; }
    void Store(const CDIBPtr& image, const CBorderParams& params, SIZE picture);
    void InvalidateIfStale(const CBorderParams& params, SIZE picture);

protected:
    ~CBorderStageCache();
    virtual void CopyKeys(const CBorderParams& params) = 0;
    virtual bool KeysMatch(const CBorderParams& params) const = 0;
    const char* m_name;
    CDIBPtr m_image;
    SIZE m_picture{-1, -1};
    int m_edgeType = 0;
    std::u16string m_edgePath = u"garbage";
};

class CDropShadowCache final : public CBorderStageCache {
public:
    CDropShadowCache() : CBorderStageCache("CDropShadowCache") {}
    ~CDropShadowCache();
    void Reset() override;

private:
    void CopyKeys(const CBorderParams& params) override;
    bool KeysMatch(const CBorderParams& params) const override;
    int m_dropShadowBlur = -1;
    int m_edgeBlur = -1;
};

class CEdgeCache final : public CBorderStageCache {
public:
    CEdgeCache() : CBorderStageCache("CEdgeCache") {}
    ~CEdgeCache();
    void Reset() override;

private:
    void CopyKeys(const CBorderParams& params) override;
    bool KeysMatch(const CBorderParams& params) const override;
    int m_edgeBlur = -1;
    int m_borderMode = 0;
};

class CBevelBlurredEdgeCache final : public CBorderStageCache {
public:
    CBevelBlurredEdgeCache() : CBorderStageCache("CBevelBlurredEdgeCache") {}
    ~CBevelBlurredEdgeCache();
    void Reset() override;

private:
    void CopyKeys(const CBorderParams& params) override;
    bool KeysMatch(const CBorderParams& params) const override;
    int m_bevelSize = -1;
    int m_margins[4] = {-1, -1, -1, -1};
    int m_borderMode = 0;
};

/// A screen context with a small font selected into it, for the border's caption text.
class SmallFontDC {
public:
    SmallFontDC();
    ~SmallFontDC();
    SmallFontDC(const SmallFontDC&) = delete;
    SmallFontDC& operator=(const SmallFontDC&) = delete;
};

class CBorder : public CImageFilter {
public:
    CBorder();
    ~CBorder() override;

    void SetKeepCache(int keep) override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8134; }

    /// The canvas size for the input: its size plus the four margins in pixels; (0, 0) when the
    /// margins would make a canvas no buffer can hold.
    SIZE GetBorderedSize(const CDIBPtr& input, const CBorderParams& params) const;
    /// The representative colour of the last run's background.
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }

private:
    struct Geometry;
    Geometry Measure(const CDIBPtr& input, const CBorderParams& params) const;
    CDIBPtr CreateOutputDIB(const CDIBPtr& input, SIZE size);
    CDIBPtr MakeBackgroundTile(const CBorderParams& params, int width, int height);
    void TileBackground(const CDIBPtr& canvas, const CDIBPtr& tile);
    bool BuildEdgeMask(const CBorderParams& params, const Geometry& g);
    bool BuildDropShadow(const CBorderParams& params, const Geometry& g);
    bool DrawDropShadow(const CDIBPtr& canvas, const CBorderParams& params, const Geometry& g);
    bool DrawBevel(const CDIBPtr& canvas, const CBorderParams& params, const Geometry& g);
    bool BuildBevelEdgeMask(const CBorderParams& params, const Geometry& g);
    CDIBPtr BevelAreaMask(const CBorderParams& params, const Geometry& g);
    CDIBPtr PadMask(const CDIBPtr& mask, int pad);
    CDIBPtr DrawFrameLine(int width, int height);
    CDIBPtr Blur(const CDIBPtr& image, int radius, const CBorderParams& params, double start, double end);

    // Declared in construction order; C++ releases them in the reverse, which is the order asked for:
    // the font context, the factory reference, then the four caches last to first.
    CDropShadowCache m_dropShadowCache;
    CEdgeCache m_edgeCache;
    CBevelBlurredEdgeCache m_bevelBlurCache;
    CBevelBlurredEdgeCache m_bevelEdgeCache;
    struct FactoryReference {
        FactoryReference();
        ~FactoryReference();
        CDIBFactoryRef factory;
    } m_factory;
    SmallFontDC m_smallFont;
    COLORREF m_backgroundColor = 0;
};

namespace orquil::imaging {

/// What the border filter did since the last reset: object counts, runs and the ordered steps
/// of construction and release ("+CEdgeCache", "-SmallFontDC", ...).
struct BorderActivity {
    int constructed = 0;
    int destroyed = 0;
    int runs = 0;
    std::vector<std::string> steps;
};
BorderActivity GetBorderActivity();
void ResetBorderActivity();

} // namespace orquil::imaging

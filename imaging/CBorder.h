#pragma once
// The border filter as the slider controls use it: its parameter block, its stage caches and the
// order in which it builds and releases them. Its drawing is a stand-in (a light and a dark edge
// of the bevel's width) until the effect filters bring the full border; every construction, run
// and release is counted so callers can see what the filter did.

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

    std::u16string text;
    std::u16string fontName;
    CDIBPtr frameImage;
    CDIBPtr textureImage;
    int coloredBevel = 1;
    // Left unset by the constructor in the original block; whoever fills it assigns each one.
    COLORREF backgroundColor = 0;
    int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    double angle = 0.0;
    double edgeBlur = 0.0;
    double dropShadowBlur = 0.0;
    double dropShadowOpacity = 0.0;
    double dropShadowDistance = 0.0;
    double bevelSize = 0.0;
    double bevelStrength = 0.0;
    int edgeType = 0;
    int backgroundType = 0;
    int borderMode = 0;
    SIZE imageSize{};
};

/// Base of the border filter's intermediate-result caches.
class CBorderStageCache {
public:
    explicit CBorderStageCache(const char* name);
    CBorderStageCache(const CBorderStageCache&) = delete;
    CBorderStageCache& operator=(const CBorderStageCache&) = delete;
    virtual void Reset() {}
    virtual bool Matches(const CBorderParams& params) const = 0;

protected:
    ~CBorderStageCache();
    const char* m_name;
    CDIBPtr m_image;
};

/// One body for the three derived caches: a key string and numbers matched against the block.
class CBorderKeyedCache : public CBorderStageCache {
public:
    explicit CBorderKeyedCache(const char* name);
    bool Matches(const CBorderParams& params) const override;

protected:
    ~CBorderKeyedCache();

private:
    std::u16string m_key;
    std::vector<double> m_keyNumbers;
};

class CDropShadowCache final : public CBorderKeyedCache {
public:
    CDropShadowCache() : CBorderKeyedCache("CDropShadowCache") {}
};
class CEdgeCache final : public CBorderKeyedCache {
public:
    CEdgeCache() : CBorderKeyedCache("CEdgeCache") {}
};
class CBevelBlurredEdgeCache final : public CBorderKeyedCache {
public:
    CBevelBlurredEdgeCache() : CBorderKeyedCache("CBevelBlurredEdgeCache") {}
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

    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8134; }

private:
    // Declared in construction order; C++ releases them in the reverse, which is the order asked for:
    // the font context, the factory reference, then the four caches last to first.
    CDropShadowCache m_dropShadowCache;
    CEdgeCache m_edgeCache;
    CBevelBlurredEdgeCache m_bevelCacheA;
    CBevelBlurredEdgeCache m_bevelCacheB;
    struct FactoryReference {
        FactoryReference();
        ~FactoryReference();
        CDIBFactoryRef factory;
    } m_factory;
    SmallFontDC m_smallFont;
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

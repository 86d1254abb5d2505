#pragma once
// Settings of the batch watermark: the overlay image (kept loaded, with its alpha channel), how
// its transparency is taken, and how it is blended and placed.

#include "batch/settings/ProfileReader.h"

#include "imaging/CDIBPtr.h"

class CBatchImageOverlayImage : public CBatchProOperation {
public:
    /// The path that stands for the built-in logo.
    static constexpr const char16_t* kBuiltInLogo = u"[Orquil]";
    /// Files past this many pixels are not loaded as watermarks.
    static constexpr int64_t kMaxPixels = int64_t{1} << 26;

    CBatchImageOverlayImage();
    ~CBatchImageOverlayImage() override;
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    /// Stores the path, drops the alpha image and loads the image the path names.
    void SetPath(const CString& path);
    /// Loads the built-in logo or the file; a file that does not decode leaves the images as they
    /// were (a debug line says why).
    void LoadOverlayImage();
    void SetImage(const CDIBPtr& image);
    void SetAlphaImage(const CDIBPtr& image);
    CDIBPtr GetImage() const { return m_image; }
    CDIBPtr GetAlphaImage() const { return m_alpha; }
    const CString& GetPath() const { return path; }

    int32_t ApplyAlphaChannel = 1;
    int32_t ApplyTransparency = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    int32_t MaintainAspectRatio = 0;

private:
    CDIBPtr m_image;
    CDIBPtr m_alpha;
    CString path = kBuiltInLogo;
};

class CBatchImageOverlayMisc : public CBatchProOperation {
public:
    enum Anchor : int32_t { CENTERED = 1, PIXELS_FROM_LEFT = 2, PIXELS_FROM_TOP = 6 };
    /// Blend modes are stored as their name's code minus this.
    static constexpr int32_t kBlendBase = 10;

    CBatchImageOverlayMisc();
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    int32_t VerticalValue = -1;
    int32_t VerticalOption = CENTERED;
    int32_t HorizontalValue = -1;
    int32_t HorizontalOption = CENTERED;
    int32_t BlendingMode = 0;
    int32_t Opacity = 100;
    int32_t Width = 0;
    int32_t Height = 0;
};

class CBatchImageOverlay : public CBatchProOperation {
public:
    enum Tab : int32_t { TAB_MISC = 1, TAB_IMAGE = 2 };

    CBatchImageOverlay();
    CString ToXml(int indent) const override;
    void SetDefaults() override;

    /// Set by SetDefaults, cleared by the constructor: the page resets its tabs when it is set.
    int32_t FirstUse = 0;
    int32_t Modified = 0;
    int32_t tab = TAB_IMAGE;
    CBatchImageOverlayMisc Misc;
    CBatchImageOverlayImage Image;
};

class BatchImageOverlayMiscImpl : public CBatchReader {
public:
    void Load(CBatchImageOverlayMisc* target, const ProfileNode* element);
};

class BatchImageOverlayImageImpl : public CBatchReader {
public:
    void Load(CBatchImageOverlayImage* target, const ProfileNode* element);
};

class BatchImageOverlayImpl : public CBatchReader {
public:
    void Load(CBatchImageOverlay* target, const ProfileNode* element);

private:
    BatchImageOverlayMiscImpl m_misc;
    BatchImageOverlayImageImpl m_image;
};

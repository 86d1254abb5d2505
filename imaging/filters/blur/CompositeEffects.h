#pragma once
// Effects that chain other filters and blends: crayon drawing (inverted Sobel edges), old photo (a
// sepia clouds-and-speckle texture under the picture) and glowing edges (a colour glow along the
// edges). Old photo and glowing edges keep their textures in the result caches only while the
// owner holds the keep-cache flag.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"

class CCrayonDrawingParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CCrayonDrawingParams>(*this); }
    template <class Self> static auto Members(Self&) { return std::tie(); }
};

class CCrayonDrawing : public CImageFilter {
public:
    CCrayonDrawing();
    ~CCrayonDrawing() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 3; }
    int GetNameResourceID() const override { return 8143; }
};

class COld : public CImageFilter {
public:
    COld();
    ~COld() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8180; }
};

class CGlowingEdges : public CImageFilter {
public:
    CGlowingEdges();
    ~CGlowingEdges() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 16; }
    int GetNameResourceID() const override { return 8176; }
    int GetStripOverlap(int, const CFilterParams&) const override { return 3; }
};

/// The old-photo routine over the filter's current input: 1 done, 0 refused, failed or cancelled.
int OldPhotoRows(COld& filter, const CDIBPtr& output, const CDIBPtr& source, const COldParams& params);

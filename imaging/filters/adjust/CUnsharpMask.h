#pragma once
// Unsharp mask: adds back the difference between a picture and its Gaussian blur, on the luminance
// of colour pictures, with a soft threshold and a fade-out for strong edges; optionally only where an
// edge mask finds detail, and inside the develop pipeline steered by the local adjustment brushes.
// Run it through CImageFilter::Apply with a CUnsharpMaskParams.

#include "imaging/CImageFilter.h"
#include "imaging/params/SharpenParams.h"

#include <cstdint>
#include <functional>
#include <vector>

class CDevelopParams;
struct AdjustmentLayers;

/// The local adjustment entries of one group: each entry's mask (8-bit, 0 .. 255) and its signed
/// sharpening value.
struct AdjustmentEntryList {
    std::vector<CDIBPtr> masks;
    std::vector<std::int32_t> values;
    int Count() const { return static_cast<int>(masks.size()); }
};

/// What the sharpening reads of develop settings beyond their adjustment groups. The develop code
/// installs its own; the defaults read the three detail groups and know no develop region.
struct UnsharpDevelopServices {
    /// Fills the list from group 1, 2 or 3; nothing when the group has no entries.
    std::function<void(int group, const CDevelopParams& settings, AdjustmentEntryList* list)> buildAdjustmentEntries;
    /// The size the brush masks share; false, with the size untouched, when there is none.
    std::function<bool(int kind, const CDevelopParams& settings, SIZE* size)> getBrushMaskSize;
    /// A crop rectangle of the full picture in the coordinates of the develop region.
    std::function<void(const RECT& crop, const RECT& region, RECT* out)> mapRectIntoRegion;
    /// The develop region rectangle of the settings (empty: the whole picture).
    std::function<RECT(const CDevelopParams& settings)> developRegion;
    /// Local adjustment group 1, 2 or 3 (the detail brushes, gradients and radial gradients).
    std::function<const AdjustmentLayers*(int group, const CDevelopParams& settings)> group;
};
/// The sharpened value of one sample u whose blur is b: up to Threshold levels the gain rises to
/// Amount / 100 (an Amount below 1 counts as 1), then fades back to none over a band that Detail
/// widens (wide: 16-bit samples).
int UnsharpSharpenValue(int u, int b, int amount, int threshold, int detail, bool wide);
/// Installs the services; members left empty take the defaults.
void SetUnsharpDevelopServices(UnsharpDevelopServices services);
UnsharpDevelopServices DefaultUnsharpDevelopServices();

class CUnsharpMask : public CImageFilter {
public:
    /// Accepts 8-bit grey, 16-bit grey, 24-bit and 64-bit input.
    CUnsharpMask();
    ~CUnsharpMask() override;

    /// The sharpened picture (or, with ShowMask, the edge-mask weights as a grey picture); null for
    /// another block or depth, a failed allocation, a failed or stopped edge mask, or a cancel. With
    /// the block's in-place flag and no edge mask the input itself is sharpened and returned.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 40; }
    /// Releases the component images, the edge mask and the blur cache.
    void FreeWorkImages();

private:
    struct Region;
    struct LocalAdjustments;

    bool PrepareWorkImages(const CDIBPtr& input, const CUnsharpMaskParams& params, CDIBPtr* blurred);
    bool SplitComponents(const CDIBPtr& input, const CUnsharpMaskParams& params);
    /// The 8-bit worker (8 and 24 bits) and the 16-bit worker (16 and 64 bits) in one.
    bool SharpenRows(const CDIBPtr& input, const CDIBPtr& blurred, CDIBPtr& output, const CUnsharpMaskParams& params,
                     const Region& region, const LocalAdjustments& local);
    bool SharpenDirect16(const CDIBPtr& input, CDIBPtr& output, const CUnsharpMaskParams& params);
    int BuildEdgeMask(const CDIBPtr& input, const CUnsharpMaskParams& params);
    int MaskedBlend(const CDIBPtr& input, CDIBPtr& output, const CDIBPtr& mask, const CUnsharpMaskParams& params);
    bool ApplyEdgeMask(const CDIBPtr& input, CDIBPtr& output, const CUnsharpMaskParams& params);
    int Report(const CUnsharpMaskParams& params, int row, int height, double from, double to) const;

    CDIBPtr m_luma, m_blueDifference, m_redDifference;
    // What the component images and the cached blur were made from: reused only for the same.
    SIZE m_workSize{-1, 0};
    int m_workFormat = -1;
    CDIBPtr m_edgeMask;
    SIZE m_cachedSourceSize{-1, 0};
    RECT m_cachedCropRect{0, 0, 0, 0};
    int m_cachedCropFlag = 0;
    double m_p0 = 0.0, m_p0Copy = 0.0, m_p1 = 0.0, m_p2 = 0.0, m_p3 = 0.0, m_p4 = 0.0, m_p5 = 1.0;
};

#pragma once
// The effects that draw a picture's edges: pencil, coloured edges, contours, topography and
// outline. Each runs whole on the calling thread over a 24-bit picture.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"

class CPencilParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CPencilParams>(*this); }
};

class CPencil : public CImageFilter {
public:
    CPencil();
    ~CPencil() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8182; }
};

class CColoredEdges : public CImageFilter {
public:
    CColoredEdges();
    ~CColoredEdges() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 15; }
    int GetStripOverlap(int, const CFilterParams&) const override { return 4; }
    int GetNameResourceID() const override { return 8140; }
};

class CContours : public CImageFilter {
public:
    CContours();
    ~CContours() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8174; }
};

class CTopography : public CImageFilter {
public:
    CTopography();
    ~CTopography() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 42; }
    int GetNameResourceID() const override { return 8171; }
};

class COutline : public CImageFilter {
public:
    COutline();
    ~COutline() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8181; }
};

// The workers: true done; false for a missing or non-24-bit buffer, a chained filter that fails or
// a cancel. Progress (user, row, height) after each row.
bool ColoredEdgesRows(CColoredEdges& effect, const CDIBPtr& output, const CDIBPtr& input,
                      const CColoredEdgesParams& params);
bool OutlineRows(COutline& effect, const CDIBPtr& output, const CDIBPtr& input, const COutlineParams& params);

/// Each effect with its block's defaults, through Apply.
CDIBPtr ApplyWithDefaults(CColoredEdges& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CContours& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CTopography& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(COutline& filter, CDIBPtr& output, const CDIBPtr& input);

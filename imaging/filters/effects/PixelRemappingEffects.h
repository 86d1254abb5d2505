#pragma once
// The effects that only move or brighten pixels: mirror, bathroom window, pixel explosion, sunspot
// and water. Each runs whole on the calling thread over a 24-bit picture.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"
#include "imaging/params/GeometryParams.h"

class CMirror : public CImageFilter {
public:
    CMirror();
    ~CMirror() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8178; }
};

class CBathroomWindow : public CImageFilter {
public:
    CBathroomWindow();
    ~CBathroomWindow() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8172; }
};

/// Reseeds the calling thread's classic generator at every run: a seed gives the same pixels.
class CPixelExplosion : public CImageFilter {
public:
    CPixelExplosion();
    ~CPixelExplosion() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8183; }
};

class CSunspot : public CImageFilter {
public:
    CSunspot();
    ~CSunspot() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8190; }
};

class CWater : public CImageFilter {
public:
    CWater();
    ~CWater() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8191; }
};

// The workers: true done; false for a missing or non-24-bit buffer or a cancel. Progress
// (user, row, height) after each row.
bool MirrorRows(CMirror& effect, const CDIBPtr& output, const CDIBPtr& input, const CMirrorParams& params);
bool BathroomWindowRows(CBathroomWindow& effect, const CDIBPtr& output, const CDIBPtr& input,
                        const CBathroomWindowParams& params);
bool PixelExplosionRows(CPixelExplosion& effect, const CDIBPtr& output, const CDIBPtr& input,
                        const CPixelExplosionParams& params);
bool SunspotRows(CSunspot& effect, const CDIBPtr& output, const CDIBPtr& input, const CSunspotParams& params);
bool WaterRows(CWater& effect, const CDIBPtr& output, const CDIBPtr& input, const CWaterParams& params);

/// Each effect with its block's defaults, through Apply.
CDIBPtr ApplyWithDefaults(CMirror& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CBathroomWindow& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CPixelExplosion& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CSunspot& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CWater& filter, CDIBPtr& output, const CDIBPtr& input);

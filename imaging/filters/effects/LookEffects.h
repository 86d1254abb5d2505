#pragma once
// Three looks built mostly from other filters: granite (an embossed clouds relief over a greyed
// picture), Orton (a large blur blended over the picture) and Lomo (per-channel contrast curves
// and a vignette).

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"
#include "imaging/params/EffectsParams.h"

#include <array>
#include <cstdint>
#include <memory>

class CGranite : public CImageFilter {
public:
    CGranite();
    ~CGranite() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8177; }
};

class COrton : public CImageFilter {
public:
    COrton();
    ~COrton() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8197; }
};

class CLomo : public CImageFilter {
public:
    using Table = std::array<std::int32_t, 256>;
    CLomo();
    ~CLomo() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8198; }
    /// Red and green get the S-curve of the amount, blue that of its negation.
    void SetChannelCurves(int amount);
    const Table& GetMaster() const { return *m_master; }
    const Table& GetRed() const { return *m_red; }
    const Table& GetGreen() const { return *m_green; }
    const Table& GetBlue() const { return *m_blue; }

private:
    std::unique_ptr<Table> m_master, m_red, m_green, m_blue;
};

bool GraniteRows(CGranite& effect, const CDIBPtr& output, const CDIBPtr& input, const CGraniteParams& params);

/// The tone adjustment the Orton look starts with: only the contrast is used here, blending each
/// level toward a sine S-curve by contrast x 2 percent. An adjusted copy of a 24-bit picture, or null.
CDIBPtr AdjustToneContrast(const CDIBPtr& source, int contrast);

CDIBPtr ApplyWithDefaults(COrton& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CLomo& filter, CDIBPtr& output, const CDIBPtr& input);

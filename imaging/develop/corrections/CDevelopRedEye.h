#pragma once
// Takes the red out of eyes placed by the user: inside each eye's circle, reddish saturated pixels
// lose saturation and the pupil darkens. Eye positions refer to the undeveloped picture and are
// carried through the develop geometry; without develop settings they are the picture's own.

#include "imaging/CImageFilter.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"
#include "imaging/params/DevelopFilterParams.h"

#include <memory>
#include <vector>

/// The develop processor's orientation of the picture: quarter turns in degrees and a mirror flag.
struct DevelopOrientation {
    int extraRotation = 0;
    int mirror = 0;
};

class CDevelopRedEye : public CImageFilter {
public:
    /// Accepts 64-bit and 24-bit input.
    CDevelopRedEye();
    ~CDevelopRedEye() override;

    /// Region: the part of the developed picture the input covers; output size 0, 0 takes the
    /// mapper's final size. Call before Apply.
    void SetUp(const RECT& region, SIZE sourceSize, SIZE outputSize, const DevelopOrientation* orientation,
               const CDevelopParams* settings);
    /// The corrected picture (the input itself in place); null when the counts of centres and sizes
    /// differ, the input does not match the region, an allocation fails or a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;

    int ProcessEyes(const CDIBPtr& input, const CDIBPtr& output);
    void PrepareTables();
    /// True when the point (developed-picture pixels, y from the top) lies in an eye.
    bool EyeWeights(int x, int y, double* removal, double* darkening) const;
    void FixPixel8(BYTE& red, BYTE& green, BYTE& blue, double darkening, double removal) const;
    void FixPixel16(WORD& red, WORD& green, WORD& blue, double darkening, double removal) const;
    const std::vector<RECT>& GetEyeRects() const { return m_eyes; }

private:
    const CDevelopParams* m_settings = nullptr;
    RECT m_region{0, 0, 0, 0};
    SIZE m_sourceSize{0, 0};
    SIZE m_outputSize{0, 0};
    std::unique_ptr<DevelopGeometryMapper> m_mapper;
    std::vector<RECT> m_eyes;
    std::vector<double> m_hueWeight, m_saturationWeight, m_lightnessWeight;
    int m_top = 255;
    int m_tableTop = 255;
    const DevelopOrientation* m_orientation = nullptr;
    const CRedEyeParams* m_params = nullptr;
    int m_settingsGiven = 0;
};

#pragma once
// The pixel work of the repair brush: COutsideIn fills a stroke's inside from its outside along
// rays, CExtractTexture turns a picture into a grey texture around mid-grey, and CRepair adds such
// a texture to a base picture. 24-bit and 64-bit pictures.

#include "imaging/CImageFilter.h"
#include "imaging/params/RepairParams.h"

#include <vector>

class CExtractTextureParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CExtractTextureParams>(*this); }
    int Level = 0; ///< the luminance that maps to mid-grey
};

class CRepairParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRepairParams>(*this); }
    int Flag = 1;
    CDIBPtr Texture;
    CDIBPtr Base;
};

class COutsideIn : public CImageFilter {
public:
    COutsideIn();
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

class CExtractTexture : public CImageFilter {
public:
    CExtractTexture();
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

class CRepair : public CImageFilter {
public:
    CRepair();
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

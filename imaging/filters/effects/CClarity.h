#pragma once
// Mid-tone local contrast: each channel is pushed away from a blurred copy of the picture, gently
// for small differences and fully for large ones, most near mid-grey. 8 and 16-bit channels, grey
// or colour, without conversion; the blur is kept while only the amount changes.

#include "imaging/CImageFilter.h"
#include "imaging/params/SharpenParams.h"

#include <vector>

class CClarity : public CImageFilter {
public:
    CClarity();
    ~CClarity() override;
    /// The result, or the input itself with inPlace; null when no output or blur can be had, or on a
    /// cancel (an in-place input is then partly changed).
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 48; }

private:
    friend bool ClarityPass(CClarity& filter, const CDIBPtr& output, const CDIBPtr& input,
                            const CClarityFilterParams& params, int bits);
    std::vector<double> m_weightTable;
    std::vector<double> m_sineTable;
    double m_progress[4] = {0.0, 0.0, 0.0, 1.0};
};

bool ClarityPass8(CClarity& filter, const CDIBPtr& output, const CDIBPtr& input, const CClarityFilterParams& params);
bool ClarityPass16(CClarity& filter, const CDIBPtr& output, const CDIBPtr& input, const CClarityFilterParams& params);

CDIBPtr ApplyWithDefaults(CClarity& filter, CDIBPtr& output, const CDIBPtr& input);

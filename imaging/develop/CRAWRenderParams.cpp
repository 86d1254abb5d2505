/*
 * Copies, compares and names a RAW render parameter block. Construction and assignment both end in
 * CopyFrom, which lists the fields by hand, so a new member is carried into a copy only once it is
 * added there.
 */
#include "imaging/develop/CRAWRenderParams.h"

#include <algorithm>

CRAWRenderParams::CRAWRenderParams()
{
    CameraProfile.SetCalibrationIlluminant1(dng_camera_profile::kStandardLightA);
    CameraProfile.SetCalibrationIlluminant2(dng_camera_profile::kD65);
}

CRAWRenderParams::CRAWRenderParams(const CRAWRenderParams& other)
{
    CopyFrom(other);
}

CRAWRenderParams& CRAWRenderParams::operator=(const CRAWRenderParams& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CRAWRenderParams::CopyFrom(const CRAWRenderParams& o)
{
    // Scalars, name and warp are assigned directly; the profile goes field by field, two matrices
    // and an illuminant of each kind.
    AuxValue = o.AuxValue;
    LegacyWhiteLevel = o.LegacyWhiteLevel;
    BaselineExposure = o.BaselineExposure;
    ProfileName = o.ProfileName;
    // Through the setters, so the copy computes its own fingerprint.
    CameraProfile.SetColorMatrix1(o.CameraProfile.ColorMatrix1());
    CameraProfile.SetColorMatrix2(o.CameraProfile.ColorMatrix2());
    CameraProfile.SetCalibrationIlluminant1(o.CameraProfile.CalibrationIlluminant1());
    CameraProfile.SetCalibrationIlluminant2(o.CameraProfile.CalibrationIlluminant2());
    CameraProfile.SetForwardMatrix1(o.CameraProfile.ForwardMatrix1());
    CameraProfile.SetForwardMatrix2(o.CameraProfile.ForwardMatrix2());
    LensWarp = o.LensWarp;
}

bool CRAWRenderParams::IsEqual(const CRAWRenderParams& o) const
{
    // LensWarp takes no part, so blocks that differ in the warp alone compare equal. The names are
    // compared up to their terminator.
    return CameraProfile.EqualData(o.CameraProfile) && AuxValue == o.AuxValue &&
           LegacyWhiteLevel == o.LegacyWhiteLevel && BaselineExposure == o.BaselineExposure &&
           std::u16string_view(ProfileName.data()) == std::u16string_view(o.ProfileName.data());
}

void CRAWRenderParams::SetProfileName(const char16_t* name)
{
    SetProfileName(name ? std::u16string_view(name) : std::u16string_view());
}

void CRAWRenderParams::SetProfileName(std::u16string_view name)
{
    // Clearing first supplies the terminator: a 300-character name keeps 260, and index 260 stays
    // zero.
    ProfileName.fill(u'\0');
    const std::size_t n = std::min(name.size(), kProfileNameUnits - 1);
    std::copy_n(name.begin(), n, ProfileName.begin());
}

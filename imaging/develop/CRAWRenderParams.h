#pragma once
// How a RAW file is to be rendered, as its decoder learned it: the camera's colour profile, the
// lens's rectilinear warp, the profile's baseline exposure, the legacy camera curve's white level
// and the name of the rendering's colour profile.

#include "platform/dng/dng_camera_profile.h"
#include "platform/dng/dng_matrix.h"

#include <array>
#include <cstdint>
#include <string>

class CRAWRenderParams {
public:
    /// Characters of the profile name buffer, the terminator included.
    static constexpr std::size_t kProfileNameUnits = 261;

    CRAWRenderParams();
    CRAWRenderParams(const CRAWRenderParams& other);
    CRAWRenderParams& operator=(const CRAWRenderParams& other);
    virtual ~CRAWRenderParams() = default;

    /// Same colour data, scalars and (case-sensitive) profile name.
    bool IsEqual(const CRAWRenderParams& other) const;
    bool operator==(const CRAWRenderParams& other) const { return IsEqual(other); }

    std::int32_t GetAuxValue() const { return AuxValue; }
    void SetAuxValue(std::int32_t value) { AuxValue = value; }
    std::int32_t GetLegacyWhiteLevel() const { return LegacyWhiteLevel; }
    void SetLegacyWhiteLevel(std::int32_t value) { LegacyWhiteLevel = value; }
    double GetBaselineExposure() const { return BaselineExposure; }
    void SetBaselineExposure(double value) { BaselineExposure = value; }

    /// Copies a zero-terminated name; a longer one is cut at 260 characters so the buffer stays
    /// terminated. A null name empties it.
    void SetProfileName(const char16_t* name);
    void SetProfileName(std::u16string_view name);
    /// The zero-terminated name buffer.
    const char16_t* GetProfileName() const { return ProfileName.data(); }

    dng_camera_profile CameraProfile;
    dng_warp_params_rectilinear LensWarp;

private:
    void CopyFrom(const CRAWRenderParams& other);

    std::int32_t AuxValue = 0;
    std::int32_t LegacyWhiteLevel = 0;
    double BaselineExposure = 0.0;
    std::array<char16_t, kProfileNameUnits> ProfileName{};
};

#pragma once
// The camera colour profile a RAW file carries: two colour matrices and two forward matrices,
// each under a calibration illuminant (EXIF light-source codes). Every setter drops the cached
// fingerprint, so a changed profile never passes for the one it was copied from.

#include "platform/dng/dng_matrix.h"

#include <cstdint>

class dng_camera_profile {
public:
    /// EXIF light-source codes of the usual calibration pair.
    static constexpr std::uint32_t kStandardLightA = 17;
    static constexpr std::uint32_t kD65 = 21;

    dng_camera_profile() = default;

    const dng_matrix& ColorMatrix1() const { return m_colorMatrix1; }
    const dng_matrix& ColorMatrix2() const { return m_colorMatrix2; }
    const dng_matrix& ForwardMatrix1() const { return m_forwardMatrix1; }
    const dng_matrix& ForwardMatrix2() const { return m_forwardMatrix2; }
    std::uint32_t CalibrationIlluminant1() const { return m_illuminant1; }
    std::uint32_t CalibrationIlluminant2() const { return m_illuminant2; }

    void SetColorMatrix1(const dng_matrix& m);
    void SetColorMatrix2(const dng_matrix& m);
    void SetForwardMatrix1(const dng_matrix& m);
    void SetForwardMatrix2(const dng_matrix& m);
    void SetCalibrationIlluminant1(std::uint32_t light);
    void SetCalibrationIlluminant2(std::uint32_t light);

    /// A digest of the colour data, computed on first use after a change; never 0.
    std::uint64_t Fingerprint() const;
    bool HasFingerprint() const { return m_fingerprint != 0; }

    /// Whether both profiles hold the same colour data (the fingerprint is not compared).
    bool EqualData(const dng_camera_profile& other) const;

private:
    void ClearFingerprint() { m_fingerprint = 0; }

    dng_matrix m_colorMatrix1;
    dng_matrix m_colorMatrix2;
    dng_matrix m_forwardMatrix1;
    dng_matrix m_forwardMatrix2;
    std::uint32_t m_illuminant1 = 0;
    std::uint32_t m_illuminant2 = 0;
    mutable std::uint64_t m_fingerprint = 0;
};

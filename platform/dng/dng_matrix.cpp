/*
 * Builds and compares small matrices, and tests and evaluates the lens warp polynomials. The
 * comparisons and identity tests look at the planes in use, with the count capped at the array
 * size. The two Evaluate methods pick their coefficients through PlaneInUse, so a plane number
 * past the end still gives a valid row.
 */
#include "platform/dng/dng_matrix.h"

#include <algorithm>

dng_matrix::dng_matrix(std::uint32_t rows, std::uint32_t cols)
{
    // A refused size leaves the members at their defaults: asking for 3 x 5 gives a 0 x 0 matrix.
    if (rows == 0 || cols == 0 || rows > kMaxSize || cols > kMaxSize)
        return;
    m_rows = rows;
    m_cols = cols;
}

bool dng_matrix::operator==(const dng_matrix& other) const
{
    if (m_rows != other.m_rows || m_cols != other.m_cols)
        return false;
    for (std::uint32_t r = 0; r < m_rows; ++r)
        for (std::uint32_t c = 0; c < m_cols; ++c)
            if (m_data[r][c] != other.m_data[r][c])
                return false;
    return true;
}

bool dng_warp_params_rectilinear::operator==(const dng_warp_params_rectilinear& other) const
{
    if (planes != other.planes || centerX != other.centerX || centerY != other.centerY)
        return false;
    const std::uint32_t used = std::min(planes, kMaxPlanes);
    for (std::uint32_t p = 0; p < used; ++p)
        if (radial[p] != other.radial[p] || tangential[p] != other.tangential[p])
            return false;
    return true;
}

bool dng_warp_params_rectilinear::IsNOP() const
{
    // The cap keeps the loop inside the arrays when planes is above 4; with planes at 0 nothing is
    // checked and the warp counts as the identity.
    const std::uint32_t used = std::min(planes, kMaxPlanes);
    for (std::uint32_t p = 0; p < used; ++p) {
        const auto& k = radial[p];
        if (k[0] != 1.0 || k[1] != 0.0 || k[2] != 0.0 || k[3] != 0.0 || tangential[p][0] != 0.0 ||
            tangential[p][1] != 0.0)
            return false;
    }
    return true;
}

namespace {

std::uint32_t PlaneInUse(std::uint32_t plane, std::uint32_t planes)
{
    // The lower bound of 1 keeps used - 1 from wrapping when planes is 0. With 3 planes, plane 5
    // becomes 2.
    const std::uint32_t used = std::clamp<std::uint32_t>(planes, 1, dng_warp_params_rectilinear::kMaxPlanes);
    return std::min(plane, used - 1);
}

} // namespace

bool dng_warp_params_rectilinear::IsRadNOPAll() const
{
    const std::uint32_t used = std::min(planes, kMaxPlanes);
    for (std::uint32_t p = 0; p < used; ++p) {
        const auto& k = radial[p];
        if (k[0] != 1.0 || k[1] != 0.0 || k[2] != 0.0 || k[3] != 0.0)
            return false;
    }
    return true;
}

bool dng_warp_params_rectilinear::IsTanNOPAll() const
{
    const std::uint32_t used = std::min(planes, kMaxPlanes);
    for (std::uint32_t p = 0; p < used; ++p)
        if (tangential[p][0] != 0.0 || tangential[p][1] != 0.0)
            return false;
    return true;
}

double dng_warp_params_rectilinear::EvaluateRatio(std::uint32_t plane, double r2) const
{
    const auto& k = radial[PlaneInUse(plane, planes)];
    // Horner's scheme in r2, so no root or power is needed: k = {1, 0.1, 0, 0} at r2 = 0.25 gives
    // 1.025.
    return k[0] + r2 * (k[1] + r2 * (k[2] + r2 * k[3]));
}

dng_point_real64 dng_warp_params_rectilinear::EvaluateTangential(std::uint32_t plane, double r2,
                                                                 const dng_point_real64& diff,
                                                                 const dng_point_real64& diff2) const
{
    const auto& k = tangential[PlaneInUse(plane, planes)];
    // With k = {0.01, 0}, both differences 0.5, both squares 0.25 and r2 = 0.5, cross is 0.5 and
    // the offset is h = 0.005, v = 0.01.
    const double cross = 2.0 * diff.h * diff.v;
    dng_point_real64 offset;
    offset.h = k[0] * cross + k[1] * (r2 + 2.0 * diff2.h);
    offset.v = k[1] * cross + k[0] * (r2 + 2.0 * diff2.v);
    return offset;
}

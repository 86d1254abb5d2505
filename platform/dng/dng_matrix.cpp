#include "platform/dng/dng_matrix.h"

#include <algorithm>

dng_matrix::dng_matrix(std::uint32_t rows, std::uint32_t cols)
{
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
    const std::uint32_t used = std::min(planes, kMaxPlanes);
    for (std::uint32_t p = 0; p < used; ++p) {
        const auto& k = radial[p];
        if (k[0] != 1.0 || k[1] != 0.0 || k[2] != 0.0 || k[3] != 0.0 || tangential[p][0] != 0.0 ||
            tangential[p][1] != 0.0)
            return false;
    }
    return true;
}

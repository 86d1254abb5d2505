#pragma once
// A small real matrix as the DNG colour and lens data carry them (at most 4 x 4), and the
// rectilinear warp parameters of a lens correction: plain values that copy and compare.

#include <array>
#include <cstdint>

class dng_matrix {
public:
    static constexpr std::uint32_t kMaxSize = 4;

    dng_matrix() = default;
    /// rows x cols zeros; sizes past kMaxSize (or a zero side) give the empty matrix.
    dng_matrix(std::uint32_t rows, std::uint32_t cols);

    std::uint32_t Rows() const { return m_rows; }
    std::uint32_t Cols() const { return m_cols; }
    bool IsEmpty() const { return m_rows == 0 || m_cols == 0; }
    /// The entry; row and column must lie inside the matrix.
    double& operator()(std::uint32_t row, std::uint32_t col) { return m_data[row][col]; }
    double operator()(std::uint32_t row, std::uint32_t col) const { return m_data[row][col]; }

    /// Same size and the same entries (entries outside the size are not compared).
    bool operator==(const dng_matrix& other) const;

private:
    std::uint32_t m_rows = 0;
    std::uint32_t m_cols = 0;
    std::array<std::array<double, kMaxSize>, kMaxSize> m_data{};
};

/// The rectilinear warp of up to four colour planes: radial kr0..kr3 and tangential kt0, kt1 per
/// plane, about an optical centre given as fractions of the image.
struct dng_warp_params_rectilinear {
    static constexpr std::uint32_t kMaxPlanes = 4;

    std::uint32_t planes = 1;
    std::array<std::array<double, 4>, kMaxPlanes> radial{{{1.0, 0.0, 0.0, 0.0},
                                                          {1.0, 0.0, 0.0, 0.0},
                                                          {1.0, 0.0, 0.0, 0.0},
                                                          {1.0, 0.0, 0.0, 0.0}}};
    std::array<std::array<double, 2>, kMaxPlanes> tangential{};
    double centerX = 0.5;
    double centerY = 0.5;

    /// Same plane count, centre and the coefficients of the planes in use.
    bool operator==(const dng_warp_params_rectilinear& other) const;
    /// Whether it changes the image at all (some coefficient off the identity).
    bool IsNOP() const;
};

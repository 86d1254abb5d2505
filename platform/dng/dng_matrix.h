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

/// A point of real coordinates, vertical first as the lens data give them.
struct dng_point_real64 {
    double v = 0.0;
    double h = 0.0;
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
    /// The same for every plane in use; IsNOPAll is IsNOP.
    bool IsNOPAll() const { return IsNOP(); }
    /// No plane in use has a radial term (kr0 = 1, kr1..kr3 = 0).
    bool IsRadNOPAll() const;
    /// No plane in use has a tangential term.
    bool IsTanNOPAll() const;
    /// The radial factor kr0 + kr1 r^2 + kr2 r^4 + kr3 r^6 of a plane at the squared radius; planes
    /// past the last in use answer as the last one.
    double EvaluateRatio(std::uint32_t plane, double r2) const;
    /// The tangential offset of a plane for the offset from the centre (diff) and its squares:
    /// h = 2 kt0 dh dv + kt1 (r^2 + 2 dh^2), v = 2 kt1 dh dv + kt0 (r^2 + 2 dv^2).
    dng_point_real64 EvaluateTangential(std::uint32_t plane, double r2, const dng_point_real64& diff,
                                        const dng_point_real64& diff2) const;
    /// The optical centre as (v, h) fractions of the image height and width.
    dng_point_real64 Center() const { return {centerY, centerX}; }
};

// The published RGB-to-XYZ matrices of the four spaces, adapted to D50 (Bradford) where the space's
// own white is another; their inverses are computed.

#include "imaging/develop/tune/DevelopColorSpaces.h"

#include <cmath>

namespace {

dng_matrix FromRows(const double (&v)[3][3])
{
    dng_matrix m(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = v[r][c];
    return m;
}

} // namespace

// The rows of each matrix add up to about 0.9642, 1 and 0.8252, the D50 white. RGB (1, 1, 1)
// therefore lands on the PCS white with Y 1 in all four spaces, and white stays white when two of
// them are chained. An enum value without its own case gets sRGB.
dng_matrix ColorSpaceToPCS(DevelopColorSpace space)
{
    static const double kSRGB[3][3] = {
        {0.4360747, 0.3850649, 0.1430804}, {0.2225045, 0.7168786, 0.0606169}, {0.0139322, 0.0971045, 0.7141733}};
    static const double kAdobe[3][3] = {
        {0.6097559, 0.2052401, 0.1492240}, {0.3111242, 0.6256560, 0.0632197}, {0.0194811, 0.0608902, 0.7448387}};
    static const double kColorMatch[3][3] = {
        {0.5093439, 0.3209071, 0.1339691}, {0.2748840, 0.6581315, 0.0669845}, {0.0242545, 0.1087821, 0.6921735}};
    static const double kProPhoto[3][3] = {
        {0.7976749, 0.1351917, 0.0313534}, {0.2880402, 0.7118741, 0.0000857}, {0.0000000, 0.0000000, 0.8252100}};
    switch (space) {
    case DevelopColorSpace::AdobeRGB: return FromRows(kAdobe);
    case DevelopColorSpace::ColorMatchRGB: return FromRows(kColorMatch);
    case DevelopColorSpace::ProPhotoRGB: return FromRows(kProPhoto);
    default: return FromRows(kSRGB);
    }
}

dng_matrix ColorSpaceFromPCS(DevelopColorSpace space)
{
    return Invert3x3(ColorSpaceToPCS(space));
}

// The right-hand matrix acts first on a column vector, so a conversion chain reads from right to
// left. An empty operand gives an empty result, which lets a failed inverse pass through a chain.
dng_matrix MatrixProduct(const dng_matrix& a, const dng_matrix& b)
{
    if (a.IsEmpty() || b.IsEmpty() || a.Cols() != b.Rows())
        return {};
    dng_matrix m(a.Rows(), b.Cols());
    for (std::uint32_t r = 0; r < a.Rows(); ++r)
        for (std::uint32_t c = 0; c < b.Cols(); ++c) {
            double sum = 0.0;
            for (std::uint32_t k = 0; k < a.Cols(); ++k)
                sum += a(r, k) * b(k, c);
            m(r, c) = sum;
        }
    return m;
}

dng_matrix Invert3x3(const dng_matrix& m)
{
    if (m.Rows() != 3 || m.Cols() != 3)
        return {};
    const double a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2), g = m(2, 0), h = m(2, 1),
                 i = m(2, 2);
    // The cofactors of the first row serve twice: they give the determinant and form the first
    // column of the inverse.
    const double A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    // The limit is absolute, not relative to the entries: 0.00001 times the identity has
    // determinant 1e-15 and counts as singular.
    if (std::fabs(det) < 1e-12)
        return {};
    dng_matrix r(3, 3);
    r(0, 0) = A / det;
    r(0, 1) = (c * h - b * i) / det;
    r(0, 2) = (b * f - c * e) / det;
    r(1, 0) = B / det;
    r(1, 1) = (a * i - c * g) / det;
    r(1, 2) = (c * d - a * f) / det;
    r(2, 0) = C / det;
    r(2, 1) = (b * g - a * h) / det;
    r(2, 2) = (a * e - b * d) / det;
    return r;
}

// A non-square size is allowed. In a 3 x 4 result the last column stays zero, so a fourth channel
// adds nothing.
dng_matrix IdentityMatrix(int rows, int cols)
{
    dng_matrix m(static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(cols));
    for (int k = 0; k < rows && k < cols; ++k)
        m(k, k) = 1.0;
    return m;
}

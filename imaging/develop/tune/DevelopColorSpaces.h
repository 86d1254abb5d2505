#pragma once
// The RGB spaces the develop pipeline works and writes in, by their matrices to and from the
// profile connection space (XYZ, D50), and the few matrix products the render tables need.

#include "platform/dng/dng_matrix.h"

enum class DevelopColorSpace { sRGB, AdobeRGB, ColorMatchRGB, ProPhotoRGB };

/// RGB to XYZ (D50) of the space.
dng_matrix ColorSpaceToPCS(DevelopColorSpace space);
/// XYZ (D50) to RGB of the space.
dng_matrix ColorSpaceFromPCS(DevelopColorSpace space);

/// a x b; the empty matrix when the sizes do not chain.
dng_matrix MatrixProduct(const dng_matrix& a, const dng_matrix& b);
/// The inverse of a 3 x 3 matrix; the empty matrix for a singular or other-sized one.
dng_matrix Invert3x3(const dng_matrix& m);
/// The rows x cols matrix with ones on its diagonal.
dng_matrix IdentityMatrix(int rows, int cols);

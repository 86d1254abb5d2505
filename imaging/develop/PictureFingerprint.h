#pragma once
// A 64-bit fingerprint of a picture's pixels, format and palette: what the develop processor keys
// its content-derived data on, so that a picture changed in place or another picture of the same
// size is told apart from the one the data was made from.

#include <cstdint>

class CDIB;

/// Equal pictures (size, bit count, palette and every pixel byte) give equal fingerprints; the
/// padding at the end of rows is not read. Rows are hashed in parallel.
std::uint64_t PictureFingerprint(const CDIB& picture);

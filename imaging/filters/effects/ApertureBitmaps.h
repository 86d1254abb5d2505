#pragma once
// The lens blur's aperture pictures: white-on-black bitmaps of the language bundle (ids 8207 to
// 8227), read into pixel buffers without any widget code.

#include "imaging/CDIBPtr.h"

/// The bitmap id of aperture shape 0..20 (0..8 the polygons of 3 to 11 sides, 9 the circle); 0
/// for any other index.
int ApertureBitmapId(int shape);
/// The bundle's bitmap as an 8-bit grey or 24-bit buffer; null when the bundle lacks it or the file
/// is not an uncompressed bottom-up or top-down BMP of those depths whose sizes fit its bytes.
CDIBPtr LoadApertureBitmap(int bitmapId);
/// A BMP file's bytes as a buffer, by the same rules.
CDIBPtr ReadApertureBitmap(const unsigned char* data, std::size_t size);

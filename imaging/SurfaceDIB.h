#pragma once
// Drawing surfaces that Qt paints into, handed on as pixel buffers.

#include "imaging/CDIBPtr.h"

class QImage;

/// The pixels of a top-down RGB888 surface as a bottom-up buffer: 24-bit, or 8-bit grey from its
/// red channel. Empty for a surface of another format, or when no buffer can be had.
CDIBPtr SurfaceToDIB(const QImage& surface, bool grey);

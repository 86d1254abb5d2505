#pragma once
// The pictures of the Manage window's main tool bar, drawn in the bar's own text colour so they
// follow the colour scheme.

#include "platform/base/WinTypes.h"

#include <QColor>
#include <QImage>

#include <span>

namespace orquil::browserframe {

/// A strip of 16 x 16 pictures, one per command in order; a command without a picture of its own
/// gets an empty square.
QImage MainToolBarPictureStrip(std::span<const UINT> commands, const QColor& colour);

} // namespace orquil::browserframe

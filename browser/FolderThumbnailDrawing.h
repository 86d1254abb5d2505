#pragma once
// A folder with a preview picture drawn as a paper folder: the back with a paper sheet and a
// tab badge before the picture, the translucent front flap with its strokes and shadow after it.
// The thumbnail painter draws the picture between the two.

#include "platform/base/WinTypes.h"

#include <QRgb>

class QPainter;

namespace orquil::folderpicture {

/// The tilt of the picture and the angle of the flap, in radians.
inline constexpr double kPictureTilt = 0.0872664611;
inline constexpr double kFlapAngle = 0.6981316889;

/// Each gradient runs from its first colour to its second.
struct FolderColours {
    QRgb backFrom, backTo;
    QRgb flapFrom, flapTo;
    QRgb strokeFrom, strokeTo;
    QRgb outline;
    QRgb backShadowFrom, backShadowTo;
    QRgb flapShadowFrom, flapShadowTo;
    QRgb paperFrom, paperTo;
    QRgb badgeFrom, badgeTo;
};

FolderColours FolderColoursOf(bool highlight);

/// The folder's rectangle in a cell, before it is moved by FolderOffset: a cell taller than
/// wide holds the folder turned across.
RECT FolderRect(const RECT& cell);
/// How far the folder rectangle moves (a share of its width).
POINT FolderOffset(const RECT& folder, const RECT& cell);

void DrawFolderBack(QPainter& painter, const RECT& cell, bool highlight);
void DrawFolderFront(QPainter& painter, const RECT& cell, bool highlight);

} // namespace orquil::folderpicture

#pragma once
// The wallpaper commands' entry: the wait cursor, a progress dialog and messages around the
// operation of imageio/Wallpaper.h, with the screen's size and depth.

#include "platform/base/WinTypes.h"

class QWidget;

/// 1 on success; a null image path restores the wallpaper set before the program's first change.
/// The third argument is not read.
int SetAsWallpaper(HINSTANCE resourceModule, QWidget* owner, void* unused, const char16_t* imagePath,
                   const char16_t* developSettings, int optionBits, double gamma, const RECT* cropRect);

#pragma once
// The small rules of the viewer's periphery commands, free of the frame so that they can be
// checked on given values: pixel classes, the maker's-editor test, the upright turn of an
// orientation and the camera white-balance classes.

#include "platform/base/WinTypes.h"

#include <functional>
#include <optional>
#include <string>

namespace orquil::viewer {

/// The pixel-format identifier of a depth: 48 or 64 -> 48; 24 or 32 -> 40; 16 -> 80 grey, else
/// 37; 15 -> 37; 1, 4, 8 -> bits + 64 grey, else bits + 128; anything else 0.
int ColorModeFromDepth(int bitsPerPixel, bool grey);

/// The colour-depth commands 2315-2323: the command's target format, 0 for another command.
int ColorDepthTarget(WORD command);
/// The feature a colour-depth command needs beside feature 15; 0 for none.
int ColorDepthExtraFeature(WORD command);
/// What "make grey" converts a mode to: 0 nothing (already grey), -1 desaturate in place, else
/// the target format.
int GreyTargetOf(int mode);

/// The turn that makes an orientation upright: nullopt for none, 0 for the orientation-aware
/// transform (which also undoes a mirror), else 90, 180 or 270 clockwise. Values outside 1-8 are
/// not orientations and never turn anything.
std::optional<int> UprightTurnFor(int orientation, bool decoderRotates, bool force);

/// A version code of major x 100 + minor x 10 + third number.
bool IsRecentMakerEditorCode(int versionCode);
/// The maker's-editor test over an editor's program path and its cached version code; the reader
/// answers a code or 0 when the file has none (it is asked only for the maker's old names) and a
/// code read is stored back in versionCode.
bool IsRecentMakerEditor(const std::u16string& programPath, int& versionCode,
                         const std::function<int(const std::u16string&)>& readVersion);

/// The white-balance class of a camera's text (1-24), 12 when nothing matches, 0 for no text.
/// loadString answers the bundle's string of an id (empty when absent).
int ClassifyWhiteBalanceText(const std::u16string& text, const std::function<std::u16string(UINT)>& loadString);

} // namespace orquil::viewer

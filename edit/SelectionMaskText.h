#pragma once
// A selection mask (8-bit, 0 or 255 a pixel) written as run-length text and read back. The text
// lives in recorded selection operations and in the viewer's undo entries, so its form is fixed:
// "Width=W,Height=H," then one "<length><value>," item per run of equal bytes over the whole
// buffer (bottom-up rows with their padding), the value "1" for selected and "0" for not.

#include "imaging/CDIBPtr.h"

#include <string>

/// Replaces the text and answers true; false, text unchanged, for an empty mask. Bytes of 128 or
/// more are written as selected, the rest as not selected, so every text reads back as written.
bool MaskToRleText(const CDIBPtr& mask, std::u16string& text);
/// A new mask from the text, bytes the runs miss left at 0; null for a header without a sane size
/// (0, negative, above the largest mask the program makes) or when no buffer can be had. Runs past
/// the end of the buffer are cut there.
CDIBPtr RleTextToMask(std::u16string_view text);

/// The largest side a mask read from text may have.
inline constexpr int kMaxRleMaskSide = 65535;
/// The largest pixel count a mask read from text may have (a 24-megapixel picture's four times).
inline constexpr long long kMaxRleMaskPixels = 100LL * 1000 * 1000;

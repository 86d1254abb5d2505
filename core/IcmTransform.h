#pragma once
// The system colour engine's transform calls, as the colour code makes them: a transform is
// built from a chain of opened profiles and then translates bitmaps whose layout is named at
// translation time. Little CMS does the work; middle profiles of a chain are passed through
// (device space out and back in), as the system engine does.

#include "core/ColorProfiles.h"
#include "platform/base/WinTypes.h"

using HTRANSFORM = void*;

/// Bitmap layouts. Byte order in memory is that of the Windows structures: RGBTRIPLE and
/// RGBQUAD hold blue, green, red (and a spare byte); BM_16b_RGB holds three 16-bit words in the
/// same blue-first order.
enum BMFORMAT : DWORD {
    BM_RGBTRIPLETS = 0x0002,
    BM_xRGBQUADS = 0x0008,
    BM_16b_RGB = 0x000A,
};

inline constexpr DWORD PROOF_MODE = 1;
inline constexpr DWORD NORMAL_MODE = 2;
inline constexpr DWORD BEST_MODE = 3;
inline constexpr DWORD INDEX_DONT_CARE = 0;

/// A transform through the profiles in order; `intents` holds one intent for the whole chain or
/// one per profile. Null (and ERROR_INVALID_PARAMETER) for fewer than two profiles, a null
/// profile or a bad intent count, null when the engine cannot link the chain. The profiles may
/// be closed afterwards.
HTRANSFORM CreateMultiProfileTransform(const HPROFILE* profiles, DWORD profileCount, const DWORD* intents,
                                       DWORD intentCount, DWORD mode, DWORD preferredEngine);
BOOL DeleteColorTransform(HTRANSFORM transform);

/// Translates height rows of width pixels. A stride of 0 means rows packed to 4 bytes. Source
/// and target must have the same layout (the only use); FALSE otherwise, or for a null
/// transform or buffer.
BOOL TranslateBitmapBits(HTRANSFORM transform, const void* source, BMFORMAT sourceFormat, DWORD width, DWORD height,
                         DWORD sourceStride, void* target, BMFORMAT targetFormat, DWORD targetStride);

#pragma once
// What the frame's timers and private messages compute without the frame: the exposure summary of
// the status bar and the test whether another program still writes a file.

#include "platform/base/WinTypes.h"

#include <functional>
#include <string>

namespace orquil::viewer {

/// Timers of the frame besides those of the slideshow, the cursor, the status texts and the
/// category accelerators: the decode boost, the end of a maximise, the navigator refresh.
inline constexpr DWORD kDecodeBoostTimer = 103;
inline constexpr DWORD kJustMaximizedTimer = 106;
inline constexpr DWORD kNavigatorRefreshTimer = 68547;
inline constexpr int kJustMaximizedMs = 300;
inline constexpr int kNavigatorRefreshMs = 100;
inline constexpr int kStatusTextsMs = 300;

/// The metadata fields the summary reads.
inline constexpr int kIsoField = 74;
inline constexpr int kIsoFallbackFields[] = {206, 245, 310, 333};
inline constexpr int kFocalLength35Field = 125;
inline constexpr int kFocalLengthField = 96;
inline constexpr int kFNumberField = 71;
inline constexpr int kExposureTimeField = 70;

/// "   ISO 200   50 mm   f/2.8   1/60 s": each item three spaces in, an empty one left out; an ISO
/// "Unknown" is skipped and one that names itself "ISO..." gets no second "ISO ".
std::u16string BuildExposureSummary(const std::function<std::u16string(int field)>& field);

/// True while some program holds the file open for writing (a camera or a copy still at work).
/// A file system that cannot tell counts as not held.
bool IsFileHeldByWriter(const std::u16string& path);

} // namespace orquil::viewer

#pragma once
// The file-size estimate of the crop and resize pages: the picture is written to a private
// temporary file in the page's format (JPEG when that fails), measured and the file removed on
// every path, success, failure or cancel alike.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orquil::geometry {

/// The JPEG format code: the letters "JPG", first letter in the lowest byte.
inline constexpr std::uint32_t kJpegFormatCode = 0x0047504A;

/// Writes the picture to the file in the format; false on failure or when the flag asks to stop.
using EstimateEncoder = std::function<bool(const CDIBPtr& image, std::uint32_t formatCode,
                                           const std::u16string& path, const std::atomic<int>* keepGoing)>;

/// Replaces the encoder (tests); an empty function restores the built-in one.
void SetEstimateEncoder(EstimateEncoder encoder);
/// Replaces how the temporary file is made (tests); it must create the file and give its path.
using TempFileMaker = std::function<bool(std::u16string& path)>;
void SetEstimateTempFileMaker(TempFileMaker maker);

/// The size in bytes of the picture written in the format, or JPEG when that fails; none when both
/// fail or the flag turned 0. The temporary file is gone when this returns.
std::optional<std::uint64_t> EstimateFileSize(const CDIBPtr& image, std::uint32_t formatCode,
                                              const std::atomic<int>* keepGoing = nullptr);

/// The size of the picture resampled to the size with the kernel method and written as above
/// (the same bytes as EstimateFileSize of the resampled picture). Where Qt's JPEG writer writes
/// it, its rows are encoded while the later rows are still being resampled.
std::optional<std::uint64_t> EstimateResizedFileSize(const CDIBPtr& image, SIZE size, int filterId,
                                                     std::uint32_t formatCode,
                                                     const std::atomic<int>* keepGoing = nullptr,
                                                     ImagingProgress progress = nullptr, void* progressUser = nullptr);

/// The localised short size text ("1.2 MB").
std::u16string FormatEstimate(std::uint64_t bytes);

} // namespace orquil::geometry

#pragma once
// The turns of a JPEG file: where the picture's blocks allow, the compressed blocks are rearranged,
// never decoded to pixels and encoded again, so nothing of the picture's quality is lost.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace orquil::qxm {

/// The transform codes of the plug-in export: 0 none, 1 mirror, 2 flip, 3 transpose, 4 transverse,
/// 5 a quarter turn clockwise, 6 a half turn, 7 three quarters.
inline constexpr std::int32_t kJpegTransformLast = 7;

/// The picture transformed into out, all markers copied. When the picture's size leaves edge
/// blocks that could not be moved whole, the picture is decoded, transformed and encoded again at
/// the file's quality, with its metadata segments kept, so that no edge is cut. Fails
/// (kCodecCorrupt) on damaged or cut data: a turn with unturned or grey blocks is never written.
std::int32_t TransformJpeg(std::span<const std::uint8_t> jpeg, std::int32_t code, std::vector<std::uint8_t>& out);

/// The file at source transformed into a complete JPEG file at destination; a failure leaves the
/// destination as it was. A new destination is written directly and not synced (its caller moves
/// it into place and makes it durable); an existing one is replaced through a temporary file beside it.
std::int32_t TransformJpegFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                               std::int32_t code);

} // namespace orquil::qxm

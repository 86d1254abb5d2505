#pragma once
// Thumbnails as the catalogue stores them: byte blobs of a packed bitmap (format 0), PNG (-1) or
// JPEG (any other value, the quality), and the fit of a stored thumbnail into a display box.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kThumbnailBlobPackedDib = 0;
inline constexpr int kThumbnailBlobPng = -1;

/// The pixel buffer of a blob of the given format; false for an empty blob, one shorter than its
/// contents say, or one the format's decoder does not take.
bool DecodeThumbnailBlob(const std::uint8_t* bytes, std::size_t length, CDIBPtr& out, int format);
/// The blob of a pixel buffer in the given format; false for a null buffer or a failed encode.
bool EncodeThumbnailBlob(const CDIBPtr& dib, std::vector<std::uint8_t>& out, int format);

/// The size a thumbnail of width x height takes in the box: unchanged when it fits at a scale
/// above 1, else scaled by the smaller of the two ratios (rounded, each side at least 1).
SIZE ThumbnailSizeInBox(int width, int height, int boxWidth, int boxHeight);
/// The thumbnail fitted into the box (the same buffer when it needs no scaling); null when the
/// thumbnail is null or cannot be scaled.
CDIBPtr FitThumbnailInBox(const CDIBPtr& thumbnail, int boxWidth, int boxHeight);

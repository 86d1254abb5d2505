#pragma once
// Turning an image file on disk and writing it back in its own format. A JPEG turned by a quarter,
// half or three-quarter turn is rearranged losslessly by an encoder plug-in's JPEGTransW (or
// JPEGTrans); every other file has each page decoded, turned and encoded again. Either way the new
// file is made beside the original, with the original's extension, and takes its place by one
// rename, keeping the original's permission bits and creation time: a failure at any step leaves
// the original as it was.

#include "imageio/AutoExposeImageFile.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include <cstdint>
#include <string>

class COriginalsController;

/// How the file was turned.
enum class RotateRoad { None, Lossless, Decoded };

/// What the rotation changed, so that the caller can bring its own record of the file up to date.
struct RotateImageFileResult {
    bool done = false;
    RotateRoad road = RotateRoad::None;
    /// Orientation written as 1 (the file had the tag).
    bool orientationReset = false;
    /// The turned size, when the file's pixel dimension tags were rewritten with it.
    bool dimensionsWritten = false;
    int width = 0;
    int height = 0;
    /// The Software, DateTime and SubSecTime texts written after a lossless turn (empty otherwise).
    std::u16string software;
    std::u16string dateTime;
    std::u16string subSecTime;
};

struct RotateImageFileOptions {
    PlugInProgressCallback progress = nullptr;
    void* progressContext = nullptr;
    /// Given the original before it is replaced; null keeps none.
    COriginalsController* originals = nullptr;
    /// The rename that puts the new file in place (for tests; null uses ::rename).
    int (*rename)(const char*, const char*) = nullptr;
    /// The pages a decoded file turns and whether it keeps its metadata. A losslessly turned JPEG
    /// keeps its markers (the transform copies them); without keepMetadata it gets only its
    /// orientation reset, so no stale turn shows it wrongly.
    PageTurnChoice pages;
};

/// The JPEGTransW code of a clockwise turn: 5, 6 or 7; 0 for a whole turn; -1 when the angle is no
/// multiple of 90.
std::int32_t LosslessTransformCode(std::uint32_t angle);

/// Turns the file clockwise by the angle (degrees). An angle that is not a multiple of 90 fails:
/// free turns are not available.
RotateImageFileResult RotateImageFileInPlace(const std::u16string& path, std::uint32_t angle,
                                             const RotateImageFileOptions& options = {});

/// The transform code that turns a picture of the EXIF orientation (1 to 8) upright, mirrored ones
/// flipped back too; -1 for any other value.
std::int32_t UprightTransformCode(int orientation);

/// Turns a JPEG upright by its orientation through the lossless transform only (orientation 1
/// written); anything that is not a JPEG, or a JPEG without a perfect transform, fails untouched.
RotateImageFileResult TurnJpegUprightInPlace(const std::u16string& path, int orientation,
                                             const RotateImageFileOptions& options = {});

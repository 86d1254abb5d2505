#pragma once
// Auto exposure and quarter turns of an image file in place: every page decoded, changed and
// written again through the file's own encoder into a new file beside it, which then takes the
// original's name.

#include <string>

/// Which pages a turn changes and what it carries over: with allPages off only the first page is
/// turned (the others are written as decoded), with keepMetadata off the pages are written without
/// their metadata.
struct PageTurnChoice {
    bool allPages = true;
    bool keepMetadata = true;
};

/// Puts the finished new file in the original's place by one rename (never deleting the original
/// first) with the original's permission bits, so a read-only file stays read-only. On failure the
/// new file is removed and the original left as it was. rename is for tests; null uses ::rename.
bool ReplaceOriginalWithNewFile(const std::u16string& originalPath, const std::u16string& newPath,
                                int (*rename)(const char*, const char*) = nullptr);

/// Corrects every page of the file. resetOrientation writes an EXIF orientation of 1 (the decoder
/// turned the pixels upright), as does a page decoded by the RAW plug-in. True when the corrected
/// file stands under the original's name; on any failure the original is untouched.
bool AutoExposeImageFile(const std::u16string& path, bool resetOrientation,
                         int (*rename)(const char*, const char*) = nullptr);

/// Turns every page by a multiple of 90 degrees (clockwise). A JPEG is refused (false, the file as
/// it was): it is turned only by the lossless transform, never by decoding and encoding again.
bool TransformImageFile(const std::u16string& path, int angle, int (*rename)(const char*, const char*) = nullptr);

/// Turns every page upright by its EXIF orientation (1 to 8; the mirrored ones are flipped too)
/// unless the decoder has done so already, and writes orientation 1. A JPEG is refused as above.
bool TransformImageFileUpright(const std::u16string& path, int orientation,
                               int (*rename)(const char*, const char*) = nullptr, const PageTurnChoice& choice = {});

/// Turns and mirrors every page as the EXIF orientation (1 to 8) is put upright, decoding and
/// encoding again whatever the format, a JPEG too, and writes orientation 1 where the file has
/// one. With storedOrientation the orientation is the file's own, so pages the decoder already
/// shows upright are left as they are; otherwise the transform goes on the pixels as decoded.
bool ReencodeImageFileTransformed(const std::u16string& path, int orientation, bool storedOrientation,
                                  int (*rename)(const char*, const char*) = nullptr,
                                  const PageTurnChoice& choice = {});

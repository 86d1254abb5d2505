#pragma once
// The one naming rule of XMP sidecar files, used by every layer that reads, writes, moves or
// deletes them: a RAW file keeps its sidecar under its base name (IMG_1.CR2 -> IMG_1.xmp), every
// other file under its full name (photo.jpg -> photo.jpg.xmp), so that a RAW file and a JPEG of
// the same base name never share one sidecar.

#include <string>
#include <string_view>

/// The sidecar path of a file: the extension of the last component replaced by ".xmp" for a RAW
/// file (".xmp" appended when it has none), ".xmp" appended otherwise. Empty for an empty path.
std::u16string GetSidecarPath(std::u16string_view path, bool isRawFile);

/// The spoken annotation beside an image: the extension of the last component replaced by
/// ".wav", ".wav" appended when it has none (a leading dot starts no extension).
std::u16string GetAudioSidecarPath(std::u16string_view imagePath);

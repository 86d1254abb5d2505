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

/// Finds the spoken annotation named by GetAudioSidecarPath in any letter case: the exact name
/// first, else the folder's entry whose name matches it without case (path then names it). The
/// folder's annotation names are read once and kept while the folder stays unchanged, not read
/// again for every picture of a large folder.
bool FindAudioSidecar(std::u16string& path);

#pragma once
// Which metadata kinds the encoder of a file's format can carry, and which of them it stores in
// the format's own structures. Answered by the encoder found for the file's extension; a TIFF
// file that the CR2 decoder opens is asked about as a CR2 file. Nothing is cached.

#include "platform/base/WinTypes.h"

#include <cstdint>

class IE_PlugIn;
struct stat;

/// 1 when the question could be put to an encoder (flags then hold 1 or 0 per kind), else 0.
/// With writable, a supported kind also needs the file to open for writing.
int QueryEncoderMetadataSupport(const char16_t* path, const GUID* kinds, int count, std::int32_t* flags, bool native,
                                bool writable, std::int32_t* rawWriter);
/// The EXIF, IPTC and XMP packet kinds; the flags start at 0.
int QueryMetadataKindsSupport(const char16_t* path, bool native, std::int32_t* exif, std::int32_t* iptc,
                              std::int32_t* xmp, std::int32_t* rawWriter, bool writable);
/// True when the file's encoder stores neither EXIF nor IPTC natively, or none could be asked.
bool IsMetadataUnsupportedNatively(const char16_t* path, std::int32_t* rawWriter);
bool EncoderSupportsMetadataKind(IE_PlugIn* encoder, std::uint32_t formatId, const GUID& kind);
/// The existing file opens for writing and no other open holds a lock on it (which counts as a
/// sharing violation); after a violation it is tried again 100 ms later, attempts times in all.
bool CanOpenFileForWriting(const char16_t* path, int attempts);
/// The same, and the trial's descriptor kept for the caller to read the file through: open for
/// reading and writing, or -1 when the file opens for writing alone. The caller closes it. With
/// `status`, the file's status read through the kept descriptor (left alone when none is kept).
/// Without `followLinks`, a name that is a symbolic link is refused (ELOOP) rather than opened.
bool CanOpenFileForWriting(const char16_t* path, int attempts, int& kept, struct stat* status = nullptr,
                           bool followLinks = true);
/// The encoder of the file's extension (for a TIFF file that the CR2 decoder opens, the CR2
/// encoder) and the format id of its entry; null when there is none.
IE_PlugIn* FindEncoderForFile(const char16_t* path, std::uint32_t* formatId);
/// Replaces the encoder of a TIFF file that the CR2 decoder opens with the CR2 encoder.
void ResolveTiffEncoder(const char16_t* path, int& formatIndex, IE_PlugIn*& encoder);

#pragma once
// Pieces every image plug-in's entry points share: packed DIBs built straight in global memory
// blocks, the bytes of an opened source, wide paths, and kind lists for the host.

#include "qxm/ImageKit/DibBuffer.h"
#include "qxm/ImageKit/ImageCodec.h"
#include "platform/qxm/EntryGuard.h"
#include "platform/qxm/GlobalMemory.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace orquil::qxm {

/// Blocks the host can take over (GlobalAlloc); the DIB's handle is the HGLOBAL.
const DibAllocator& GlobalDibAllocator();
/// Gives the host the block of a DIB built with GlobalDibAllocator.
HGLOBAL DetachGlobalDib(DibBuffer& dib);

/// A UTF-16 text (zero-terminated) as a file system path; empty for null.
std::filesystem::path PathFromWide(const char16_t* text);
/// The path as the host's UTF-16: a byte that is not UTF-8 becomes U+DC00 plus the byte, so
/// PathFromWide gives the same path back.
std::u16string WideFromPath(const std::filesystem::path& path);

/// The bytes of an image source: the host's own bytes, or the named file, read when it is small
/// and mapped when it is large.
class SourceBytes {
public:
    ~SourceBytes();
    /// 0, or a codec result when the record names nothing readable.
    std::int32_t Open(const ImageOpenRecord& record);
    /// The file of a descriptor the caller keeps (and closes): read by position, its offset untouched.
    std::int32_t OpenDescriptor(int fd);
    /// The same for a regular file whose size the caller already read through the descriptor:
    /// no status is taken again, and FileStatus() stays null.
    std::int32_t OpenDescriptor(int fd, std::int64_t knownSize);
    std::span<const std::uint8_t> Bytes() const { return m_bytes; }
    /// The status of the file, taken when it was opened; null for the host's own bytes.
    const struct stat* FileStatus() const { return m_fromFile ? &m_status : nullptr; }

    /// Files up to this size are read instead of mapped.
    static constexpr std::size_t kReadLimit = 4u << 20;

private:
    std::int32_t ReadFrom(int fd);
    std::int32_t ReadBytes(int fd, std::size_t size, bool mayHaveGrown);

    std::span<const std::uint8_t> m_bytes;
    std::unique_ptr<std::uint8_t[]> m_copy;
    bool m_fromFile = false;
    void* m_mapping = nullptr;
    std::size_t m_mappedSize = 0;
    struct stat m_status {};
};

/// A global block holding the GUIDs (null for none).
HGLOBAL GlobalKindList(const std::vector<GUID>& kinds);

/// An entry point's body with exceptions turned into codec results.
template <class Body> std::int32_t Guarded(Body&& body)
{
    return GuardedEntry(kCodecNoMemory, kCodecFailed, [&] { return static_cast<std::int32_t>(body()); });
}

/// The GetError entries: the code's text cut to the buffer; kCodecFailed for a code without one.
std::int32_t CopyCodecErrorText(std::uint32_t code, char* buffer, std::uint32_t size);
/// The GetColorProfile entries: the first page's embedded colour profile written to the file
/// (replaced safely); kCodecFailed when the picture carries none.
std::int32_t WriteEmbeddedColorProfile(ImageDecoder& decoder, const char16_t* fileName);
/// The GetSupportedMetadata entries: the kinds through the out arguments.
std::int32_t AnswerKinds(std::span<const GUID> kinds, std::int32_t* count, const GUID** out);

} // namespace orquil::qxm

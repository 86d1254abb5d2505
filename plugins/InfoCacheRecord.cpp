/*
 * Writes and reads length-prefixed chunks; reading works on a copy of the reader, so a failed read
 * leaves the caller's position unchanged.
 */
#include "plugins/InfoCacheRecord.h"

#include "core/ByteReaderWriter.h"

#include <algorithm>
#include <cstring>

bool AppendChunk(CByteWriter& writer, const void* bytes, std::size_t length)
{
    if (length > 0xFFFF)
        return false;
    const std::uint16_t prefix = static_cast<std::uint16_t>(length);
    // An empty chunk is just its prefix, and bytes is then not touched.
    return writer.WriteValue(prefix) && (length == 0 || writer.Write(bytes, static_cast<std::uint32_t>(length)));
}

bool ReadChunk(CByteReader& reader, void* target, std::size_t targetSize)
{
    std::memset(target, 0, targetSize);
    std::uint16_t length = 0;
    if (reader.GetRemaining() < 2 + 0u)
        return false;
    CByteReader probe = reader;
    if (!probe.ReadValue(length) || probe.GetRemaining() < length)
        return false;
    // With a length of 20 and a target of 18, 18 bytes are copied and 2 skipped; a shorter chunk
    // leaves the target's tail zero.
    const std::size_t copied = std::min<std::size_t>(length, targetSize);
    if (!probe.Read(target, static_cast<std::uint32_t>(copied)) ||
        !probe.Skip(static_cast<std::uint32_t>(length - copied)))
        return false;
    reader = probe;
    return true;
}

int PeekChunkLength(const CByteReader& reader)
{
    CByteReader probe = reader;
    std::uint16_t length = 0;
    if (!probe.ReadValue(length))
        return -1;
    return length;
}

void ClearCacheHead(InfoCacheHead& head)
{
    // Clears the padding along with the fields.
    std::memset(&head, 0, sizeof head);
}

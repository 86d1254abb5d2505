#pragma once
// Framing of the plug-in information cache record: a sequence of chunks, each a 16-bit
// little-endian length L followed by L bytes. The first chunk is the head below.

#include "platform/base/WinTypes.h"

#include <cstdint>

class CByteReader;
class CByteWriter;

struct InfoCacheHead {
    std::uint16_t priority;
    std::uint16_t state;
    std::uint32_t fileSize;
    std::uint32_t fileTime[2]; // FILETIME, low then high
    std::uint16_t version;
};
static_assert(sizeof(InfoCacheHead) == 20); // 18 bytes are stored; the rest is padding
inline constexpr std::uint16_t kInfoCacheHeadSize = 18;

/// Writes the 16-bit length and the bytes; false when length does not fit 16 bits.
bool AppendChunk(CByteWriter& writer, const void* bytes, std::size_t length);
/// Reads a length and copies the smaller of it and targetSize into target (zeroed first), then
/// steps over the whole chunk. False when the length or the body is not all there.
bool ReadChunk(CByteReader& reader, void* target, std::size_t targetSize);
/// The next chunk's length without consuming it; -1 when fewer than 2 bytes remain.
int PeekChunkLength(const CByteReader& reader);
void ClearCacheHead(InfoCacheHead& head);

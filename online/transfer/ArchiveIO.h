#pragma once
// The little-endian archive form the transfer queue files use: 32-bit integers and strings with a
// length prefix (the Unicode form: 0xFF, 0xFFFE, the length in UTF-16 units, the units). The reader
// also takes the 8-bit form. Reads past the end fail the reader for good.

#include "platform/base/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ArchiveWriter {
public:
    void WriteInt32(std::int32_t value);
    void WriteBytes(const void* data, std::size_t size);
    void WriteString(const CString& text);
    const std::string& Bytes() const { return m_bytes; }

private:
    void WriteU8(std::uint8_t value) { m_bytes.push_back(static_cast<char>(value)); }
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    std::string m_bytes;
};

class ArchiveReader {
public:
    ArchiveReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool ReadInt32(std::int32_t& out);
    /// At most maxLength units; a longer length fails the reader.
    bool ReadString(CString& out, std::uint64_t maxLength = 1u << 20);
    bool ReadBytes(std::vector<std::uint8_t>& out, std::size_t count);
    bool Failed() const { return m_failed; }
    std::size_t Remaining() const { return m_size - m_pos; }

private:
    bool Take(void* out, std::size_t count);
    bool ReadU8(std::uint8_t& out) { return Take(&out, 1); }
    bool ReadU16(std::uint16_t& out);
    bool ReadU32(std::uint32_t& out);
    bool ReadU64(std::uint64_t& out);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

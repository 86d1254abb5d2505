#pragma once
// The MD5 message digest of RFC 1321 as 32 lower-case hexadecimal digits.

#include "platform/base/CString.h"

#include <cstdint>

class CBatchMD5 {
public:
    CBatchMD5();
    virtual ~CBatchMD5() = default;

    void Update(const unsigned char* data, unsigned int length);
    /// Pads, appends the length and writes the digest; the object is spent afterwards.
    void Final(CString& text);

private:
    void Transform(const unsigned char block[64]);

    unsigned char m_buffer[64];
    std::uint32_t m_bits[2];
    std::uint32_t m_state[4];
};

CString MD5Text(const void* data, unsigned int length);

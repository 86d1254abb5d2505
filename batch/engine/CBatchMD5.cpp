/*
 * Computes an MD5 digest and gives it as 32 lowercase hex digits. Update collects bytes in a
 * 64-byte buffer and hands full blocks to Transform, which mixes them into the four state words;
 * Final pads the message, adds its bit length and prints the state. Final does not restore the
 * start state, so an object serves one message, and MD5Text makes a new one for each call.
 */
#include "batch/engine/CBatchMD5.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// floor(abs(sin(i + 1)) * 2^32), the table of RFC 1321.
constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// count must be 1 to 31, since a shift by 32 is undefined; kShifts holds 4 to 23.
constexpr std::uint32_t RotateLeft(std::uint32_t value, std::uint32_t count)
{
    return (value << count) | (value >> (32 - count));
}

} // namespace

CBatchMD5::CBatchMD5() : m_buffer{}, m_bits{0, 0}, m_state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

namespace {

/// One of the 64 steps, with its round function, message word and shift fixed at compile time so
/// the whole block unrolls into straight-line code.
template <int I>
inline void Step(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const std::uint32_t* x)
{
    // b is the word the step before has just made: everything that does not need it is summed
    // first, so that each step waits on as few operations as it can.
    constexpr int g = I < 16 ? I : I < 32 ? (5 * I + 1) % 16 : I < 48 ? (3 * I + 5) % 16 : (7 * I) % 16;
    // g takes the sixteen words in a different order in each round: steps 16, 17 and 18 read words
    // 1, 6 and 11. The sums wrap at 32 bits, as MD5 requires.
    std::uint32_t sum = a + kSines[I] + x[g];
    if constexpr (I < 16) {
        // Picks the bit of c where b is 1 and of d where b is 0, the same as (b & c) | (~b & d),
        // but c ^ d can be ready before b is.
        sum += d ^ (b & (c ^ d));
    } else if constexpr (I < 32) {
        // (b & d) | (c & ~d): the two parts share no bit, so they may be added one by one.
        sum += c & ~d;
        sum += b & d;
    } else if constexpr (I < 48) {
        sum += b ^ (c ^ d);
    } else {
        sum += c ^ (b | ~d);
    }
    a = b + RotateLeft(sum, kShifts[I]);
}

/// Steps I to I + 3: the four words take the new value in turn.
template <int I>
inline void FourSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const std::uint32_t* x)
{
    // The arguments turn by one place instead of the values being moved, so after four steps each
    // word has been renewed once and a is first in line again.
    Step<I>(a, b, c, d, x);
    Step<I + 1>(d, a, b, c, x);
    Step<I + 2>(c, d, a, b, x);
    Step<I + 3>(b, c, d, a, x);
}

// The comma fold runs from left to right, which the steps need because each uses the result of the
// one before. Quad 4 starts at step 16.
template <int... Quads>
inline void AllSteps(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d, const std::uint32_t* x,
                     std::integer_sequence<int, Quads...>)
{
    (FourSteps<Quads * 4>(a, b, c, d, x), ...);
}

} // namespace

void CBatchMD5::Transform(const unsigned char block[64])
{
    std::uint32_t x[16];
    // Words are read low byte first whatever the machine's byte order: bytes 01 02 03 04 give
    // 0x04030201.
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<std::uint32_t>(block[4 * i]) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(block[4 * i + 2]) << 16) | (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    AllSteps(a, b, c, d, x, std::make_integer_sequence<int, 16>{});
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CBatchMD5::Update(const unsigned char* data, unsigned int length)
{
    if (data == nullptr || length == 0)
        return;
    // The number of bytes waiting in m_buffer follows from the bit count: after 70 bytes that is
    // 560, and 560 / 8 modulo 64 is 6.
    std::uint32_t used = (m_bits[0] >> 3) & 0x3F;
    const std::uint32_t added = length << 3;
    m_bits[0] += added;
    // A sum smaller than what was added has wrapped, so one is carried. The top three bits that
    // length << 3 loses go into the high word next.
    if (m_bits[0] < added)
        ++m_bits[1];
    m_bits[1] += length >> 29;
    std::uint32_t offset = 0;
    if (used + length >= 64) {
        // With 60 bytes waiting and 10 new ones, 4 complete the block and the other 6 start the
        // next.
        const std::uint32_t fill = 64 - used;
        std::memcpy(m_buffer + used, data, fill);
        Transform(m_buffer);
        offset = fill;
        for (; offset + 64 <= length; offset += 64)
            Transform(data + offset);
        used = 0;
    }
    std::memcpy(m_buffer + used, data + offset, length - offset);
}

void CBatchMD5::Final(CString& text)
{
    unsigned char length[8];
    // Saved before the padding, because the Update calls below go on counting bits.
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<unsigned char>(m_bits[i / 4] >> (8 * (i % 4)));
    const std::uint32_t used = (m_bits[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving 8 for the length, and always adds at least the 0x80
    // byte: 3 used bytes take 53 more, 60 take 60, and 56 take a whole 64.
    const std::uint32_t pad = used < 56 ? 56 - used : 120 - used;
    unsigned char padding[64] = {0x80};
    Update(padding, pad);
    Update(length, 8);
    static const char kDigits[] = "0123456789abcdef";
    std::u16string digest;
    for (std::uint32_t word : m_state)
        for (int i = 0; i < 4; ++i) {
            // Low byte first, so the word 0x67452301 prints as 01234567.
            const unsigned byte = (word >> (8 * i)) & 0xFF;
            digest += static_cast<char16_t>(kDigits[byte >> 4]);
            digest += static_cast<char16_t>(kDigits[byte & 0xF]);
        }
    text = CString(digest);
}

// Null data or a zero length gives the digest of the empty message, since Update then returns at
// once.
CString MD5Text(const void* data, unsigned int length)
{
    CBatchMD5 md5;
    md5.Update(static_cast<const unsigned char*>(data), length);
    CString text;
    md5.Final(text);
    return text;
}

/*
 * Turns interleaved colour rows into three 16-bit plane rows and back, with two lookup tables
 * doing the sRGB coding in either direction. Splitting decodes each sample, mixes in SplitLinear
 * and encodes the result; joining decodes the planes in JoinLinear and encodes the colours through
 * Enc. The row methods build missing tables themselves, which writes members, so threads sharing
 * one object need BuildTables to have run first. For a repeatable dither the order is BuildTables,
 * StartJoinRow, then JoinRow8.
 */
#include "imaging/filters/adjust/DenoiseColorSpace.h"

#include "imaging/ClassicRandom.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDither = 4093;

std::uint16_t Word(float v) { return static_cast<std::uint16_t>(std::clamp(std::trunc(v), 0.0f, 65535.0f)); }

} // namespace

// The tables do not depend on the weights, so these can change without a rebuild. wR, wB and their
// sum must stay below 1, because 1 - wR, 1 - wB and the green remainder are all divisors.
void DenoiseColorSpace::SetLumaWeights(float wR, float wB)
{
    m_wR = wR;
    m_wB = wB;
    m_wG = 1.0f - wR - wB;
    m_kB = 1.0f / (1.0f - wB);
    m_kR = 1.0f / (1.0f - wR);
    m_bOverG = wB / m_wG;
    m_rOverG = wR / m_wG;
}

void DenoiseColorSpace::BuildTables()
{
    m_decode.assign(131073, 0.0f);
    m_encode.assign(131073, 0.0f);
#pragma omp parallel for schedule(static)
    for (int i = -65535; i <= 65535; ++i) {
        const float s = i < 0 ? -1.0f : 1.0f;
        const float b = static_cast<float>(std::abs(i)) * 1.5259022e-05f;
        m_encode[i + 65536] = b > 0.0031308f ? s * 65535.0f * (1.055f * std::pow(b, 0.41666666f) - 0.055f)
                                             : s * 65535.0f * 12.92f * b;
        m_decode[i + 65536] = b > 0.04045f ? s * 65535.0f * std::pow((b + 0.055f) * 0.9478673f, 2.4f)
                                           : s * 65535.0f * 0.07739938f * b;
    }
    // The loop ends at 65535 on both sides, so the outermost entries copy their neighbours. Enc
    // reads index 65536 when v is 65535, and JoinLinear reads -65536 when a difference word is 0.
    m_encode[131072] = m_encode[131071];
    m_decode[131072] = m_decode[131071];
    m_encode[0] = m_encode[1];
    m_decode[0] = m_decode[1];
    // One draw per entry from seed 1 leaves the generator 4093 draws in, the position StartJoinRow
    // counts from.
    if (m_dither.empty()) {
        orquil::imaging::SeedRandom(1);
        m_dither.resize(kDither);
        for (float& f : m_dither)
            f = static_cast<float>(orquil::imaging::Random() % 10000) * 0.0001f;
    }
}

// An empty m_decode makes HasTables false; emptying the fractions as well makes the next build
// reseed.
void DenoiseColorSpace::FreeTables()
{
    m_decode = {};
    m_encode = {};
    m_dither = {};
}

float DenoiseColorSpace::Enc(float v, int lo, int hi) const
{
    v = std::clamp(v, static_cast<float>(lo), static_cast<float>(hi));
    // Truncation goes toward zero and j steps away from it, so the fraction counts outward on both
    // sides: -2.25 takes three quarters of entry -2 and one quarter of entry -3.
    const int i = static_cast<int>(std::trunc(v));
    const int j = i >= 0 ? i + 1 : i - 1;
    return Encode(i) + (Encode(j) - Encode(i)) * std::fabs(v - static_cast<float>(i));
}

void DenoiseColorSpace::SplitLinear(float R, float G, float B, std::uint16_t* luma, std::uint16_t* blue,
                                    std::uint16_t* red) const
{
    const float Y = m_wG * G + m_wR * R + m_wB * B;
    // These are (B - Y) / (1 - wB) and (R - Y) / (1 - wR), so pure blue at 65535 reaches exactly
    // 65535. Halving and adding 32768 then fits the sign into a word, with grey at 32768.
    const float Db = (-m_wR * R - m_wG * G + (1.0f - m_wB) * B) * m_kB;
    const float Dr = ((1.0f - m_wR) * R - m_wG * G - m_wB * B) * m_kR;
    *luma = Word(Enc(Y, 0, 65535) + 0.5f);
    *blue = Word(Enc(Db, -65535, 65535) * 0.5f + 32768.0f + 0.5f);
    *red = Word(Enc(Dr, -65535, 65535) * 0.5f + 32768.0f + 0.5f);
}

void DenoiseColorSpace::SplitRow8(const std::uint8_t* row, std::uint16_t* luma, std::uint16_t* blue,
                                  std::uint16_t* red, int width)
{
    if (!HasTables())
        BuildTables();
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* p = row + 3 * x;
        // 256 x byte + 127 lands mid-way in the byte's span of words: 0 becomes 127 and 255
        // becomes 65407.
        SplitLinear(Decode(256 * p[2] + 127), Decode(256 * p[1] + 127), Decode(256 * p[0] + 127), luma + x, blue + x,
                    red + x);
    }
}

void DenoiseColorSpace::SplitRow16(const std::uint16_t* row, std::uint16_t* luma, std::uint16_t* blue,
                                   std::uint16_t* red, int width)
{
    if (!HasTables())
        BuildTables();
    for (int x = 0; x < width; ++x) {
        const std::uint16_t* p = row + 4 * x;
        SplitLinear(Decode(p[0]), Decode(p[1]), Decode(p[2]), luma + x, blue + x, red + x);
    }
}

// Green follows from luma being the weighted sum, which makes the weighted differences of the
// three colours from luma add up to zero.
void DenoiseColorSpace::JoinLinear(int y, int db, int dr, float* R, float* G, float* B) const
{
    const float yl = Decode(y);
    const float b = Decode(2 * db - 65536) * (1.0f - m_wB);
    const float r = Decode(2 * dr - 65536) * (1.0f - m_wR);
    *R = yl + r;
    *G = yl - b * m_bOverG - r * m_rOverG;
    *B = yl + b;
}

void DenoiseColorSpace::JoinRow8(const std::uint16_t* luma, const std::uint16_t* blue, const std::uint16_t* red,
                                 std::uint8_t* row, int width)
{
    if (!HasTables())
        BuildTables();
    const int r0 = orquil::imaging::Random() % kDither;
    int r1 = orquil::imaging::Random() % kDither;
    int r2 = orquil::imaging::Random() % kDither;
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::trunc(v), 0.0f, 255.0f)); };
    for (int x = 0; x < width; ++x) {
        float R, G, B;
        JoinLinear(luma[x], blue[x], red[x], &R, &G, &B);
        // Blue steps two entries a pixel and green one, so they drift apart along the row; 4093 is
        // odd, so steps of two still reach every entry.
        r2 = (r2 + 2) % kDither;
        r1 = (r1 + 1) % kDither;
        std::uint8_t* p = row + 3 * x;
        // The fraction decides the rounding: an encoded 25728 is 100.5, which 0.3 turns into 100
        // and 0.7 into 101.
        p[0] = byte(Enc(B, 0, 65535) / 256.0f + m_dither[r2]);
        p[1] = byte(Enc(G, 0, 65535) / 256.0f + m_dither[r1]);
        // Red keeps the row's starting entry.
        p[2] = byte(Enc(R, 0, 65535) / 256.0f + m_dither[r0]);
    }
}

// Call it after the tables exist, since building them reseeds the generator. Row 10 starts 4093 +
// 30 = 4123 draws in.
void DenoiseColorSpace::StartJoinRow(int row)
{
    // The dither table's draws after the reseed, then three a row.
    orquil::imaging::SeedRandomAfter(1, kDither + 3 * static_cast<std::uint64_t>(std::max(row, 0)));
}

void DenoiseColorSpace::JoinRow16(const std::uint16_t* luma, const std::uint16_t* blue, const std::uint16_t* red,
                                  std::uint16_t* row, int width)
{
    if (!HasTables())
        BuildTables();
    for (int x = 0; x < width; ++x) {
        float R, G, B;
        JoinLinear(luma[x], blue[x], red[x], &R, &G, &B);
        std::uint16_t* p = row + 4 * x;
        p[0] = Word(Enc(R, 0, 65535) + 0.5f);
        p[1] = Word(Enc(G, 0, 65535) + 0.5f);
        p[2] = Word(Enc(B, 0, 65535) + 0.5f);
        p[3] = 65535;
    }
}

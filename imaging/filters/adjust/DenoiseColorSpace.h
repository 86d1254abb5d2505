#pragma once
// The luma and colour-difference planes of the noise reduction: a colour row becomes one row of
// each of three 16-bit planes and back. Luma and differences are formed in linear light and then
// sRGB-encoded, so that noise in dark and bright regions weighs alike; going back to 8 bits the
// values are dithered from a table of random fractions drawn from the classic generator.

#include <cstdint>
#include <vector>

class DenoiseColorSpace {
public:
    void SetLumaWeights(float wR, float wB);
    void BuildTables();
    void FreeTables();

    /// 24-bit pixels (blue, green, red) into luma, blue- and red-difference rows.
    void SplitRow8(const std::uint8_t* row, std::uint16_t* luma, std::uint16_t* blue, std::uint16_t* red, int width);
    /// 64-bit pixels (red, green, blue, fourth) likewise.
    void SplitRow16(const std::uint16_t* row, std::uint16_t* luma, std::uint16_t* blue, std::uint16_t* red, int width);
    /// Back to 24-bit pixels, dithered from the calling thread's classic generator.
    void JoinRow8(const std::uint16_t* luma, const std::uint16_t* blue, const std::uint16_t* red, std::uint8_t* row,
                  int width);
    /// Sets the calling thread's generator to where it stands at this row when one thread joins every
    /// row from the first just after the tables were built, so the dither does not depend on how
    /// the rows are shared out, nor on earlier runs.
    static void StartJoinRow(int row);
    /// Back to 64-bit pixels; the fourth word becomes 65535.
    void JoinRow16(const std::uint16_t* luma, const std::uint16_t* blue, const std::uint16_t* red, std::uint16_t* row,
                   int width);

    float Decode(int index) const { return m_decode[index + 65536]; }
    float Encode(int index) const { return m_encode[index + 65536]; }
    bool HasTables() const { return !m_decode.empty(); }

private:
    /// The encoded value of v, interpolated between the two entries around it; v is first held in
    /// lo .. hi, so a value past either end encodes as that end.
    float Enc(float v, int lo, int hi) const;
    void SplitLinear(float R, float G, float B, std::uint16_t* luma, std::uint16_t* blue, std::uint16_t* red) const;
    void JoinLinear(int y, int db, int dr, float* R, float* G, float* B) const;

    float m_wR = 0.2126f, m_wB = 0.0722f, m_wG = 0.7152f;
    float m_kB = 1.0f / (1.0f - 0.0722f), m_kR = 1.0f / (1.0f - 0.2126f);
    float m_bOverG = 0.0722f / 0.7152f, m_rOverG = 0.2126f / 0.7152f;
    std::vector<float> m_decode, m_encode; // index + 65536
    std::vector<float> m_dither;           // 4093 fractions
};

/*
 * Stores the colour data through setters, hashes it on demand and compares it field by field. A
 * setter copies its value and then resets the cached fingerprint to 0, which stands for "not
 * computed". Fingerprint refills that cache at its next call by running the four matrices and two
 * illuminants through a Digest. EqualData compares the data itself and leaves the cache alone.
 */
#include "platform/dng/dng_camera_profile.h"


namespace {

// FNV-1a over the bytes of the values, in a fixed order.
struct Digest {
    std::uint64_t value = 14695981039346656037ull;
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    void Add(const dng_matrix& m)
    {
        // The size goes in ahead of the entries, so a 2 x 3 and a 3 x 2 matrix of the same six
        // values feed different bytes.
        const std::uint32_t rows = m.Rows(), cols = m.Cols();
        Add(&rows, sizeof rows);
        Add(&cols, sizeof cols);
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < cols; ++c) {
                const double v = m(r, c);
                Add(&v, sizeof v);
            }
    }
};

} // namespace

void dng_camera_profile::SetColorMatrix1(const dng_matrix& m)
{
    m_colorMatrix1 = m;
    ClearFingerprint();
}

void dng_camera_profile::SetColorMatrix2(const dng_matrix& m)
{
    m_colorMatrix2 = m;
    ClearFingerprint();
}

void dng_camera_profile::SetForwardMatrix1(const dng_matrix& m)
{
    m_forwardMatrix1 = m;
    ClearFingerprint();
}

void dng_camera_profile::SetForwardMatrix2(const dng_matrix& m)
{
    m_forwardMatrix2 = m;
    ClearFingerprint();
}

void dng_camera_profile::SetCalibrationIlluminant1(std::uint32_t light)
{
    m_illuminant1 = light;
    ClearFingerprint();
}

void dng_camera_profile::SetCalibrationIlluminant2(std::uint32_t light)
{
    m_illuminant2 = light;
    ClearFingerprint();
}

std::uint64_t dng_camera_profile::Fingerprint() const
{
    if (m_fingerprint == 0) {
        Digest d;
        d.Add(m_colorMatrix1);
        d.Add(m_colorMatrix2);
        d.Add(m_forwardMatrix1);
        d.Add(m_forwardMatrix2);
        d.Add(&m_illuminant1, sizeof m_illuminant1);
        d.Add(&m_illuminant2, sizeof m_illuminant2);
        // A hash that comes out as 0 is stored as 1, since 0 would read as an empty cache and
        // HasFingerprint would deny it.
        m_fingerprint = d.value ? d.value : 1;
    }
    return m_fingerprint;
}

bool dng_camera_profile::EqualData(const dng_camera_profile& o) const
{
    return m_colorMatrix1 == o.m_colorMatrix1 && m_colorMatrix2 == o.m_colorMatrix2 &&
           m_forwardMatrix1 == o.m_forwardMatrix1 && m_forwardMatrix2 == o.m_forwardMatrix2 &&
           m_illuminant1 == o.m_illuminant1 && m_illuminant2 == o.m_illuminant2;
}

#pragma once
// Helpers of the imaging core tests in this folder: buffers of each layout and thread-count control.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <omp.h>

#include <cstring>

namespace orquil::test {

enum class Kind { Rgb24, Rgb64, Grey8, Grey16 };

inline CDIBPtr MakeImage(Kind kind, int width, int height)
{
    CDIBFactory& factory = *CDIBFactory::Acquire();
    switch (kind) {
    case Kind::Rgb24: return factory.GetDIB(width, height, 24);
    case Kind::Rgb64: return factory.GetDIB(width, height, 64);
    case Kind::Grey8: return factory.GetGreyDIB(width, height);
    case Kind::Grey16: return factory.GetDIB(width, height, 16, 0, nullptr, nullptr, true);
    }
    return {};
}

inline CDIBPtr RandomImage(Kind kind, int width, int height, unsigned seed)
{
    CDIBPtr dib = MakeImage(kind, width, height);
    FillRandom(dib, seed);
    return dib;
}

/// True when every row's pixel bytes (padding excluded) are equal.
inline bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetBitCount() != b->GetBitCount())
        return false;
    const std::size_t bytes = (static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() + 7) / 8;
    for (int row = 0; row < a->GetHeight(); ++row)
        if (std::memcmp(a->GetScanLine(row), b->GetScanLine(row), bytes) != 0)
            return false;
    return true;
}

inline WORD WordAt(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

/// Sets the OpenMP team size of the calling thread for the scope.
class ThreadCount {
public:
    explicit ThreadCount(int threads) : m_saved(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~ThreadCount() { omp_set_num_threads(m_saved); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int m_saved;
};

/// Imaging tests with a team of two threads: still parallel, and quick on a loaded machine, where
/// a team as large as the processor count waits long at every barrier. Tests that compare thread
/// counts set their own.
class TwoThreadImagingTest : public ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        m_saved = omp_get_max_threads();
        omp_set_num_threads(2);
    }
    void TearDown() override
    {
        omp_set_num_threads(m_saved);
        ImagingTest::TearDown();
    }

private:
    int m_saved = 1;
};

} // namespace orquil::test

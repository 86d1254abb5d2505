#pragma once
// Small helpers for the imaging tests: factory set-up and buffers with known pixels.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace orquil::test {

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
    void TearDown() override
    {
        if (auto factory = CDIBFactory::Acquire()) {
            factory->ClearLowMemory();
            factory->SetRowBlocksAllowed(0);
        }
    }
    CDIBFactory& Factory() { return *CDIBFactory::Acquire(); }
};

/// Fills every row (padding excluded) with bytes from a seeded generator.
inline void FillRandom(const CDIBPtr& dib, unsigned seed)
{
    std::mt19937 random(seed);
    const std::size_t rowBytes = (static_cast<std::size_t>(dib->GetWidth()) * dib->GetBitCount() + 7) / 8;
    for (int y = 0; y < dib->GetHeight(); ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (std::size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<BYTE>(random());
    }
}

/// A colour palette of n entries (not grey).
inline std::vector<RGBQUAD> ColourPalette(int n)
{
    std::vector<RGBQUAD> palette;
    for (int i = 0; i < n; ++i)
        palette.push_back(
            RGBQUAD{static_cast<BYTE>(i * 7 + 3), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 13), 0});
    return palette;
}

} // namespace orquil::test

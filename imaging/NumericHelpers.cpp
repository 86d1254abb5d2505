#include "imaging/NumericHelpers.h"

#include "core/CSplineCurve.h"
#include "core/DebugPrint.h"

#include <algorithm>
#include <cmath>
#include <cpuid.h>
#include <vector>

namespace {

struct CpuidLeaf {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// A leaf beyond the processor's largest one reads as all bits clear.
CpuidLeaf ReadLeaf(unsigned leaf)
{
    CpuidLeaf result;
    const unsigned largest = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (largest >= leaf)
        __cpuid(leaf, result.eax, result.ebx, result.ecx, result.edx);
    return result;
}

} // namespace

BOOL HasCpuFeature(int feature)
{
    struct Bit {
        unsigned leaf;
        bool edx;
        int bit;
    };
    static constexpr Bit kBits[] = {
        {1, true, 23},           {1, true, 25},
        {1, true, 26},           {1, false, 0},
        {1, false, 9},           {1, false, 19},
        {1, false, 20},          {0x80000001u, false, 6},
        {1, false, 28},          {0x80000001u, false, 11},
        {1, false, 12},          {0x80000001u, false, 16},
        {0x80000001u, true, 29},
    };
    if (feature < 0 || feature >= static_cast<int>(std::size(kBits)))
        return FALSE;
    const Bit& wanted = kBits[feature];
    const CpuidLeaf leaf = ReadLeaf(wanted.leaf);
    const unsigned reg = wanted.edx ? leaf.edx : leaf.ecx;
    return (reg >> wanted.bit) & 1u ? TRUE : FALSE;
}

void FillGaussianTable(float centre, float offset, float amplitude, float sigma, float* out, int count)
{
    if (!out)
        return;
    const float e = 2.7182817f;
    for (int i = 0; i < count; ++i) {
        const float d = static_cast<float>(i) - centre;
        out[i] = offset + amplitude * std::pow(e, -(d * d) / (2.0f * sigma * sigma));
    }
}

void TintClippedPixel(int& first, int& second, int& third, int target, int low, int high)
{
    const int nHigh = (first >= high) + (second >= high) + (third >= high);
    const int nLow = (first <= low) + (second <= low) + (third <= low);
    if (nHigh == 0 && nLow == 0)
        return;
    const float k = static_cast<float>(nHigh > 0 ? nHigh : nLow) * 0.33333334f;
    const float m = 1.0f - k;
    const float t = static_cast<float>(target) * k;
    // Rounded under the thread's rounding mode, nearest by default.
    if (nHigh > 0) {
        first = static_cast<int>(std::lrintf(static_cast<float>(first) * m + t));
        second = static_cast<int>(std::lrintf(static_cast<float>(second) * m));
    } else {
        first = static_cast<int>(std::lrintf(static_cast<float>(first) * m));
        second = static_cast<int>(std::lrintf(static_cast<float>(second) * m + t));
    }
    third = static_cast<int>(std::lrintf(static_cast<float>(third) * m));
}

int ScaledSliderParam(double position, int maximum)
{
    const std::int32_t points[6] = {1, 1, 25, static_cast<std::int32_t>(std::min(maximum * 0.25, 100.0)), 100, maximum};
    CSplineCurve curve;
    curve.SetPoints(points, 3);
    curve.ComputeCoefficients();
    const double scaled = std::isfinite(position) ? std::clamp(position * 100.0, 0.0, 100.0) : 0.0;
    const int p = static_cast<int>(scaled);
    const int result = static_cast<int>(curve.Evaluate(p));
    DebugPrintf(u"Scaled Param = %d\n", result);
    return result;
}

int ScaledRadius(int width, int height, double factor)
{
    const double diagonal =
        std::trunc(std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height));
    const double radius = std::trunc(diagonal * factor);
    if (!(radius >= 1.0))
        return 1;
    return radius > 2147483647.0 ? 2147483647 : static_cast<int>(radius);
}

void ComposeLookupTables(int* table, const int* index, int count)
{
    if (!table || !index || count < 1)
        return;
    std::vector<int> composed(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        composed[i] = std::clamp(table[std::clamp(index[i], 0, count - 1)], 0, count);
    std::copy(composed.begin(), composed.end(), table);
}

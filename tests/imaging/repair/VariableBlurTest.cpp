#include "imaging/repair/CVariableBlur.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

CDIBPtr Noise(int width, int height, int bits, unsigned seed)
{
    CDIBPtr image = bits == 8 ? Factory()->GetGreyDIB(width, height) : Factory()->GetDIB(width, height, bits);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < image->GetImageSize(); ++i)
        image->GetBits()[i] = static_cast<BYTE>(random());
    return image;
}

CDIBPtr Mask(int width, int height, const std::function<BYTE(int, int)>& value)
{
    CDIBPtr mask = Factory()->GetGreyDIB(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask->GetScanLine(height - 1 - y)[x] = value(x, y);
    return mask;
}

// The blur written out plainly: for every pixel the mixed box means over a whole line, one line
// at a time, rows then columns, without running sums or threads.
std::vector<double> ReferenceLine(const std::vector<double>& in, const std::vector<BYTE>& mask, float strength,
                                  int passes)
{
    const float k = std::max(strength, 0.0f) * 0.7f / static_cast<float>(passes);
    const int n = static_cast<int>(in.size());
    std::vector<double> out(in);
    for (int x = 0; x < n; ++x) {
        const float r = (static_cast<float>(mask[x]) * k) * (1.0f / 255.0f);
        const int F = static_cast<int>(std::ceil(r));
        if (F < 1)
            continue;
        const auto mean = [&](int a, int b) {
            a = std::max(a, 0);
            b = std::min(b, n);
            unsigned sum = 0;
            for (int i = a; i < b; ++i)
                sum += static_cast<unsigned>(in[i]);
            return sum / static_cast<unsigned>(b - a);
        };
        const unsigned outer = mean(x - F, x + F + 1);
        const unsigned inner = std::min(x + F, n) > std::max(x - F + 1, 0) ? mean(x - F + 1, x + F) : outer;
        out[x] =
            static_cast<unsigned>(static_cast<float>(outer) + (static_cast<float>(inner) - static_cast<float>(outer)) *
                                                                  (static_cast<float>(F) - r));
    }
    return out;
}

CDIBPtr Reference(const CDIBPtr& input, const CDIBPtr& mask, float strength, int passes)
{
    CDIBPtr out = Factory()->CopyDIB(input);
    const int w = out->GetWidth(), h = out->GetHeight(), channels = out->GetBitCount() / 8;
    for (int pass = 0; pass < passes; ++pass) {
        for (int c = 0; c < channels; ++c) {
            for (int row = 0; row < h; ++row) {
                std::vector<double> line(w);
                std::vector<BYTE> m(w);
                for (int x = 0; x < w; ++x) {
                    line[x] = out->GetScanLine(row)[channels * x + c];
                    m[x] = mask->GetScanLine(row)[x];
                }
                line = ReferenceLine(line, m, strength, passes);
                for (int x = 0; x < w; ++x)
                    out->GetScanLine(row)[channels * x + c] = static_cast<BYTE>(line[x]);
            }
            for (int x = 0; x < w; ++x) {
                std::vector<double> line(h);
                std::vector<BYTE> m(h);
                for (int y = 0; y < h; ++y) {
                    line[y] = out->GetScanLine(h - 1 - y)[channels * x + c];
                    m[y] = mask->GetScanLine(h - 1 - y)[x];
                }
                line = ReferenceLine(line, m, strength, passes);
                for (int y = 0; y < h; ++y)
                    out->GetScanLine(h - 1 - y)[channels * x + c] = static_cast<BYTE>(line[y]);
            }
        }
    }
    return out;
}

bool SameBytes(const CDIBPtr& a, const CDIBPtr& b)
{
    for (int row = 0; row < a->GetHeight(); ++row)
        if (std::memcmp(a->GetScanLine(row), b->GetScanLine(row),
                        static_cast<std::size_t>(a->GetWidth()) * (a->GetBitCount() / 8)) != 0)
            return false;
    return true;
}

CDIBPtr Blur(const CDIBPtr& input, const CDIBPtr& mask, float strength, int passes, int threads = -1)
{
    CVariableBlur blur;
    blur.SetThreadCap(threads);
    CVariableBlurParams params;
    params.Mask = mask;
    params.Strength = strength;
    params.Passes = passes;
    CDIBPtr out;
    return blur.Apply(out, input, params);
}

} // namespace

TEST(VariableBlur, MatchesThePlainReferenceOnAnyNumberOfThreads)
{
    for (int bits : {24, 8}) {
        const CDIBPtr input = Noise(61, 47, bits, 7);
        const CDIBPtr mask = Mask(61, 47, [](int x, int y) { return static_cast<BYTE>((x * 7 + y * 3) % 256); });
        const CDIBPtr expected = Reference(input, mask, 50.0f, 2);
        for (int threads : {1, 2, 8}) {
            const CDIBPtr result = Blur(input, mask, 50.0f, 2, threads);
            ASSERT_TRUE(result.IsValid()) << bits << " bits, " << threads << " threads";
            EXPECT_EQ(result->GetBitCount(), bits);
            EXPECT_TRUE(SameBytes(result, expected)) << bits << " bits, " << threads << " threads";
        }
    }
}

TEST(VariableBlur, NoMaskOrNoStrengthLeavesThePicture)
{
    const CDIBPtr input = Noise(30, 20, 24, 3);
    EXPECT_TRUE(SameBytes(Blur(input, Mask(30, 20, [](int, int) { return BYTE{0}; }), 50.0f, 2), input));
    EXPECT_TRUE(SameBytes(Blur(input, Mask(30, 20, [](int, int) { return BYTE{255}; }), 0.0f, 2), input));
    EXPECT_TRUE(SameBytes(Blur(input, Mask(30, 20, [](int, int) { return BYTE{255}; }), -5.0f, 1), input));
    // The radius table: 255 at strength 50 over 2 passes asks for 17.5, 128 for 8.78.
    EXPECT_FLOAT_EQ(VariableBlurRadius(50.0f, 2, 255), 17.500002f);
    EXPECT_NEAR(VariableBlurRadius(50.0f, 2, 128), 8.784314f, 1e-5f);
}

TEST(VariableBlur, RefusesWhatItCannotBlurAndLeavesTheInput)
{
    const CDIBPtr input = Noise(30, 20, 24, 5);
    const std::vector<BYTE> before(input->GetBits(), input->GetBits() + input->GetImageSize());
    struct Case {
        const char* name;
        CDIBPtr mask;
        int passes;
    } cases[] = {
        {"no mask", CDIBPtr(), 2},
        {"a mask of another size", Mask(31, 20, [](int, int) { return BYTE{255}; }), 2},
        {"a 24-bit mask", Noise(30, 20, 24, 1), 2},
        {"no passes", Mask(30, 20, [](int, int) { return BYTE{255}; }), 0},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Blur(input, c.mask, 50.0f, c.passes).IsValid()) << c.name;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), input->GetBits()));

    // A stop asked by the progress call-back gives nothing.
    CVariableBlur blur;
    CVariableBlurParams params;
    params.Mask = Mask(30, 20, [](int, int) { return BYTE{255}; });
    params.progress = [](void*, int, int) { return 0; };
    CDIBPtr out;
    EXPECT_FALSE(blur.Apply(out, input, params).IsValid());
}

TEST(VariableBlur, SixteenBitPicturesKeepTheirFormat)
{
    CDIBPtr deep = Factory()->GetDIB(20, 10, 64);
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 20; ++x) {
            auto* p = reinterpret_cast<std::uint16_t*>(deep->GetScanLine(row)) + 4 * x;
            p[0] = p[1] = p[2] = static_cast<std::uint16_t>(x < 10 ? 0 : 60000);
            p[3] = 65535;
        }
    const CDIBPtr result = Blur(deep, Mask(20, 10, [](int, int) { return BYTE{255}; }), 10.0f, 1);
    ASSERT_TRUE(result.IsValid());
    EXPECT_EQ(result->GetBitCount(), 64);
    const auto* mid = reinterpret_cast<const std::uint16_t*>(result->GetScanLine(5)) + 4 * 10;
    EXPECT_GT(mid[0], 0);
    EXPECT_LT(mid[0], 60000) << "the edge is blurred across";
}

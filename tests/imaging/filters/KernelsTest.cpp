// The named kernels through a convolution, their one-line text, the row-stream sharpener and the
// half tint.

#include "ImagingTestSupport.h"

#include "imaging/filters/adjust/RowSharpener.h"
#include "imaging/filters/adjust/TintRoutines.h"
#include "imaging/filters/blur/KernelConvolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using orquil::test::ImagingTest;

namespace {

// Stands in for the convolution filter: the weighted sum with the edges clamped, divided as the
// filter divides (divisor above 1 as unsigned, else the coefficient sum above 1 as unsigned).
CDIBPtr ReferenceConvolve(const CDIBPtr& image, const ConvolutionKernel& k, ImagingProgress, void*)
{
    const int w = image->GetWidth(), h = image->GetHeight(), half = k.Size / 2;
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    int sum = 0;
    for (int i = 0; i < k.Size * k.Size; ++i)
        sum += k.Coefficients[i];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                int total = 0;
                for (int dy = -half; dy <= half; ++dy)
                    for (int dx = -half; dx <= half; ++dx) {
                        const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                        total += k.Coefficients[(dy + half) * k.Size + dx + half] * image->GetScanLine(sy)[sx * 3 + c];
                    }
                if (static_cast<unsigned>(k.Divisor) > 1)
                    total /= k.Divisor;
                else if (static_cast<unsigned>(sum) > 1)
                    total /= sum;
                total += k.Bias;
                out->GetScanLine(y)[x * 3 + c] = static_cast<BYTE>(std::clamp(total, 0, 255));
            }
    return out;
}

CDIBPtr FlatKernel24(int w, int h, BYTE value)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(w, h, 24);
    for (int y = 0; y < h; ++y)
        std::memset(dib->GetScanLine(y), value, dib->GetStride());
    return dib;
}

} // namespace

TEST_F(ImagingTest, NamedKernelsThroughTheConvolution)
{
    struct Convolver {
        const char* name;
        KernelConvolver convolver; ///< null: the program's own, CConvolve
    };
    const Convolver convolvers[] = {{"reference", ReferenceConvolve}, {"CConvolve", nullptr}};
    for (const Convolver& through : convolvers) {
        SetKernelConvolver(through.convolver);
        struct Case {
            int number;
            BYTE flat;
            BYTE expected;
        };
        // 30: sum 0, no division, bias 128; 31 divides by its divisor 30, not by the sum 9; 0 by its sum
        // 9; 21 by its negative sum -7 (1 x 100 / -7 clamps to 0; the sum of a flat picture is -700).
        const Case cases[] = {{30, 128, 128}, {30, 40, 128},  {31, 100, 30},
                              {0, 100, 100},  {21, 100, 100}, {22, 77, 77}};
        for (const Case& c : cases) {
            ConvolutionKernel k;
            ASSERT_EQ(ApplyNamedKernel(k, c.number), 1);
            const CDIBPtr result = ConvolveWithKernel(FlatKernel24(9, 9, c.flat), k);
            ASSERT_TRUE(result) << through.name << " " << c.number;
            EXPECT_EQ(result->GetScanLine(4)[12], c.expected) << through.name << " " << c.number;
        }
        // High Pass 5X5 divides its weighted sum by -7: a lone bright pixel (13 x 70 = 910) gives -130 ->
        // 0, and the dark ring next to it (-4 x 70 = -280) gives 40.
        CDIBPtr spot = FlatKernel24(9, 9, 0);
        std::memset(spot->GetScanLine(4) + 12, 70, 3);
        const CDIBPtr high = ConvolveWithKernel(spot, NamedKernel(21));
        ASSERT_TRUE(high) << through.name;
        EXPECT_EQ(high->GetScanLine(4)[12], 0) << through.name;
        EXPECT_EQ(high->GetScanLine(4)[15], 40) << through.name;
        EXPECT_EQ(high->GetScanLine(4)[18], 10) << through.name << ": -1 x 70 / -7";
    }
    // A picture narrower than the kernel is refused by the convolution itself, not answered blank.
    EXPECT_FALSE(ConvolveWithKernel(FlatKernel24(4, 9, 50), NamedKernel(21)));
}

TEST(KernelText, FormatsAndReadsTheLine)
{
    const std::u16string preset = u"Sobel North 3x3,3,-1,-2,-1,0,0,0,1,2,1,1,0";
    ConvolutionKernel k = NamedKernel(5);
    k.Number = 17;
    ASSERT_EQ(ParseConvolutionKernelText(preset, k), 1);
    EXPECT_EQ(std::u16string(k.Name.data()), u"Sobel North 3x3");
    EXPECT_EQ(k.Size, 3);
    EXPECT_EQ(std::vector<int>(k.Coefficients.begin(), k.Coefficients.begin() + 9),
              (std::vector<int>{-1, -2, -1, 0, 0, 0, 1, 2, 1}));
    EXPECT_EQ(std::make_tuple(k.Divisor, k.Bias, k.Number), std::make_tuple(1, 0, 17)) << "Number is not in the text";
    EXPECT_EQ(FormatConvolutionKernelText(k), preset);
    EXPECT_EQ(FormatConvolutionKernelText(NamedKernel(8)), preset);

    ConvolutionKernel one;
    one.Size = 1;
    one.Coefficients[0] = 4;
    one.Divisor = 2;
    one.Bias = -35;
    std::copy_n(u"One", 3, one.Name.begin());
    EXPECT_EQ(FormatConvolutionKernelText(one), u"One,1,4,2,-35") << "five fields, the bias signed";

    struct Case {
        std::u16string line;
        int size;
        std::vector<int> coefficients;
        int divisor, bias;
    };
    const Case cases[] = {
        {u"A,,1,,7,,3,-9", 1, {7}, 3, -9},  // runs of commas are one separator
        {u"B,1,12abc,x,+4", 1, {12}, 0, 4}, // leading digits count, a word reads 0
        {u"C,1, 5,99999999999,-99999999999", 1, {5}, 2147483647, -2147483647 - 1},
        {u"D,3,1,2,3,4,5,6,7,8,9,10,11,12,13", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 10, 11}, // extra fields ignored
    };
    for (const Case& c : cases) {
        ConvolutionKernel read;
        ASSERT_EQ(ParseConvolutionKernelText(c.line, read), 1) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(read.Size, c.size);
        EXPECT_EQ(std::vector<int>(read.Coefficients.begin(), read.Coefficients.begin() + c.size * c.size),
                  c.coefficients);
        EXPECT_EQ(std::make_pair(read.Divisor, read.Bias), std::make_pair(c.divisor, c.bias));
    }

    // A kernel typed into a fresh page has no name, and a cleared grid has no size: both read back.
    ConvolutionKernel unnamed;
    unnamed.Size = 3;
    for (int i = 0; i < 9; ++i)
        unnamed.Coefficients[static_cast<std::size_t>(i)] = i - 4;
    unnamed.Divisor = 2;
    unnamed.Bias = -7;
    ConvolutionKernel cleared = NamedKernel(12);
    cleared.Size = 0;
    cleared.Divisor = 1;
    cleared.Bias = 0;
    for (const ConvolutionKernel& written : {unnamed, cleared}) {
        const std::u16string line = FormatConvolutionKernelText(written);
        ConvolutionKernel read = NamedKernel(20);
        read.Coefficients = written.Coefficients;
        read.Number = written.Number;
        ASSERT_EQ(ParseConvolutionKernelText(line, read), 1) << std::string(line.begin(), line.end());
        EXPECT_TRUE(read == written) << std::string(line.begin(), line.end());
    }
    EXPECT_EQ(FormatConvolutionKernelText(unnamed), u",3,-4,-3,-2,-1,0,1,2,3,4,2,-7");
    // Commas before a word that is no size still make that word the name.
    ConvolutionKernel older;
    ASSERT_EQ(ParseConvolutionKernelText(u",,Older,1,5,2,0", older), 1);
    EXPECT_EQ(std::u16string(older.Name.data()), u"Older");
    EXPECT_EQ(std::make_tuple(older.Size, older.Coefficients[0], older.Divisor, older.Bias),
              std::make_tuple(1, 5, 2, 0));

    char16_t buffer[1024];
    ASSERT_EQ(FormatConvolutionKernelText(buffer, std::size(buffer), NamedKernel(24)), 1);
    EXPECT_EQ(std::u16string(buffer), FormatConvolutionKernelText(NamedKernel(24)));
    EXPECT_EQ(FormatConvolutionKernelText(buffer, 10, NamedKernel(24)), 0);
    EXPECT_EQ(buffer[0], u'\0') << "a line that does not fit leaves an empty one";
}

TEST(KernelText, SavedTextThatDoesNotFitLeavesTheRecord)
{
    const std::u16string longName(300, u'n');
    std::u16string sizeNine = u"Nine,9";
    for (int i = 0; i < 83; ++i)
        sizeNine += u",1";
    const std::u16string lines[] = {
        sizeNine,                       // 81 coefficients would pass the 49 the record holds
        u"Neg,-3,1,1,1",                // a size below 0
        u"Even,2,1,1,1,1,1,0",          // no odd side
        u"Short,3,1,2,3,4,5,6,7,8,9,1", // the bias is missing
        u"Cut,5,1,1",                   // coefficients missing
        u"Name only",                   //
        u"",                            //
        u",,,,",                        //
        u"Word,size,1,0",               // a size that is no number
    };
    for (const std::u16string& line : lines) {
        ConvolutionKernel k = NamedKernel(12);
        EXPECT_EQ(ParseConvolutionKernelText(line, k), 0) << std::string(line.begin(), line.end());
        EXPECT_TRUE(k == NamedKernel(12));
    }
    ConvolutionKernel k;
    ASSERT_EQ(ParseConvolutionKernelText(longName + u",1,1,1,0", k), 1);
    EXPECT_EQ(std::u16string(k.Name.data()), longName.substr(0, 259)) << "the name is cut at 259 units";
    EXPECT_EQ(k.Name[259], u'\0');
}

TEST(RowSharpener, SharpensOneRowBehind)
{
    struct Case {
        BYTE centre, neighbours, expected;
    };
    // A flat area stays flat; (2200 + 7) / 16; 1400 - 1200 = 200; -400 is clamped; 7140 too.
    const Case cases[] = {{80, 80, 80}, {100, 50, 137}, {50, 100, 12}, {50, 150, 0}, {255, 0, 255}};
    for (const Case& c : cases) {
        RowSharpener sharpener;
        ASSERT_TRUE(sharpener.Init(3, 3, 8));
        const BYTE rows[3][4] = {{c.neighbours, c.neighbours, c.neighbours},
                                 {c.neighbours, c.centre, c.neighbours},
                                 {c.neighbours, c.neighbours, c.neighbours}};
        BYTE out[4] = {};
        EXPECT_EQ(sharpener.PutRow(rows[0], out), 0);
        EXPECT_EQ(sharpener.PutRow(rows[1], out), 1);
        EXPECT_EQ(out[1], c.neighbours) << "the first row passes unchanged";
        EXPECT_EQ(sharpener.PutRow(rows[2], out), 1);
        EXPECT_EQ(out[1], c.expected);
        EXPECT_EQ(out[0], c.neighbours) << "ends are copied";
        EXPECT_EQ(sharpener.PutRow(rows[2], out), 1) << "flush";
        EXPECT_EQ(sharpener.PutRow(rows[2], out), 0);
    }
    // The four edge and four corner neighbours of a lone 255 on 0 all come out 0; 24-bit channels
    // are sharpened apart.
    RowSharpener colour;
    ASSERT_TRUE(colour.Init(3, 5, 24));
    std::vector<std::vector<BYTE>> rows(5, std::vector<BYTE>(12, 0));
    rows[2][4] = 255;
    std::vector<std::vector<BYTE>> out;
    std::vector<BYTE> row(12);
    int returns = 0;
    for (int i = 0; i <= 5; ++i)
        if (colour.PutRow(rows[std::min(i, 4)].data(), row.data()) == 1) {
            out.push_back(row);
            ++returns;
        }
    ASSERT_EQ(returns, 5) << "0, then 1 for H calls";
    EXPECT_EQ(out[2][4], 255);
    EXPECT_EQ(out[2][3], 0);
    EXPECT_EQ(out[2][5], 0);
    EXPECT_EQ(out[1][4], 0);
    EXPECT_EQ(out[3][4], 0);

    // Two rows (or two columns) pass at once.
    RowSharpener tiny;
    ASSERT_TRUE(tiny.Init(2, 2, 8));
    const BYTE input[4] = {9, 8, 0, 0};
    BYTE copy[4] = {};
    EXPECT_EQ(tiny.PutRow(input, copy), 1);
    EXPECT_EQ(copy[0], 9);
    RowSharpener refused;
    EXPECT_FALSE(refused.Init(4, 4, 16));
    EXPECT_EQ(refused.PutRow(input, copy), 0);
}

TEST_F(ImagingTest, HalfTintAndLerp)
{
    CDIBPtr white = FlatKernel24(5, 2, 255), black = FlatKernel24(5, 2, 0);
    BlendDIBWithColor50(white, 0x323232);
    BlendDIBWithColor50(black, 0x323232);
    EXPECT_EQ(white->GetScanLine(1)[14], 152);
    EXPECT_EQ(black->GetScanLine(0)[0], 25);
    EXPECT_EQ(white->GetScanLine(0)[15], 255) << "row padding is not touched";

    CDIBPtr grey = Factory().GetDIB(3, 2, 8);
    for (int y = 0; y < 2; ++y)
        std::memcpy(grey->GetScanLine(y), "\x10\x80\xff", 3);
    BlendDIBWithColor50(grey, 0x0000FF);
    EXPECT_EQ(grey->GetScanLine(1)[1], 0x40) << "pure red: the blue half is 0";
    EXPECT_EQ(grey->GetScanLine(0)[2], 127);

    CDIBPtr wide = Factory().GetDIB(2, 2, 64);
    std::memset(wide->GetScanLine(0), 0xAB, 16);
    BlendDIBWithColor50(wide, 0xFFFFFF);
    EXPECT_EQ(wide->GetScanLine(0)[3], 0xAB);
    BlendDIBWithColor50(CDIBPtr(), 0);

    EXPECT_DOUBLE_EQ(Lerp(2, 4, 0.25), 2.5);
    EXPECT_DOUBLE_EQ(Lerp(2, 4, 1.5), 5.0);
}

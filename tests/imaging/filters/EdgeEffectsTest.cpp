#include "TextureTestSupport.h"

#include "imaging/CGaussianBlur.h"
#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/params/ToneParams.h"
#include "imaging/develop/raw/CEdgeDetect.h"
#include "imaging/filters/effects/CWind.h"
#include "imaging/filters/effects/EdgeEffects.h"

#include <gtest/gtest.h>

using namespace orquil::test;

namespace {

class EdgeEffectsTest : public ImagingTest {};

// A dark left half and a bright right half: one vertical edge in the middle.
CDIBPtr Halves(int width = 16, int height = 12)
{
    return Make24(width, height, [width](int x, int, BYTE* p) { p[0] = p[1] = p[2] = x < width / 2 ? 40 : 220; });
}

// A bright top half and a dark bottom half (rows count from the bottom): a horizontal edge.
CDIBPtr Bands(int width = 12, int height = 16)
{
    return Make24(width, height, [height](int, int y, BYTE* p) { p[0] = p[1] = p[2] = y < height / 2 ? 30 : 200; });
}

CDIBPtr ConvolveWith(const CDIBPtr& input, const ConvolutionKernel& kernel)
{
    CConvolveParams block;
    block.weights = kernel.Coefficients.data();
    block.matrixSize = kernel.Size;
    block.divisor = kernel.Divisor;
    block.offset = kernel.Bias;
    return RunFilter<CConvolve>(input, block);
}

TEST_F(EdgeEffectsTest, PencilDrawsDarkStrokesOnWhite)
{
    const CDIBPtr out = RunFilter<CPencil>(Halves(), *std::make_unique<CPencilParams>());
    ASSERT_TRUE(out);
    EXPECT_EQ(PixelAt(out, 2, 6)[0], 255);  // flat: no response, negated to white
    EXPECT_LT(PixelAt(out, 8, 6)[0], 255);  // beside the edge
}

TEST_F(EdgeEffectsTest, ColouredEdgesFollowTheFormula)
{
    // With one kernel the edge picture is the raw first convolution.
    const CDIBPtr input = Bands();
    struct Case {
        int intensity;
        int effective;
    } cases[] = {{0, 1}, {-5, 1}, {20, 20}, {100, 100}, {500, 100}};
    for (const Case& c : cases) {
        CColoredEdgesParams params;
        params.intensity = c.intensity;
        params.colour = RGB(255, 0, 0);
        params.useSecondKernel = 0;
        const CDIBPtr out = RunFilter<CColoredEdges>(input, params);
        ASSERT_TRUE(out) << c.intensity;
        const CDIBPtr edges = ConvolveWith(input, params.kernel);
        for (int y = 0; y < 16; ++y) {
            const BYTE* e = PixelAt(edges, 5, y);
            const BYTE* in = PixelAt(input, 5, y);
            double s = (e[0] + e[1] + e[2]) / 3.0 / 256.0 * (c.effective / 3.0);
            s = std::min(s, 1.0);
            const int blue = in[0] + static_cast<int>((0 - in[0]) * s);
            const int red = std::min(in[2] + static_cast<int>((255 - in[2]) * s), 255);
            EXPECT_EQ(PixelAt(out, 5, y)[0], blue) << c.intensity << " row " << y;
            EXPECT_EQ(PixelAt(out, 5, y)[2], red) << c.intensity << " row " << y;
        }
    }
}

TEST_F(EdgeEffectsTest, FullEdgeStrengthTakesTheColour)
{
    // A white-on-black edge under the Sobel kernel saturates: s reaches 1 at intensity 100.
    const CDIBPtr input = Make24(8, 8, [](int, int y, BYTE* p) { p[0] = p[1] = p[2] = y < 4 ? 0 : 255; });
    CColoredEdgesParams params;
    params.intensity = 100;
    params.colour = RGB(10, 20, 30);
    params.useSecondKernel = 0;
    const CDIBPtr out = RunFilter<CColoredEdges>(input, params);
    ASSERT_TRUE(out);
    const CDIBPtr edges = ConvolveWith(input, params.kernel);
    int painted = 0;
    for (int y = 0; y < 8; ++y)
        if (PixelAt(edges, 3, y)[0] == 255) {
            EXPECT_EQ(PixelAt(out, 3, y)[0], 30);
            EXPECT_EQ(PixelAt(out, 3, y)[1], 20);
            EXPECT_EQ(PixelAt(out, 3, y)[2], 10);
            ++painted;
        }
    EXPECT_GT(painted, 0);
}

TEST_F(EdgeEffectsTest, OutlineThresholdsTheBlurredDifference)
{
    const CDIBPtr input = Halves(24, 8);
    COutlineParams params; // keeps edge colours on black
    params.blurRadius = 3;
    const CDIBPtr out = RunFilter<COutline>(input, params);
    ASSERT_TRUE(out);
    EXPECT_EQ(PixelAt(out, 0, 4)[0], 0);    // far from the edge: background
    EXPECT_EQ(PixelAt(out, 11, 4)[0], 40);  // the dark side of the edge keeps its colour
    EXPECT_EQ(PixelAt(out, 12, 4)[0], 220); // and the bright side too

    params.threshold = 255; // a difference never exceeds 255
    params.backgroundColour = RGB(1, 2, 3);
    const CDIBPtr none = RunFilter<COutline>(input, params);
    ASSERT_TRUE(none);
    for (int x = 0; x < 24; ++x)
        EXPECT_EQ(PixelAt(none, x, 4)[0], 3) << x;
}

TEST_F(EdgeEffectsTest, ContoursChainBlurPosterizeAndOneEdgePass)
{
    const CDIBPtr input = Halves(32, 16);
    // The chain by hand: blur, posterize, then one "Edge Detect 3x3" pass of the coloured edges.
    CGaussianBlurParams blur;
    blur.Radius = 2.0f;
    blur.IntegerKernel = 0;
    const CDIBPtr blurred = RunFilter<CGaussianBlur>(input, blur);
    CPosterizeParams posterize;
    posterize.Levels = 4;
    const CDIBPtr levels = RunFilter<CPosterize>(blurred, posterize);
    ASSERT_TRUE(levels);
    CColoredEdgesParams edges;
    edges.intensity = 45;
    edges.colour = RGB(0, 0, 200);
    edges.kernel = edges.secondKernel = NamedKernel(3);
    edges.useSecondKernel = 0;
    const CDIBPtr expected = RunFilter<CColoredEdges>(levels, edges);

    CContoursParams params;
    params.blurRadius = 2;
    params.levels = 4;
    params.useEdgeDetect = 0;
    params.intensity = 45;
    params.colour = RGB(0, 0, 200);
    const CDIBPtr coloured = RunFilter<CContours>(input, params);
    ASSERT_TRUE(coloured);
    EXPECT_TRUE(SameImagePixels(coloured, expected));

    CEdgeDetectParams detect;
    const CDIBPtr detectedByHand = RunFilter<CEdgeDetect>(levels, detect);
    params.useEdgeDetect = 1;
    const CDIBPtr detected = RunFilter<CContours>(input, params);
    ASSERT_TRUE(detected);
    EXPECT_TRUE(SameImagePixels(detected, detectedByHand));
    EXPECT_EQ(PixelAt(detected, 1, 8)[0], 0); // flat areas have no edge

    CTopographyParams topo;
    topo.blurRadius = 2;
    topo.levels = 4;
    const CDIBPtr map = RunFilter<CTopography>(input, topo);
    ASSERT_TRUE(map);
    EXPECT_TRUE(SameImagePixels(map, detected));
}

TEST_F(EdgeEffectsTest, EdgeDetectUsesTheEightNeighbourKernel)
{
    const CDIBPtr input = Make24(5, 5, [](int x, int y, BYTE* p) { p[0] = p[1] = p[2] = (x == 2 && y == 2) ? 10 : 0; });
    CEdgeDetectParams params;
    const CDIBPtr out = RunFilter<CEdgeDetect>(input, params);
    ASSERT_TRUE(out);
    EXPECT_EQ(PixelAt(out, 2, 2)[0], 0);  // -80 clamps to 0
    EXPECT_EQ(PixelAt(out, 1, 2)[0], 10); // each neighbour sees the lit centre once
    EXPECT_EQ(PixelAt(out, 1, 1)[0], 10);
}

TEST_F(EdgeEffectsTest, WrongBlocksTinyPicturesAndCancelsGiveNull)
{
    CPencilParams wrong;
    EXPECT_FALSE(RunFilter<CColoredEdges>(Halves(), wrong));
    EXPECT_FALSE(RunFilter<COutline>(Halves(), wrong));
    EXPECT_FALSE(RunFilter<CContours>(Halves(), wrong));
    EXPECT_FALSE(RunFilter<CTopography>(Halves(), wrong));
    for (auto size : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
        COutlineParams outline;
        const CDIBPtr small = Flat24(size.first, size.second, 5, 5, 5);
        CDIBPtr out = RunFilter<COutline>(small, outline);
        if (out) {
            EXPECT_EQ(out->GetWidth(), size.first);
        }
        CColoredEdgesParams edges;
        out = RunFilter<CColoredEdges>(small, edges); // narrower than the kernel: null, no crash
        CContoursParams contours;
        out = RunFilter<CContours>(small, contours);
    }
    // A kernel record holds at most 7 x 7 weights: a larger size from stored settings is refused,
    // never read past the record.
    for (const int size : {9, 11}) {
        CColoredEdgesParams first;
        first.kernel.Size = size;
        EXPECT_FALSE(RunFilter<CColoredEdges>(Halves(24, 20), first)) << size;
        CColoredEdgesParams second;
        second.secondKernel.Size = size;
        EXPECT_FALSE(RunFilter<CColoredEdges>(Halves(24, 20), second)) << size;
        CWindParams wind;
        wind.kernel.Size = size;
        EXPECT_FALSE(RunFilter<CWind>(Halves(24, 20), wind)) << size;
    }
    CancelAfter cancel;
    COutlineParams outline;
    outline.progress = CancelAfter::Progress;
    outline.progressUser = &cancel;
    cancel.allowed = 3;
    EXPECT_FALSE(RunFilter<COutline>(Halves(16, 12), outline));
}

} // namespace

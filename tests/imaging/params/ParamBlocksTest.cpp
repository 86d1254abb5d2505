// Parameter blocks are values: the defaults each filter starts from, equality of the base part by
// class and handle, and clones that hold their own references and never outlive what they share.

#include "ImagingTestSupport.h"

#include "imaging/CAddNoise.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/params/ConvolutionParams.h"
#include "imaging/params/ToneParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using orquil::test::ImagingTest;

TEST(ParamBlocks, DefaultsOfEveryClass)
{
    struct Case {
        const char* name;
        std::function<std::vector<double>()> members;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"base",
         [] {
             CThresholdParams p;
             return std::vector<double>{double(p.multiThread), double(p.formatSwitch), double(p.outputDIB.IsValid() != nullptr),
                                        double(p.firstRow), double(p.endRow), double(p.progress != nullptr),
                                        p.progressStart, p.progressEnd, double(p.reservedA), double(p.inPlace),
                                        p.sizeScale, double(p.reservedC)};
         },
         {1, 1, 0, 0, 0, 0, 0.0, 1.0, 0, 0, 1.0, 0}},
        {"CAddNoiseParams",
         [] {
             CAddNoiseParams p;
             return std::vector<double>{double(p.Intensity), double(p.Proximity), double(p.AdjustColor),
                                        double(p.AdjustArea), double(p.Monochrome), double(p.NoiseColor),
                                        double(p.AreaColor), double(p.RandomSeed)};
         },
         {100, 200, 0, 0, 1, 0, 0, 97}},
        {"CGaussianBlurParams",
         [] {
             CGaussianBlurParams p;
             return std::vector<double>{p.Radius, double(p.IntegerKernel), double(p.RenormalizeEdges)};
         },
         {30.0, 0, 1}},
        {"CThresholdParams", [] { return std::vector<double>{double(CThresholdParams().Threshold)}; }, {128}},
        {"CSolarizeParams",
         [] {
             CSolarizeParams p;
             return std::vector<double>{double(p.Threshold), double(p.InvertAbove)};
         },
         {180, 1}},
        {"CPosterizeParams", [] { return std::vector<double>{double(CPosterizeParams().Levels)}; }, {5}},
        {"CRGBParams",
         [] {
             CRGBParams p;
             return std::vector<double>{double(p.Red), double(p.Green), double(p.Blue)};
         },
         {0, 0, 0}},
        {"CHSLParams",
         [] {
             CHSLParams p;
             return std::vector<double>{double(p.Hue), double(p.Saturation), double(p.Lightness)};
         },
         {0, 0, 0}},
        {"CSaturationParams", [] { return std::vector<double>{double(CSaturationParams().Saturation)}; }, {0}},
        {"CColorizeParams",
         [] {
             CColorizeParams p;
             return std::vector<double>{double(p.Hue), double(p.Saturation)};
         },
         {8, 24}},
        {"CChannelMixerParams",
         [] {
             CChannelMixerParams p;
             return std::vector<double>{double(p.Red), double(p.Green), double(p.Blue), double(p.Constant)};
         },
         {30, 59, 11, 0}},
        {"CSplitToningParams",
         [] {
             CSplitToningParams p;
             return std::vector<double>{double(p.ShadowsHue), double(p.ShadowsSaturation), double(p.HighlightsHue),
                                        double(p.HighlightsSaturation), double(p.Balance)};
         },
         {0, 0, 0, 0, 50}},
        {"CConvolveParams",
         [] {
             CConvolveParams p;
             std::vector<double> v{double(p.matrixSize), double(p.divisor), double(p.offset), double(p.copyBorder)};
             for (int i = 0; i < 9; ++i)
                 v.push_back(p.weights[i]);
             return v;
         },
         {3, 1, 0, 0, 0, -1, 0, -1, 4, -1, 0, -1, 0}},
        {"CLensBlurParams",
         [] {
             CLensBlurParams p;
             return std::vector<double>{double(p.bokehType), p.strength, double(p.bokehBrightness),
                                        double(p.bokehFrequency), double(p.depthMask.IsValid() != nullptr),
                                        double(p.quality)};
         },
         {8, 0.2, 5, 20, 0, 1}},
        {"CTiltShiftParams",
         [] {
             CTiltShiftParams p;
             std::vector<double> v{double(p.blurType), double(p.blurStrength), double(p.saturationStrength)};
             for (const auto& point : {p.startGradient, p.stopGradient, p.restartGradient, p.restartBlur})
                 v.insert(v.end(), point.begin(), point.end());
             v.push_back(p.lensBlur.bokehType);
             return v;
         },
         {0, 50, 20, 0.5, 0.1, 0.5, 0.4, 0.5, 0.6, 0.5, 0.9, 8}},
        {"COilPaintParams",
         [] {
             COilPaintParams p;
             return std::vector<double>{double(p.Radius), double(p.Levels), double(p.Smoothness)};
         },
         {2, 20, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.members(), c.expected) << c.name;
}

TEST_F(ImagingTest, BlockEqualityComparesClassAndBase)
{
    CDIBPtr dib = Factory().GetDIB(4, 4, 24);
    CDIBPtr sameNode = dib;
    CDIBPtr otherBuffer = Factory().GetDIB(4, 4, 24);
    struct Case {
        const char* name;
        std::function<bool()> equal;
        bool expected;
    };
    const Case cases[] = {
        {"two defaults", [] { return CThresholdParams().IsEqual(CThresholdParams()); }, true},
        {"different classes", [] { return CThresholdParams().IsEqual(CPosterizeParams()); }, false},
        {"only a setting differs",
         [] {
             CThresholdParams a, b;
             b.Threshold = 3;
             return a.IsEqual(b);
         },
         true},
        {"a base member differs",
         [] {
             CThresholdParams a, b;
             b.sizeScale = 0.5f;
             return a.IsEqual(b);
         },
         false},
        {"the same node",
         [&] {
             CThresholdParams a, b;
             a.outputDIB = dib;
             b.outputDIB = sameNode;
             return a.IsEqual(b);
         },
         true},
        {"another buffer",
         [&] {
             CThresholdParams a, b;
             a.outputDIB = dib;
             b.outputDIB = otherBuffer;
             return a.IsEqual(b);
         },
         false},
        {"a block and its clone",
         [&] {
             CThresholdParams a;
             a.outputDIB = dib;
             return a.IsEqual(*a.Clone());
         },
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal(), c.expected) << c.name;
}

TEST_F(ImagingTest, ClonesHoldTheirOwnReferences)
{
    CDIBPtr output = Factory().GetDIB(4, 4, 24);
    CDIBPtr depth = Factory().GetDIB(4, 4, 8);
    CTiltShiftParams block;
    block.outputDIB = output;
    block.lensBlur.depthMask = depth;
    const int outputCount = output.GetRefCount(), depthCount = depth.GetRefCount();
    {
        std::unique_ptr<CFilterParams> clone = block.Clone();
        auto& tilt = static_cast<CTiltShiftParams&>(*clone);
        EXPECT_TRUE(tilt.lensBlur.depthMask == block.lensBlur.depthMask) << "the embedded block shares the map";
        EXPECT_TRUE(tilt.outputDIB == output);
    }
    EXPECT_EQ(output.GetRefCount(), outputCount);
    EXPECT_EQ(depth.GetRefCount(), depthCount);

    // A convolution clone describes the same kernel and may outlive its source.
    std::unique_ptr<CFilterParams> kernelClone;
    {
        CConvolveParams source;
        source.defaultWeights[4] = 8;
        kernelClone = source.Clone();
    }
    const auto& convolve = static_cast<const CConvolveParams&>(*kernelClone);
    EXPECT_EQ(convolve.weights, convolve.defaultWeights.data());
    EXPECT_EQ(convolve.weights[4], 8);
    // A kernel held elsewhere stays shared.
    static const std::int32_t outside[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    CConvolveParams pointing;
    pointing.weights = outside;
    EXPECT_EQ(static_cast<const CConvolveParams&>(*pointing.Clone()).weights, outside);
}

// Every parameter block class of the filter families, through one table: the defaults each filter
// starts from, settings compared member by member, and clones that are copies of their own.

#include "ImagingTestSupport.h"

#include "imaging/params/ArtisticParams.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/ConvolutionParams.h"
#include "imaging/params/DevelopFilterParams.h"
#include "imaging/params/EffectsParams.h"
#include "imaging/params/GeometryParams.h"
#include "imaging/params/NoiseParams.h"
#include "imaging/params/RepairParams.h"
#include "imaging/params/SharpenParams.h"
#include "imaging/params/ToneParams.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

using orquil::test::ImagingTest;

namespace {

template <class> struct IsStdArray : std::false_type {
};
template <class T, std::size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {
};
template <class> struct IsVector : std::false_type {
};
template <class T> struct IsVector<std::vector<T>> : std::true_type {
};

/// A member as the numbers of the defaults table: counts for containers, 0 or 1 for handles.
template <class T> void Flatten(const T& v, std::vector<double>& out)
{
    if constexpr (std::is_arithmetic_v<T>)
        out.push_back(static_cast<double>(v));
    else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        out.push_back(v != nullptr ? 1 : 0);
    else if constexpr (std::is_same_v<T, CDIBPtr>)
        out.push_back(v.IsValid() != nullptr ? 1 : 0);
    else if constexpr (std::is_same_v<T, RECT>)
        out.insert(out.end(), {double(v.left), double(v.top), double(v.right), double(v.bottom)});
    else if constexpr (std::is_same_v<T, SIZE>)
        out.insert(out.end(), {double(v.cx), double(v.cy)});
    else if constexpr (IsStdArray<T>::value)
        for (const auto& e : v)
            Flatten(e, out);
    else if constexpr (IsVector<T>::value)
        out.push_back(static_cast<double>(v.size()));
    else if constexpr (std::is_same_v<T, ConvolutionKernel>)
        out.push_back(v.Number);
    else if constexpr (std::is_same_v<T, dng_matrix>)
        out.push_back(v.Rows());
    else if constexpr (std::is_same_v<T, dng_warp_params_rectilinear>)
        out.push_back(v.IsNOP() ? 0 : 1);
    else if constexpr (std::is_same_v<T, PyramidLevelRecord>) {
        Flatten(v.Factors, out);
        Flatten(v.Options, out);
    } else
        static_assert(sizeof(T) == 0, "a member kind the table does not know");
}

alignas(16) unsigned char g_elsewhere[64];

/// Changes a member to a value unequal to the one it had.
template <class T> void Perturb(T& v, const CDIBPtr& dib)
{
    if constexpr (std::is_arithmetic_v<T>)
        v = static_cast<T>(v + 1);
    else if constexpr (std::is_pointer_v<T>)
        v = v != nullptr ? nullptr : reinterpret_cast<T>(g_elsewhere);
    else if constexpr (std::is_same_v<T, CDIBPtr>)
        v = v == dib ? CDIBPtr() : dib;
    else if constexpr (std::is_same_v<T, RECT>)
        ++v.left;
    else if constexpr (std::is_same_v<T, SIZE>)
        ++v.cy;
    else if constexpr (IsStdArray<T>::value)
        Perturb(v.back(), dib);
    else if constexpr (IsVector<T>::value)
        v.emplace_back();
    else if constexpr (std::is_same_v<T, ConvolutionKernel>)
        ++v.Coefficients[48];
    else if constexpr (std::is_same_v<T, dng_matrix>)
        v = v.IsEmpty() ? dng_matrix(3, 3) : dng_matrix();
    else if constexpr (std::is_same_v<T, dng_warp_params_rectilinear>)
        v.radial[0][1] += 0.25;
    else if constexpr (std::is_same_v<T, PyramidLevelRecord>)
        ++v.Options[1];
    else
        static_assert(sizeof(T) == 0, "a member kind the table does not know");
}

template <class T> void AttachBuffer(T& v, const CDIBPtr& dib)
{
    if constexpr (std::is_same_v<T, CDIBPtr>)
        v = dib;
}

template <class P> std::vector<double> Defaults()
{
    const P block;
    std::vector<double> out;
    std::apply([&](const auto&... m) { (Flatten(m, out), ...); }, P::Members(block));
    return out;
}

/// Every member in turn: a change is told by SameSettings (never by IsEqual, which compares the base
/// part), and a change made in a clone stays in the clone.
template <class P> void CheckMembers(const CDIBPtr& dib)
{
    const P source;
    constexpr std::size_t n = std::tuple_size_v<decltype(P::Members(source))>;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (
            [&] {
                SCOPED_TRACE(testing::Message() << "member " << I);
                P changed = source;
                EXPECT_TRUE(SameSettings(changed, source));
                Perturb(std::get<I>(P::Members(changed)), dib);
                EXPECT_FALSE(SameSettings(changed, source));
                EXPECT_TRUE(changed.IsEqual(source)) << "IsEqual compares the base part only";

                std::unique_ptr<CFilterParams> clone = source.Clone();
                P& copy = dynamic_cast<P&>(*clone);
                EXPECT_TRUE(SameSettings(copy, source));
                EXPECT_TRUE(copy.IsEqual(source));
                Perturb(std::get<I>(P::Members(copy)), dib);
                EXPECT_TRUE(SameSettings(source, P())) << "the source keeps its settings";
            }(),
            ...);
    }
    (std::make_index_sequence<n>());

    // Every base member is told by IsEqual, and a clone carries it along.
    static int user;
    const std::function<void(CFilterParams&)> baseChanges[] = {
        [](CFilterParams& b) { b.multiThread = 0; },
        [](CFilterParams& b) { b.formatSwitch = 0; },
        [&](CFilterParams& b) { b.outputDIB = dib; },
        [](CFilterParams& b) { b.firstRow = 1; },
        [](CFilterParams& b) { b.endRow = 1; },
        [](CFilterParams& b) { b.progress = [](void*, int, int) { return 1; }; },
        [](CFilterParams& b) { b.progressUser = &user; },
        [](CFilterParams& b) { b.progressStart = 0.5; },
        [](CFilterParams& b) { b.progressEnd = 0.5; },
        [](CFilterParams& b) { b.rowOrigin = 1; },
        [](CFilterParams& b) { b.reservedA = 1; },
        [](CFilterParams& b) { b.inPlace = 1; },
        [](CFilterParams& b) { b.sizeScale = 0.5f; },
        [](CFilterParams& b) { b.reservedC = 1; },
    };
    for (std::size_t i = 0; i < std::size(baseChanges); ++i) {
        P block;
        baseChanges[i](block);
        EXPECT_FALSE(block.IsEqual(source)) << "base member " << i;
        EXPECT_TRUE(block.IsEqual(*block.Clone())) << "base member " << i;
    }
}

/// Clones share every buffer of the block by reference and give each reference back.
template <class P> void CheckReferences(const CDIBPtr& output, const CDIBPtr& member)
{
    P block;
    block.outputDIB = output;
    std::apply([&](auto&... m) { (AttachBuffer(m, member), ...); }, P::Members(block));
    const int outputCount = output.GetRefCount(), memberCount = member.GetRefCount();
    {
        std::unique_ptr<CFilterParams> clone = block.Clone();
        EXPECT_TRUE(clone->outputDIB == output);
        EXPECT_EQ(output.GetRefCount(), outputCount + 1);
        EXPECT_TRUE(SameSettings(dynamic_cast<P&>(*clone), block));
    }
    EXPECT_EQ(output.GetRefCount(), outputCount);
    EXPECT_EQ(member.GetRefCount(), memberCount);
}

struct Case {
    const char* name;
    std::vector<double> (*defaults)();
    void (*members)(const CDIBPtr&);
    void (*references)(const CDIBPtr&, const CDIBPtr&);
    std::vector<double> expected;
};

template <class P> Case Row(const char* name, std::vector<double> expected)
{
    return {name, &Defaults<P>, &CheckMembers<P>, &CheckReferences<P>, std::move(expected)};
}

const double kWhite = 0x00FFFFFF;

std::vector<Case> Cases()
{
    return {
        // Tone and colour.
        Row<CThresholdParams>("CThresholdParams", {128}),
        Row<CSolarizeParams>("CSolarizeParams", {180, 1}),
        Row<CPosterizeParams>("CPosterizeParams", {5}),
        Row<CRGBParams>("CRGBParams", {0, 0, 0}),
        Row<CHSLParams>("CHSLParams", {0, 0, 0}),
        Row<CSaturationParams>("CSaturationParams", {0}),
        Row<CColorizeParams>("CColorizeParams", {8, 24}),
        Row<CChannelMixerParams>("CChannelMixerParams", {30, 59, 11, 0}),
        Row<CSplitToningParams>("CSplitToningParams", {0, 0, 0, 0, 50}),
        Row<CAutoColorParams>("CAutoColorParams", {0.1, 0.1, 0, 0}),
        Row<CCurvesParams>("CCurvesParams", {0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Row<CCurveVisualizerParams>("CCurveVisualizerParams", {0}),
        Row<CVibranceParams>("CVibranceParams", {0, 0, 0, 0, 0, 0, 0, 0, 50, 50, 85, 85, 0}),
        Row<CDifferenceFilterParams>("CDifferenceFilterParams", {1, 1, 1, 1}),
        // Convolution and blur.
        Row<CConvolveParams>("CConvolveParams", {0, -1, 0, -1, 4, -1, 0, -1, 0, 1, 3, 1, 0, 0}),
        Row<CLensBlurParams>("CLensBlurParams", {8, 0.2, 5, 20, 0, 1}),
        Row<CTiltShiftParams>("CTiltShiftParams",
                              {0, 50, 20, 0.5, 0.1, 0.5, 0.4, 0.5, 0.6, 0.5, 0.9, 8, 0.2, 5, 20, 0, 1}),
        Row<COilPaintParams>("COilPaintParams", {2, 20, 2}),
        Row<CLinearBlurParams>("CLinearBlurParams", {0, 50}),
        Row<CRadialBlurParams>("CRadialBlurParams", {500, 500, 45, 1}),
        Row<CZoomBlurParams>("CZoomBlurParams", {500, 500, 500, 1}),
        Row<CSmartBlurParams>("CSmartBlurParams", {80, 40}),
        Row<CVariableBlurParams>("CVariableBlurParams", {50, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}),
        // Sharpening and noise.
        Row<CUnsharpMaskParams>("CUnsharpMaskParams", {200, 4, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Row<CClarityFilterParams>("CClarityFilterParams", {0, 50}),
        Row<CPyramidNLMDenoiseParams>("CPyramidNLMDenoiseParams", {1, 0, 1, 0, 1, 0, 0}),
        Row<CPyramidNoiseRemovalParams>("CPyramidNoiseRemovalParams",
                                        {1,   0,   0, 0.5,                                      //
                                         0.8, 200, 1, 0,   0,   3, 3, 0.8, 50, 0, 0, 0,   3, 3, //
                                         0.8, 12,  0, 0,   0,   3, 3, 0.8, 6,  0, 0, 0,   3, 3, //
                                         0,   0,   0, 0,   0,   0, 0, 1,   0,  0, 0, 0.8, 2, 5, //
                                         1,   0,   0, 0,   0.4, 2, 5, 1,   0,  0, 0, 0.2, 2, 5}),
        Row<CWaveletParams>("CWaveletParams", {1, 0}),
        // Geometry.
        Row<CBulgeParams>("CBulgeParams", {500, 500, 300, 100, 1, 1, 0, 0, 1}),
        Row<CSwirlParams>("CSwirlParams", {500, 500, 600, 100, 6, 1, 1, 1, 0}),
        Row<CRippleParams>("CRippleParams", {500, 500, 8, 20, 30, 1, 1, 1, 0}),
        Row<CRadialWavesParams>("CRadialWavesParams", {500, 500, 200, 400, 30, 1, 1, 1, 0}),
        Row<CShearParams>("CShearParams", {200, 0, 0, 1, 0}),
        Row<CMirrorParams>("CMirrorParams", {500, 1}),
        Row<CBathroomWindowParams>("CBathroomWindowParams", {9, 0}),
        Row<CPixelExplosionParams>("CPixelExplosionParams", {500, 500, 45, 1, 1, 0}),
        Row<CWavesParams>("CWavesParams", {0, 10, 20, 0, 0}),
        Row<CWaterParams>("CWaterParams", {20, 5, 7, 5, 7, 5, 7, 7}),
        Row<CWaterDropsParams>("CWaterDropsParams", {300, 150, 25, 1, 1}),
        Row<CSpreadParams>("CSpreadParams", {300, 300, 1, 0}),
        Row<CShiftParams>("CShiftParams", {45, 150, 80, 0, 0, 10}),
        // Effects.
        Row<CCloudParams>("CCloudParams", {4, 80.0, 33.0, 20, 99.0, 0, 0, 0, kWhite}),
        Row<CSunspotParams>("CSunspotParams", {200, 800, 45}),
        Row<CRainParams>("CRainParams", {280, 500, 50, 500, 10, 25, 3, 0x00C8C8C8}),
        Row<CGlowingEdgesParams>("CGlowingEdgesParams", {500, 0}),
        Row<CDiffuseGlowParams>("CDiffuseGlowParams", {15}),
        Row<COldParams>("COldParams", {180}),
        Row<CLomoParams>("CLomoParams", {20, 50}),
        Row<COrtonParams>("COrtonParams", {0.2, 0, 0}),
        Row<CVignetteParams>("CVignetteParams", {500, 500, 40, 200, 1, 0, 0, 0, 0, 200}),
        Row<CBlindsParams>("CBlindsParams", {0, 30, 68, 0}),
        Row<CCollageParams>("CCollageParams", {50, 50, 50, 2, 1, 0}),
        // Artistic.
        Row<CDauberParams>("CDauberParams", {500, 200, 1, 0, 1}),
        Row<CPixelateParams>("CPixelateParams", {80, 80, 1}),
        Row<CScatteredTilesParams>("CScatteredTilesParams", {600, 1, 1, 80, 0, 1}),
        Row<CWeaveParams>("CWeaveParams", {100, 100, 0}),
        Row<CStainedGlassParams>("CStainedGlassParams", {35, 1}),
        Row<CEmbossParams>("CEmbossParams", {0, 15, 15, 1}),
        Row<CFurryEdgesParams>("CFurryEdgesParams", {200, 60, 350, 8, 0, 0, 1, kWhite, 0, 25, 1}),
        Row<CColoredEdgesParams>("CColoredEdgesParams", {20, 0, 8, 0, 1}),
        Row<CContoursParams>("CContoursParams", {10, 8, 0, 45, 0}),
        Row<CTopographyParams>("CTopographyParams", {5, 7}),
        Row<COutlineParams>("COutlineParams", {20, 50, 1, 0, 0, 0}),
        Row<CSheetMetalParams>("CSheetMetalParams", {4, 5, 45, 0, 0}),
        Row<CWindParams>("CWindParams", {160, 20, 60, kWhite, 50, 0, 1, 0, 3, 0}),
        Row<CGraniteParams>("CGraniteParams", {0, 1, 0}),
        Row<CSkeletonizeParams>("CSkeletonizeParams", {0, 0}),
        // Develop stages.
        Row<CDemosaikParams>("CDemosaikParams", {0, 0, 1, 1, 1, 3, 1, 1, 1, 1, 1}),
        Row<CDevelopTuningPartIIIParams>(
            "CDevelopTuningPartIIIParams",
            {0, 50, 0, 0, 0, 0.5, 0, 0, 255, 0, 1, 0, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Row<CDistortionCorrectionParams>("CDistortionCorrectionParams", {500, 500, 0, 0, 0, 0, 0, 2,  100, 0, 0, 0, 0,
                                                                         0,   0,   0, 0, 0, 0, 1, 50, 0,   0, 0, 0}),
        Row<CDNGLensCorrectionParams>("CDNGLensCorrectionParams", {0, 0, 0, 0, 0, 0, 0}),
        Row<CVignetteCorrectionParams>("CVignetteCorrectionParams", {50, 0, 65535, 0, 0, 0, 0, 0, 0, 0}),
        Row<CRedEyeParams>("CRedEyeParams", {0, 0, 0}),
        // Repair tools.
        Row<CInpaintParams>("CInpaintParams", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Row<CRepairBrushParams>("CRepairBrushParams", {0, 0, 0, 0, 0, 0}),
        Row<COutsideInParams>("COutsideInParams", {0, 1, 0, 0, 0, 0, 0}),
    };
}

} // namespace

TEST(ParamFamilies, DefaultsOfEveryClass)
{
    for (const Case& c : Cases())
        EXPECT_EQ(c.defaults(), c.expected) << c.name;
}

TEST_F(ImagingTest, EveryMemberIsComparedAndCopied)
{
    const CDIBPtr dib = Factory().GetDIB(2, 2, 24);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        c.members(dib);
    }
}

TEST_F(ImagingTest, ClonesGiveBackEveryReference)
{
    const CDIBPtr output = Factory().GetDIB(2, 2, 24);
    const CDIBPtr member = Factory().GetDIB(2, 2, 8);
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        c.references(output, member);
    }
}

TEST(ParamFamilies, NamedKernels)
{
    struct KernelCase {
        int number;
        std::u16string name;
        std::vector<std::int32_t> coefficients; ///< the first Size x Size
        std::int32_t size, divisor, bias;
    };
    const KernelCase cases[] = {
        {0, u"Blur 3X3", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, 1, 0},
        {3, u"Edge Detect 3x3", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 3, 1, 0},
        {8, u"Sobel North 3x3", {-1, -2, -1, 0, 0, 0, 1, 2, 1}, 3, 1, 0},
        {12, u"Sobel NorthEast 3x3", {-1, -2, 1, 0, -1, 2, 1, 0, 0}, 3, 1, 0},
        {30, u"Emboss 3x3", {-1, 0, 1, -1, 0, 1, -1, 0, 1}, 3, 1, 128},
        {31, u"Tint 3x3", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 3, 30, 0},
        {28,
         u"OutlineTrace 5x5",
         {1, 1, 1, 1, 1, 1, -3, -3, -3, 1, 1, -3, 10, 1, -3, 1, -3, -3, -3, 1, 1, 1, 1, 1, 1},
         5,
         1,
         0},
    };
    for (const KernelCase& c : cases) {
        ConvolutionKernel k;
        ASSERT_EQ(ApplyNamedKernel(k, c.number), 1) << c.number;
        EXPECT_EQ(std::u16string(k.Name.data()), c.name);
        EXPECT_EQ(std::vector<std::int32_t>(k.Coefficients.begin(), k.Coefficients.begin() + c.size * c.size),
                  c.coefficients)
            << c.number;
        for (std::size_t i = static_cast<std::size_t>(c.size * c.size); i < k.Coefficients.size(); ++i)
            EXPECT_EQ(k.Coefficients[i], 0) << c.number;
        EXPECT_EQ(std::make_tuple(k.Size, k.Divisor, k.Bias, k.Number),
                  std::make_tuple(c.size, c.divisor, c.bias, c.number));
    }
    // Every large kernel sums as the library says (so no row was lost or doubled).
    const std::pair<int, int> sums[] = {{1, 25}, {2, 49}, {19, 60}, {21, -7}, {23, 577}, {24, 140}, {26, 7}, {27, 1}};
    for (const auto& [number, sum] : sums) {
        const ConvolutionKernel k = NamedKernel(number);
        int total = 0;
        for (std::int32_t v : k.Coefficients)
            total += v;
        EXPECT_EQ(total, sum) << number;
    }
    for (int number : {-1, 33, 1000}) {
        ConvolutionKernel k = NamedKernel(8);
        EXPECT_EQ(ApplyNamedKernel(k, number), 0);
        EXPECT_TRUE(k == NamedKernel(8)) << "a refused number leaves the record";
    }
}

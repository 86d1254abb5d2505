#include "TextureTestSupport.h"

#include "imaging/filters/blur/CClouds.h"
#include "imaging/filters/blur/CRadialBlur.h"
#include "imaging/filters/blur/CRadialWaves.h"
#include "imaging/filters/blur/CShear.h"
#include "imaging/filters/blur/CZoomBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orquil::test;

namespace {

CCloudParams PageClouds()
{
    CCloudParams params;
    params.octaves = 6;
    params.persistence = 0.6;
    params.frequency = 0.05;
    params.cover = 10;
    params.sharpness = 0.98;
    return params;
}

} // namespace

TEST_F(ImagingTest, CloudsDependOnlyOnTheirSettings)
{
    CCloudParams params = PageClouds();
    const CDIBPtr a = RunFilter<CClouds>(Random24(40, 30, 1), params);
    const CDIBPtr b = RunFilter<CClouds>(Random24(40, 30, 2), params);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(SameImagePixels(a, b)) << "same settings, other pixels, same clouds";

    // No octave reaches row 0 or column 0: n = 0 there, v = trunc(-127.5) = -127.
    const int density = static_cast<int>(255.0 - std::pow(params.sharpness, 127.0 - params.cover) * 255.0);
    bool varies = false;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(PixelAt(a, i, 0)[0], density) << "row 0, column " << i;
        EXPECT_EQ(PixelAt(a, 0, i % 30)[1], density) << "column 0, row " << i % 30;
        varies |= PixelAt(a, i, 15)[0] != density;
    }
    EXPECT_TRUE(varies);
}

TEST_F(ImagingTest, CloudsEdgeSettings)
{
    CCloudParams params = PageClouds();
    params.frequency = 16.0; // above 15: no octave at all
    const CDIBPtr flat = RunFilter<CClouds>(Random24(9, 7, 1), params);
    const int density = static_cast<int>(255.0 - std::pow(params.sharpness, 127.0 - params.cover) * 255.0);
    EXPECT_TRUE(SameImagePixels(flat, Flat24(9, 7, density, density, density)));

    params = PageClouds();
    params.sharpness = 1.0; // every density 255 - 255
    EXPECT_TRUE(SameImagePixels(RunFilter<CClouds>(Random24(9, 7, 1), params), Flat24(9, 7, 0, 0, 0)));

    // Settings from outside: none may crash or divide by zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double frequency : {0.0, -1.0, nan, 1e-30}) {
        params = PageClouds();
        params.frequency = frequency;
        RunFilter<CClouds>(Random24(5, 4, 1), params);
    }
    for (double persistence : {nan, -1.0, 1e300}) {
        params = PageClouds();
        params.persistence = persistence;
        EXPECT_TRUE(RunFilter<CClouds>(Random24(5, 4, 1), params));
    }
    params = PageClouds();
    params.octaves = 1 << 30;
    EXPECT_TRUE(RunFilter<CClouds>(Random24(5, 4, 1), params));
    CancelAfter cancel;
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CClouds>(Random24(5, 4, 1), params));
}

TEST_F(ImagingTest, RadialAndZoomBlurWithoutLengthReproduceTheSource)
{
    const CDIBPtr input = Random24(31, 23, 6);
    for (int direction : {0, 1}) {
        for (const auto& [cx, cy] : {std::pair{500, 500}, std::pair{-700, 2400}, std::pair{1000, 0}}) {
            CRadialBlurParams radial;
            radial.angle = 0;
            radial.direction = direction;
            radial.centerX = cx;
            radial.centerY = cy;
            // Pixels no circle reaches stay unwritten: start from a copy to compare.
            CDIBPtr out = RunFilter<CRadialBlur>(input, radial);
            ASSERT_TRUE(out) << cx << "," << cy;
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 31; ++x)
                    ASSERT_EQ(std::memcmp(PixelAt(out, x, y), PixelAt(input, x, y), 3), 0) << x << "," << y;

            CZoomBlurParams zoom;
            zoom.length = 0;
            zoom.direction = direction;
            zoom.centerX = cx;
            zoom.centerY = cy;
            EXPECT_TRUE(SameImagePixels(RunFilter<CZoomBlur>(input, zoom), input)) << cx << "," << cy;
        }
    }
}

TEST_F(ImagingTest, RadialAndZoomBlurAverageAlongTheirPaths)
{
    const CDIBPtr input = Random24(40, 40, 7);
    for (int direction : {0, 1}) {
        CRadialBlurParams radial;
        radial.direction = direction;
        const CDIBPtr spun = RunFilter<CRadialBlur>(input, radial);
        CZoomBlurParams zoom;
        zoom.direction = direction;
        const CDIBPtr zoomed = RunFilter<CZoomBlur>(input, zoom);
        ASSERT_TRUE(spun && zoomed);
        EXPECT_FALSE(SameImagePixels(spun, input));
        EXPECT_FALSE(SameImagePixels(zoomed, input));
    }
    // A flat picture stays flat: every window averages equal colours (edges included).
    const CDIBPtr flat = Flat24(21, 17, 10, 150, 240);
    CRadialBlurParams radial;
    radial.angle = 300;
    EXPECT_TRUE(SameImagePixels(RunFilter<CRadialBlur>(flat, radial), flat));
    CZoomBlurParams zoom;
    zoom.length = 1000;
    EXPECT_TRUE(SameImagePixels(RunFilter<CZoomBlur>(flat, zoom), flat));
    for (int huge : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        radial.angle = huge;
        radial.centerX = huge;
        EXPECT_TRUE(RunFilter<CRadialBlur>(Random24(6, 5, 1), radial));
        zoom.length = huge;
        zoom.centerY = huge;
        EXPECT_TRUE(RunFilter<CZoomBlur>(Random24(6, 5, 1), zoom));
    }
}

TEST_F(ImagingTest, RadialWavesAndShearIdentities)
{
    const CDIBPtr input = Random24(33, 27, 3);
    CRadialWavesParams waves;
    waves.waves = 500; // k = 0: no displacement, no shading
    EXPECT_TRUE(SameImagePixels(RunFilter<CRadialWaves>(input, waves), input));
    waves = CRadialWavesParams();
    waves.amplitude = 0;
    waves.shading = 0;
    EXPECT_TRUE(SameImagePixels(RunFilter<CRadialWaves>(input, waves), input));

    // keepOutside 0 with a large amplitude: some pixels take the fill colour; with 1, none does.
    const CDIBPtr flat = Flat24(33, 27, 1, 2, 3);
    waves = CRadialWavesParams();
    waves.amplitude = 5000;
    waves.shading = 0;
    waves.keepOutside = 0;
    waves.fillColor = RGB(200, 100, 50);
    const CDIBPtr filled = RunFilter<CRadialWaves>(flat, waves);
    waves.keepOutside = 1;
    EXPECT_TRUE(SameImagePixels(RunFilter<CRadialWaves>(flat, waves), flat));
    ASSERT_TRUE(filled);
    bool sawFill = false;
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 33; ++x)
            sawFill |= PixelAt(filled, x, y)[0] == 50 && PixelAt(filled, x, y)[2] == 200;
    EXPECT_TRUE(sawFill);

    for (int vertical : {0, 1})
        for (int interpolation : {0, 1, 2}) {
            CShearParams shear;
            shear.vertical = vertical;
            shear.interpolation = interpolation;
            shear.amount = 0;
            EXPECT_TRUE(SameImagePixels(RunFilter<CShear>(input, shear), input)) << vertical << interpolation;
            shear.amount = 200;
            const CDIBPtr slanted = RunFilter<CShear>(input, shear);
            ASSERT_TRUE(slanted);
            EXPECT_FALSE(SameImagePixels(slanted, input));
            // The middle row (or column) stays.
            if (!vertical)
                EXPECT_EQ(std::memcmp(slanted->GetScanLine(13), input->GetScanLine(13), 3 * 33), 0) << interpolation;
            else
                for (int y = 0; y < 27; ++y)
                    EXPECT_EQ(std::memcmp(PixelAt(slanted, 16, y), PixelAt(input, 16, y), 3), 0) << y;
        }
}

TEST_F(ImagingTest, SharedOutputStripsWriteOnlyTheirRows)
{
    const CDIBPtr input = Random24(20, 30, 4);
    CRadialWavesParams waves;
    CShearParams shear;
    for (int which = 0; which < 2; ++which) {
        CFilterParams& params = which == 0 ? static_cast<CFilterParams&>(waves) : shear;
        CDIBPtr shared = Flat24(20, 30, 7, 7, 7);
        params.outputDIB = shared;
        params.firstRow = 10;
        params.endRow = 17;
        CDIBPtr output;
        CDIBPtr result;
        if (which == 0) {
            CRadialWaves filter;
            result = filter.Run(output, input, params);
        } else {
            CShear filter;
            result = filter.Run(output, input, params);
        }
        ASSERT_TRUE(result.IsSameDIB(shared));
        for (int y = 0; y < 30; ++y) {
            const bool untouched = std::all_of(shared->GetScanLine(y), shared->GetScanLine(y) + 60,
                                               [](BYTE v) { return v == 7; });
            EXPECT_EQ(untouched, y < 10 || y >= 17) << which << " row " << y;
        }
        params.outputDIB = CDIBPtr();
    }
}

TEST_F(ImagingTest, TinyPicturesAndFailingAllocationsNeverCrash)
{
    CCloudParams clouds;
    clouds.octaves = 3;
    clouds.persistence = 0.5;
    clouds.frequency = 0.2;
    clouds.sharpness = 0.98;
    CRadialBlurParams radial;
    CZoomBlurParams zoom;
    CRadialWavesParams waves;
    CShearParams shear;
    const std::vector<std::function<CDIBPtr(const CDIBPtr&)>> filters = {
        [&](const CDIBPtr& in) { return RunFilter<CClouds>(in, clouds); },
        [&](const CDIBPtr& in) { return RunFilter<CRadialBlur>(in, radial); },
        [&](const CDIBPtr& in) { return RunFilter<CZoomBlur>(in, zoom); },
        [&](const CDIBPtr& in) { return RunFilter<CRadialWaves>(in, waves); },
        [&](const CDIBPtr& in) { return RunFilter<CShear>(in, shear); },
    };
    for (std::size_t i = 0; i < filters.size(); ++i) {
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{1, 9}, std::pair{9, 1}}) {
            const CDIBPtr out = filters[i](Random24(w, h, 2));
            ASSERT_TRUE(out) << i << ": " << w << " x " << h;
            EXPECT_EQ(out->GetWidth(), w);
        }
        for (int failing = 1; failing <= 2; ++failing) {
            const CDIBPtr input = Random24(6, 5, 3);
            Factory().FailAllocationForTest(failing);
            const CDIBPtr out = filters[i](input); // null or a whole picture
            Factory().FailAllocationForTest(0);
            if (out) {
                EXPECT_EQ(out->GetHeight(), 5) << i;
            }
        }
    }
}

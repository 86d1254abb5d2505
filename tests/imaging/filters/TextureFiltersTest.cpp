/*
 * Runs the cloud, radial blur, zoom blur, radial wave and shear filters over small 24-bit pictures
 * and checks properties that need no stored images: settings without effect give back the source,
 * flat pictures stay flat, and extreme settings still end. For the two blurs it also holds slow
 * reference versions that gather each averaging window afresh through WriteAverage and must agree
 * with the filters byte for byte. Truncation, walking order and writing order in those references
 * are therefore part of the expected result. Most tests go through RunFilter, which gives null for
 * a cancelled run; the strip test calls Run directly to write into a buffer it shares.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/blur/CClouds.h"
#include "imaging/filters/blur/CRadialBlur.h"
#include "imaging/filters/blur/CRadialWaves.h"
#include "imaging/filters/blur/CShear.h"
#include "imaging/filters/blur/CZoomBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <vector>
#include <cstring>
#include <limits>

using namespace orquil::test;

namespace {

// The common starting point for the cloud tests, which then change single fields. Cover 10 and
// sharpness 0.98 also fix the density expected where the noise is 0.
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
    // The two inputs differ only in their random seed, so equal results show that the source
    // pixels play no part.
    CCloudParams params = PageClouds();
    const CDIBPtr a = RunFilter<CClouds>(Random24(40, 30, 1), params);
    const CDIBPtr b = RunFilter<CClouds>(Random24(40, 30, 2), params);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(SameImagePixels(a, b)) << "same settings, other pixels, same clouds";

    // No octave reaches row 0 or column 0: n = 0 there, v = trunc(-127.5) = -127.
    const int density = static_cast<int>(255.0 - std::pow(params.sharpness, 127.0 - params.cover) * 255.0);
    // With these settings the density is 255 - 0.98^(127 - 10) x 255 = 255 - 23.99, truncated to
    // 231. The flag guards against a picture that is 231 throughout, which would pass the two edge
    // checks.
    bool varies = false;
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(PixelAt(a, i, 0)[0], density) << "row 0, column " << i;
        // There are 40 columns but only 30 rows, so the remainder keeps the row index inside the
        // picture; rows 0 to 9 are simply checked twice.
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
    // The result is dropped because a null is acceptable for these frequencies; what counts is
    // that the run ends. The persistence loop below asks for more, namely a picture each time.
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
    // params still carries the huge octave count from above, so the cancelled run starts from
    // those settings too. A cancelled run must give null and not a partly drawn picture.
    CancelAfter cancel;
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CClouds>(Random24(5, 4, 1), params));
}

TEST_F(ImagingTest, RadialAndZoomBlurWithoutLengthReproduceTheSource)
{
    const CDIBPtr input = Random24(31, 23, 6);
    for (int direction : {0, 1}) {
        // Centres are in thousandths of the picture's size and may lie outside it: on 31 x 23,
        // -700 gives column -21 and 2400 gives row 55. The last pair sits on a corner, one column
        // past the last pixel.
        for (const auto& [cx, cy] : {std::pair{500, 500}, std::pair{-700, 2400}, std::pair{1000, 0}}) {
            CRadialBlurParams radial;
            // An angle of 0 leaves a window of one sample, so each pixel written is its own
            // average. A zoom length of 0 comes to the same below.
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
    // Only a picture is asked for here, not its content: the aim is that converting and
    // multiplying such values neither fails nor runs on without end. One blur gets the extreme as
    // its column centre, the other as its row centre.
    for (int huge : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        radial.angle = huge;
        radial.centerX = huge;
        EXPECT_TRUE(RunFilter<CRadialBlur>(Random24(6, 5, 1), radial));
        zoom.length = huge;
        zoom.centerY = huge;
        EXPECT_TRUE(RunFilter<CZoomBlur>(Random24(6, 5, 1), zoom));
    }
}

namespace {

// One step of a walk along a circle or ray: the colour read there and the pixel it came from. gap
// is set on the first sample after the walk has been outside the picture, so a window can tell
// that its neighbour in the list is not its neighbour on the circle.
struct PathSample {
    int b, g, r, x, y;
    bool gap;
};

// Averages the samples named by the window and writes the result at one pixel. The samples hold
// colours read from the input, so pixels already written to the output cannot feed a later
// average. An index that occurs twice in the window weighs twice.
void WriteAverage(const CDIBPtr& out, const std::vector<PathSample>& samples, const std::vector<int>& window,
                  const PathSample& at)
{
    int sums[3] = {0, 0, 0};
    for (int k : window) {
        sums[0] += samples[k].b;
        sums[1] += samples[k].g;
        sums[2] += samples[k].r;
    }
    // Guards the division: an empty window would write black. Both callers put the sample itself
    // in the window first whenever their length is at least 1.
    const int count = window.empty() ? 1 : static_cast<int>(window.size());
    BYTE* p = out->GetScanLine(at.y) + 3 * at.x;
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<BYTE>(sums[c] / count);
}

// The spin blur by its window rule alone: every window walked afresh.
CDIBPtr PlainRadialBlur(const CDIBPtr& input, const CRadialBlurParams& params)
{
    const int width = input->GetWidth(), height = input->GetHeight();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    // Truncated, not rounded: 500 on 37 x 29 gives 18.5 and 14.5, so the centre is column 18, row
    // 14.
    const int cx = static_cast<int>(params.centerX * 0.001 * width), cy = static_cast<int>(params.centerY * 0.001 * height);
    // Finds the distance to the farthest corner so that the circles reach the whole picture. For
    // 37 x 29 and centre (18, 14) that is corner (37, 29) at 24.2, truncated to 24, and the radii
    // run from 0 to 25.
    long long farthest = 0;
    for (const auto& [px, py] : {std::pair{0, 0}, std::pair{width, 0}, std::pair{0, height}, std::pair{width, height}})
        farthest = std::max<long long>(farthest, static_cast<long long>(std::sqrt(double(px - cx) * (px - cx) +
                                                                                    double(py - cy) * (py - cy))));
    const int radii = static_cast<int>(2 + farthest);
    // Circles go from the inside out, and neighbouring ones share pixels. The larger radius writes
    // last and wins, so turning the order round would change the picture.
    for (int r = 0; r < radii; ++r) {
        std::vector<PathSample> samples;
        bool gap = false;
        // The angle step moves about 0.4 pixel along the arc, so a pixel usually appears in
        // several samples and weighs accordingly. At radius 0 the step is a quarter turn, and
        // because the loop's bound lies slightly above 2 pi the centre is taken five times.
        const double step = std::atan2(0.4, static_cast<double>(r));
        for (double theta = 0.0; theta < 6.2831854820251465; theta += step) {
            const int x = static_cast<int>(std::cos(theta) * r) + cx, y = static_cast<int>(std::sin(theta) * r) + cy;
            // Points outside give no sample but are remembered, so the next one inside carries the
            // break.
            if (x < 0 || x >= width || y < 0 || y >= height) {
                gap = true;
                continue;
            }
            const BYTE* p = PixelAt(input, x, y);
            samples.push_back({p[0], p[1], p[2], x, y, gap});
            gap = false;
        }
        const int n = static_cast<int>(samples.size());
        // The arc length in pixels, truncated, serves as the number of samples beyond the first:
        // radius 10 and angle 45 give 7.85, so the window has 8 samples. At radius 0 it has 1.
        const int length = static_cast<int>(r * params.angle * 0.0174532925) + 1;
        for (int l = 0; l < n; ++l) {
            std::vector<int> window;
            for (int k = 0; k < length; ++k) {
                // The circle is closed, so indices wrap at both ends. Going back, the remainder
                // may be negative in C++, hence the second step: l = 0, k = 1, n = 5 gives -1,
                // then 4. A window longer than the circle counts samples again.
                const int index = params.direction ? (l + k) % n : ((l - k) % n + n) % n;
                window.push_back(index);
                // The marked sample is itself averaged before the window stops; breaking before
                // the push would change the sums. A window that starts on a marked sample consists
                // of that sample alone.
                if (samples[index].gap)
                    break;
            }
            WriteAverage(out, samples, window, samples[l]);
        }
    }
    return out;
}

// The zoom blur by its window rule alone.
CDIBPtr PlainZoomBlur(const CDIBPtr& input, const CZoomBlurParams& params)
{
    const int width = input->GetWidth(), height = input->GetHeight();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    // Starts from a copy of the input, so a pixel that no ray writes keeps its source colour.
    for (int y = 0; y < height; ++y)
        std::memcpy(out->GetScanLine(y), input->GetScanLine(y), 3 * width);
    const int cx = static_cast<int>(params.centerX * 0.001f * width), cy = static_cast<int>(params.centerY * 0.001f * height);
    const double diag = std::sqrt(double(width) * width + double(height) * height);
    // The window is a fifth of the diagonal scaled by length / 1000, and at least one sample. On
    // 37 x 29 the diagonal is 47.01, so a length of 480 gives 4.51, truncated to 4.
    const int length = std::max(1, static_cast<int>(params.length * 0.001 * diag * 0.2));
    // Walks from an edge point towards the centre in steps of one pixel, so sample 0 is the
    // outermost. An edge point that is the centre itself has distance 0 and gives no samples.
    const auto ray = [&](int ex, int ey) {
        const double dx = ex - cx, dy = ey - cy, d = std::sqrt(dx * dx + dy * dy), theta = std::atan2(dy, dx);
        std::vector<PathSample> samples;
        for (double t = d; d > 0 && t > 0; t -= 1.0) {
            const int x = static_cast<int>(std::cos(theta) * t) + cx, y = static_cast<int>(std::sin(theta) * t) + cy;
            // No gap mark is needed here: along a straight ray x and y each move one way only, so
            // the part inside the picture is a single piece.
            if (x >= 0 && x < width && y >= 0 && y < height) {
                const BYTE* p = PixelAt(input, x, y);
                samples.push_back({p[0], p[1], p[2], x, y, false});
            }
        }
        const int n = static_cast<int>(samples.size());
        for (int l = 0; l < n; ++l) {
            std::vector<int> window;
            for (int k = 0; k < length; ++k) {
                // Direction 1 gathers samples towards the edge, 0 towards the centre. A ray has
                // two ends, so the window is cut there instead of wrapping, and WriteAverage
                // divides by the samples it really has.
                const int index = params.direction ? l - k : l + k;
                if (index < 0 || index >= n)
                    break;
                window.push_back(index);
            }
            WriteAverage(out, samples, window, samples[l]);
        }
    };
    // The edges are taken in the order x = 0, y = height, x = width, y = 0, with both end points
    // included. Many rays cross the same pixels near the centre and the last one wins, so this
    // order has to stay as it is.
    for (int y = 0; y <= height; ++y)
        ray(0, y);
    for (int x = 0; x <= width; ++x)
        ray(x, height);
    for (int y = 0; y <= height; ++y)
        ray(width, y);
    for (int x = 0; x <= width; ++x)
        ray(x, 0);
    return out;
}

} // namespace

TEST_F(ImagingTest, RadialAndZoomBlurSlidingSumsEqualTheirWindowRule)
{
    const CDIBPtr input = Random24(37, 29, 11);
    // amount is the spin angle as it stands and a quarter of the zoom length. The centres include
    // one at column -11, outside the picture, so circles with gaps and rays that enter from
    // outside are compared too.
    struct Case {
        int cx, cy, amount, direction;
    } cases[] = {{500, 500, 45, 1}, {500, 500, 45, 0}, {200, 850, 120, 1}, {-300, 400, 30, 0}, {1000, 0, 300, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " " << c.amount << " " << c.direction);
        CRadialBlurParams radial;
        radial.centerX = c.cx;
        radial.centerY = c.cy;
        radial.angle = c.amount;
        radial.direction = c.direction;
        CDIBPtr spun = RunFilter<CRadialBlur>(input, radial);
        ASSERT_TRUE(spun);
        const CDIBPtr plainSpun = PlainRadialBlur(input, radial);
        // Pixels no circle reaches are left as the new buffer has them: compare those written.
        for (int y = 0; y < 29; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(std::memcmp(PixelAt(spun, x, y), PixelAt(plainSpun, x, y), 3), 0) << "spin " << x << "," << y;
        CZoomBlurParams zoom;
        zoom.centerX = c.cx;
        zoom.centerY = c.cy;
        zoom.length = 4 * c.amount;
        zoom.direction = c.direction;
        EXPECT_TRUE(SameImagePixels(RunFilter<CZoomBlur>(input, zoom), PlainZoomBlur(input, zoom)));
    }
}

TEST_F(ImagingTest, RadialWavesAndShearIdentities)
{
    const CDIBPtr input = Random24(33, 27, 3);
    CRadialWavesParams waves;
    waves.waves = 500; // k = 0: no displacement, no shading
    EXPECT_TRUE(SameImagePixels(RunFilter<CRadialWaves>(input, waves), input));
    // Back to the defaults, since a wave count of 500 alone would already hide any effect of the
    // two fields set next. Both must be 0: shading changes colours even where nothing is moved.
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
    // On a flat picture a displaced pixel brings the same colour, so with the outside kept and no
    // shading nothing may change, however large the amplitude.
    EXPECT_TRUE(SameImagePixels(RunFilter<CRadialWaves>(flat, waves), flat));
    ASSERT_TRUE(filled);
    bool sawFill = false;
    // Pixels are stored blue first, so RGB(200, 100, 50) shows as 50 in byte 0 and 200 in byte 2.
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
            // The shear pivots on the middle, 27 / 2 = 13 for rows and 33 / 2 = 16 for columns.
            // That line has to stay exact under each interpolation, while the picture as a whole
            // must change.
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
        // The cast makes both arms the same base type, so params refers to waves or shear itself
        // and the fields set below reach the filter's own parameter object.
        CFilterParams& params = which == 0 ? static_cast<CFilterParams&>(waves) : shear;
        // A uniform 7 serves as the marker for rows not yet written. The random input makes a
        // written row of sixty 7s practically impossible.
        CDIBPtr shared = Flat24(20, 30, 7, 7, 7);
        params.outputDIB = shared;
        params.firstRow = 10;
        // endRow is exclusive: rows 10 to 16 belong to the strip, and row 17 must still hold the
        // marker.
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
        // The filter has to hand back the shared buffer itself; an equal picture in a new buffer
        // would not do for strips.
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
    // The wrappers give five filter types one signature. They capture the parameters by reference,
    // so those must outlive the list.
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
        // Fails the first allocation, then the second. The input is made before the failure is
        // armed, so that the count starts inside the filter.
        for (int failing = 1; failing <= 2; ++failing) {
            const CDIBPtr input = Random24(6, 5, 3);
            Factory().FailAllocationForTest(failing);
            const CDIBPtr out = filters[i](input); // null or a whole picture
            // Disarmed at once, because a failure not used up by this filter could otherwise
            // strike the next input picture.
            Factory().FailAllocationForTest(0);
            if (out) {
                EXPECT_EQ(out->GetHeight(), 5) << i;
            }
        }
    }
}

/*
 * Repairs red eyes inside one rectangle of an image by finding reddish blobs that look like pupils
 * and pulling their pixels towards a target colour. A blurred copy supplies the redness
 * statistics, the threshold mask and the scores of the connected components, while the unblurred
 * source supplies the weights and the pixels. The steps depend on each other in order: statistics,
 * mask, labelling, flags, weight map, then the writing pass. Mask, labels and weights are indexed
 * relative to the rectangle, row by row, so image reads add rect.left and rect.top.
 */
#include "imaging/RedEye.h"

#include "core/DebugPrint.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

using Rgb = RedEyeRgb;

double Redness(const Rgb& p)
{
    return RednessMetric(p.red, p.green, p.blue);
}

// Types 0 to 4 choose a fixed dark colour and any other value falls back to the caller's colour. A
// COLORREF holds red in its lowest byte, so 0x302010 means red 0x10, green 0x20 and blue 0x30.
COLORREF TargetColor(int type, COLORREF color)
{
    switch (type) {
    case 0: return 0x101010;
    case 1: return 0x302010;
    case 2: return 0x002020;
    case 3: return 0x203010;
    case 4: return 0x202020;
    default: return color;
    }
}

// Pixel size and channel range are later derived from the depth alone, so just the two depths
// handled here may pass.
bool Fits(const CDIB& dib)
{
    const int bits = dib.GetBitCount();
    const DWORD compression = dib.GetHeader()->biCompression;
    return (bits == 24 || bits == 64) && (compression == BI_RGB || compression == BI_RGB16);
}

} // namespace

// Pixels outside the ellipse of the rectangle's box are skipped, so red in the corners has no
// influence on the threshold derived from these two numbers.
void GetRedEyeAreaStatistics(RedEyeAreaStatistics* statistics, const CDIB& image, int bitCount, const RECT& rect)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    double sum = 0.0, max = 0.0;
    int count = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!IsInsideEllipseBox(x, y, w, h))
                continue;
            const Rgb p = ReadRedEyePixel(image, bitCount, rect.left + x, rect.top + y, true);
            if (!IsRedCandidate(p.red, p.green, p.blue))
                continue;
            const double m = Redness(p);
            sum += m;
            max = std::max(max, m);
            ++count;
        }
    }
    // No candidate leaves the average not a number: no pixel then passes the mask's threshold.
    statistics->maxMetric = max;
    statistics->aveMetric = sum / count;
    DebugPrintf(u"GetRedEyeAreaStatistics: MaxMetric = %lf\n", statistics->maxMetric);
    DebugPrintf(u"GetRedEyeAreaStatistics: AveMetric = %lf\n", statistics->aveMetric);
}

// Unlike the statistics, the mask covers the whole rectangle, corners included. A pixel exactly at
// the threshold stays 0.
std::vector<std::int32_t> BuildRedMask(const CDIB& image, int bitCount, const RECT& rect, double threshold)
{
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    std::vector<std::int32_t> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask[static_cast<std::size_t>(y) * w + x] =
                Redness(ReadRedEyePixel(image, bitCount, rect.left + x, rect.top + y, false)) > threshold ? 1 : 0;
    return mask;
}

// Scores each component as average redness times roundness times nearby highlight, then flags the
// best. Labels run from 1 while the vectors count from 0, hence the k - 1 throughout. An empty
// result means there were no components, which the caller treats as failure. The scores pointer
// may be null.
std::vector<int> GetComponentFlags(const CDIB& image, const RECT& rect, int bitCount,
                                   const CConnectedComponents& components, std::vector<double>* scores)
{
    const int n = components.GetCount();
    if (n <= 0)
        return {};
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    const double maxChannel = bitCount == 64 ? 65535.0 : 255.0;
    constexpr double kPi = 3.141592653589793;
    std::vector<double> score(static_cast<std::size_t>(n)), roundness(static_cast<std::size_t>(n)),
        aveRedness(static_cast<std::size_t>(n)), maxMinSample(static_cast<std::size_t>(n));
    // These totals, like the largest size below, feed the debug output and have no part in the
    // flags.
    double roundnessSum = 0.0, overallSum = 0.0, overallMax = 0.0;
    long long weightSum = 0, overallCount = 0;
    int largest = 0;

    for (int k = 1; k <= n; ++k) {
        const CConnectedComponents::Component& c = *components.GetComponent(k);
        const std::size_t i = static_cast<std::size_t>(k - 1);
        // Roundness: how well the component fills the circle of its smaller half-extent.
        const double a = c.nWidth / 2.0, b = c.nHeight / 2.0;
        const double radius2 = std::min(a, b) * std::min(a, b);
        const double area = kPi * a * b;
        int inside = 0, outside = 0, foreign = 0;
        for (int y = c.nMinY; y < c.nMaxY; ++y) {
            for (int x = c.nMinX; x < c.nMaxX; ++x) {
                const double dx = x - c.nCenterX, dy = y - c.nCenterY;
                const bool inCircle = dx * dx + dy * dy <= radius2;
                if (components.GetLabel(x, y) == k)
                    (inCircle ? inside : outside) += 1;
                else if (inCircle)
                    ++foreign;
            }
        }
        // A filled circle comes out near 2, because inside is then about equal to area. A filled
        // ellipse 20 wide and 4 high has radius2 4 and area 62.8; about 12 pixels fall inside and
        // 50 outside, giving (12 - 50) / 62.8 + 1, about 0.4.
        roundness[i] = area == 0.0 ? 0.0 : (inside - outside - foreign) / area + 1.0;
        roundnessSum += roundness[i] * c.nPixels;
        weightSum += c.nPixels;
        largest = std::max(largest, static_cast<int>(c.nPixels));

        // Redness of the component and the brightest highlight near it.
        const int dx = c.nWidth / 3, dy = c.nHeight / 3;
        // The search box grows by a third of the component's size on each side, since a highlight
        // may lie beside the red pixels. Clipping keeps it within the rectangle, and so within the
        // labels and the image.
        const int x0 = std::max(0, c.nMinX - dx), x1 = std::min(c.nMaxX + dx, W - 1);
        const int y0 = std::max(0, c.nMinY - dy), y1 = std::min(c.nMaxY + dy, H - 1);
        double sum = 0.0;
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Rgb p = ReadRedEyePixel(image, bitCount, rect.left + x, rect.top + y, false);
                // The smallest channel is high just for bright, nearly colourless pixels: (240,
                // 230, 235) gives 230 / 255 = 0.90 while pure red gives 0. Pixels of any label
                // count here, unlike the redness below.
                if (IsInsideEllipseBox(x - x0, y - y0, x1 - x0, y1 - y0))
                    maxMinSample[i] = std::max(maxMinSample[i], std::min({p.red, p.green, p.blue}) / maxChannel);
                if (components.GetLabel(x, y) != k)
                    continue;
                const double m = Redness(p);
                sum += m;
                ++count;
                overallMax = std::max(overallMax, m);
                overallSum += m;
                ++overallCount;
            }
        }
        if (count > 0)
            aveRedness[i] = sum / count;
        // Because the factors are multiplied, a red blob with no highlight near it scores close to
        // 0 however round it is.
        score[i] = c.nPixels < 10 ? 0.0 : aveRedness[i] * roundness[i] * maxMinSample[i];
    }

    std::vector<double> sorted = score;
    std::qsort(sorted.data(), sorted.size(), sizeof(double), CompareScoresDescending);
    // With scores 1.0, 0.8 and 0.5 the threshold is 0.8 and two components pass; with 1.0 and 0.5
    // it is 0.67 and one passes. Barring ties, no more than the best two are flagged.
    const double threshold = n > 1 ? std::max(0.67 * sorted[0], sorted[1]) : 0.67 * sorted[0];
    const double overallAverage = overallCount > 0 ? overallSum / static_cast<double>(overallCount) : 0.0;
    const double meanRoundness = weightSum > 0 ? roundnessSum / static_cast<double>(weightSum) : 0.0;
    DebugPrintf(u"GetComponentFlags: Average/Max Metrics: Redness = %5.3lf/%5.3lf Roundness = %5.3lf Combined = "
                u"%5.3lf Threshold = %4.3lf\n",
                overallAverage, overallMax, meanRoundness, overallAverage * meanRoundness, threshold);
    DebugPrintf(u"GetComponentFlags: Size Metrics:    Max = %4d Thresh = %4d\n", largest, 10);

    std::vector<int> flags(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        const CConnectedComponents::Component& c = *components.GetComponent(k);
        // The size is tested again because a threshold of 0 would otherwise admit the small
        // components, whose score was set to 0.
        flags[i] = c.nPixels >= 10 && score[i] >= threshold ? 1 : 0;
        DebugPrintf(u"GetComponentFlags: %c Component[%3d] Metrics: %4d Pels Redness-Ave = %5.3lf Roundness = "
                    u"%5.3lf MaxMinSample = %5.3lf Overall = %5.3lf \n",
                    flags[i] ? u'*' : u' ', k, c.nPixels, aveRedness[i], roundness[i], maxMinSample[i], score[i]);
    }
    DebugPrintf(u"GetComponentFlags:-------------------------------------------------\n");
    if (scores)
        *scores = score;
    return flags;
}

// Expects channels scaled to 0..1. Above a luma of 0.33 the metric is multiplied by y / 0.33,
// which is 1 at the limit, so there is no jump. A metric of 0.05 gives 0.35 at luma 0.2 and 0.7 at
// luma 0.66.
double RedEyeCorrectionWeight(double red, double green, double blue)
{
    const double y = 0.299 * red + 0.587 * green + 0.114 * blue;
    const double m = RednessMetric(red, green, blue);
    const double v = (y > 0.33 ? y * 3.0303030303030303 * m : m) * 7.0;
    // std::clamp would hand a NaN straight through, and it would then spread into the map's sums.
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

// Strength is expected as 0..1. Flags must hold one entry per component, in label order, as
// GetComponentFlags returns them.
std::vector<double> BuildCorrectionWeightMap(const CDIB& image, int bitCount, const RECT& rect,
                                             const CConnectedComponents& components, const std::vector<int>& flags,
                                             double strength)
{
    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    const double scale = bitCount == 64 ? 65535.0 : 255.0;
    std::vector<double> map(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), 0.0);
    // The outer edge of the soft zone, in units of the inner radii. It is at least 1.4 for a
    // strength that is not negative, which keeps f2 - 1 away from zero.
    const double f = strength + 1.4, f2 = f * f;
    for (int k = 1; k <= components.GetCount(); ++k) {
        if (!flags[static_cast<std::size_t>(k - 1)])
            continue;
        const CConnectedComponents::Component& c = *components.GetComponent(k);
        const double rx = c.nWidth / 3.0, ry = c.nHeight / 3.0;
        const int y0 = std::max(0, static_cast<int>(c.nCenterY - f * ry));
        const int y1 = std::min(static_cast<int>(c.nCenterY + f * ry + 0.5), H - 1);
        const int x0 = std::max(0, static_cast<int>(c.nCenterX - f * rx));
        const int x1 = std::min(static_cast<int>(c.nCenterX + f * rx + 0.5), W - 1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const Rgb p = ReadRedEyePixel(image, bitCount, rect.left + x, rect.top + y, false);
                double w = RedEyeCorrectionWeight(p.red / scale, p.green / scale, p.blue / scale);
                const double ex = (x - c.nCenterX) / rx, ey = (y - c.nCenterY) / ry;
                const double e = ex * ex + ey * ey;
                // Full weight holds inside the inner ellipse, then fades linearly in the squared
                // distance to 0 at f2. With strength 0.707, f2 is about 4.44, so a pixel at e = 2
                // keeps about 71 percent.
                if (e > 1.0)
                    w = e > f2 ? 0.0 : w * (f2 - e) / (f2 - 1.0);
                double& cell = map[static_cast<std::size_t>(y) * W + x];
                // Neighbouring components may overlap; their weights add up but stop at full
                // correction.
                cell = std::min(1.0, cell + w);
            }
        }
    }
    // Scaling comes after the cap, so strength is the upper limit for the whole map, overlaps
    // included.
    for (double& cell : map)
        cell *= strength;
    return map;
}

// Returns FALSE for unsuitable images, when nothing was found, or when progress stops the work.
// Pixels of the destination outside the rectangle are not touched, so the caller must have filled
// them beforehand.
BOOL CorrectRedEyeByComponents(const CDIBPtr& source, const CDIBPtr& destination, const RECT& rect, int strength,
                               int type, COLORREF color, ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !source.IsValid() || !destination.IsValid() || !Fits(*source) || !Fits(*destination))
        return FALSE;
    const CDIB& src = *source.Get();
    CDIB& dst = *destination.Get();
    const int bits = src.GetBitCount();
    // The rectangle must lie in both images, which must match, so no read or write leaves them.
    if (dst.GetBitCount() != bits || dst.GetWidth() != src.GetWidth() || dst.GetHeight() != src.GetHeight() ||
        rect.right < rect.left || rect.bottom < rect.top || rect.left < 0 || rect.top < 0 ||
        rect.right > src.GetWidth() || rect.bottom > src.GetHeight())
        return FALSE;

    CDIBPtr copy = factory->CopyDIB(source);
    if (!copy)
        return FALSE;
    CGaussianBlur blur;
    CGaussianBlurParams blurParams;
    blurParams.Radius = 1.0f;
    CDIBPtr blurred;
    blur.Apply(blurred, copy, blurParams);
    copy = CDIBPtr();
    // Later reads of the blurred image use the source's depth, so a result of another depth cannot
    // be used.
    if (!blurred || blurred->GetBitCount() != bits)
        return FALSE;

    const int W = rect.right - rect.left, H = rect.bottom - rect.top;
    std::vector<double> weights;
    // Every map is made before the first pixel is written, so running out of memory leaves the
    // destination as it was.
    try {
        RedEyeAreaStatistics stats;
        GetRedEyeAreaStatistics(&stats, *blurred, bits, rect);
        // The two factors add up to 1, which places the threshold between average and maximum,
        // nearer the average. A maximum of 1.0 and an average of 0.5 give about 0.61.
        const double threshold = stats.maxMetric * 0.21568627450980393 + stats.aveMetric * 0.7843137254901961;
        const std::vector<std::int32_t> mask = BuildRedMask(*blurred, bits, rect, threshold);
        CConnectedComponents components;
        if (!components.SetMap(mask.data(), W, H) || !components.Label(1))
            return FALSE;
        const std::vector<int> flags = GetComponentFlags(*blurred, rect, bits, components, nullptr);
        if (flags.empty())
            return FALSE;
        // The root lifts low settings: 25 becomes 0.5 and 100 becomes 1. Negative values count as
        // 0, and values over 100 count as 50, giving 0.707.
        const double s = std::sqrt((strength > 100 ? 50 : std::max(strength, 0)) * 0.01);
        weights = BuildCorrectionWeightMap(src, bits, rect, components, flags, s);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }

    const COLORREF target = TargetColor(type, color);
    const std::size_t pixelBytes = bits / 8;
    for (int i = 0; i < H; ++i) {
        const BYTE* in = src.GetScanLine(rect.top + i);
        BYTE* out = dst.GetScanLine(rect.top + i);
        for (int j = 0; j < W; ++j) {
            const std::size_t at = static_cast<std::size_t>(rect.left + j) * pixelBytes;
            PullPixelToColor(in + at, out + at, bits, weights[static_cast<std::size_t>(i) * W + j], target);
        }
        // Called after the row is written, so a stop leaves rows 0 to i corrected in the
        // destination.
        if (progress && progress(user, i, H) == 0)
            return FALSE;
    }
    return TRUE;
}

/*
 * Maps every destination pixel back to a source position, samples the picture there and, where
 * asked, lowers the saturation of fringe colours near edges. Run copies the input when no
 * correction is set; otherwise it has UpdateEdgeMask prepare the cached mask if defringing is on
 * and hands over to IP_DistortionCorrection. That routine fills one Pass with geometry, lookup
 * table and row pointers, which the threads of the row loop then only read. For each row PlanRow
 * first settles positions and border treatment, then RunRow samples and defringes. The mask must
 * exist before the pass starts, and the row code counts on the thread rounding downward.
 */
#include "imaging/develop/corrections/CDistortionCorrection.h"

#include "core/DeltaTimer.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FastScaling.h"
#include "imaging/HslConversion.h"
#include "imaging/InterpolationKernels.h"
#include "imaging/develop/PictureFingerprint.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/LensModel.h"

#include <omp.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Far enough outside any picture for the fill to apply, small enough for the samplers' int maths.
constexpr double kMostOffset = 1.0e7;

// NaN and both infinities become the negative limit, so a failed calculation lands outside the
// picture and is treated like any other border pixel.
inline double Bound(double v)
{
    return std::isfinite(v) ? std::clamp(v, -kMostOffset, kMostOffset) : -kMostOffset;
}

// Conversion under the pass's rounding mode (down); every value converted here is bounded.
inline int ModeRound(double v)
{
#if defined(__SSE2__)
    // The result follows the thread's current rounding mode: under FE_DOWNWARD 2.7 gives 2 and
    // -0.3 gives -1. A plain cast would turn -0.3 into 0.
    return _mm_cvtsd_si32(_mm_set_sd(v));
#else
    return static_cast<int>(std::lrint(v));
#endif
}

inline WORD* Word(BYTE* row, int x)
{
    return reinterpret_cast<WORD*>(row + static_cast<std::size_t>(x) * 8);
}

// Everything one pass needs, set up by IP_DistortionCorrection before the parallel loop and shared
// by all its threads as const. The pointers are borrowed, so the filter, the parameters and the
// source bitmap have to outlive the loop.
struct Pass {
    int bits = 0;
    int width = 0; // of the region bitmap
    int height = 0;
    double fullW = 0;
    // Diagonal of the full picture; radii of the cubic model are divided by it, which makes them
    // independent of the picture size.
    double diag = 0;
    double cx = 0, cy = 0;
    // Place of the region bitmap in the full picture, rows counted from the bottom; both stay 0
    // when no region is used.
    int colOffset = 0, rowOffset = 0;
    // Source pixels per destination pixel: 0.5 enlarges the picture to twice its size.
    double q = 1.0;
    double k = 0.0;
    int model = 0;
    bool distortion = false, chromatic = false, defringe = false;
    double fRed = 1.0, fBlue = 1.0;
    int tableSize = 0; // A
    std::vector<float> table;
    float strength = 0.0f;
    double targetHue = 0.8;
    // Blue, green, red, the byte order of a 24-bit pixel; fill64 below holds red first.
    BYTE fill24[3] = {};
    BYTE fillGrey = 0;
    WORD fill64[3] = {};
    const CDistortionCorrectionParams* params = nullptr;
    const CDistortionCorrection* filter = nullptr;
    const BYTE* srcBase = nullptr;
    int srcStride = 0;
    std::vector<BYTE*> srcRows;
    const CDIB* mask = nullptr;
};

// Source positions of the three channels in pixels of the region bitmap, not of the full picture.
// They coincide unless red and blue are scaled against green.
struct Positions {
    double xg, yg, xr, yr, xb, yb;
};

// Radius factor of the inverse cubic from the table.
inline double TableFactor(const Pass& p, double rho)
{
    // Radius 0 would divide by zero below; the centre stays where it is.
    if (rho <= 0.0)
        return 1.0;
    // The table stores the solved radius for evenly spaced radii from 0 to 1. With a tableSize of
    // 50000 a rho of 0.25 reads entry 12500, and dividing that entry by rho gives the factor for
    // dx and dy.
    const float scaled = static_cast<float>(p.tableSize * rho);
    const int index = std::clamp(ModeRound(scaled), 0, p.tableSize);
    return p.table[static_cast<std::size_t>(index)] / rho;
}

// Works from the destination pixel back to the source, so each output pixel gets exactly one
// position and no holes appear. The offsets from the centre are taken in full-picture coordinates,
// which lets separate regions of one picture fit together; adding cxr and cyr brings the result
// back into the region bitmap.
Positions SourcePositions(const Pass& p, int r, int c)
{
    double dy = (p.rowOffset + r - p.cy) * p.q;
    double dx = (p.colOffset + c - p.cx) * p.q;
    const double cxr = p.cx - p.colOffset;
    const double cyr = p.cy - p.rowOffset;
    Positions s{};
    if (p.model == 2 && p.distortion) {
        dx *= p.q;
        dy *= p.q;
        const double rho = std::sqrt(dx * dx + dy * dy) * p.k / p.fullW;
        // atan(rho) / rho tends to 1 at the centre, where the division itself is undefined. At rho
        // 1 the factor is about 0.785, so the sample is taken nearer the centre.
        const double f = rho == 0.0 ? 1.0 : std::atan(rho) / rho;
        s.xg = s.xr = s.xb = dx * f + cxr;
        s.yg = s.yr = s.yb = dy * f + cyr;
        return s;
    }
    if (p.distortion) {
        // With the centre in the middle and q 1 a corner has radius 0.5; radius 1 is reached only
        // when the centre sits in the opposite corner.
        double rn = std::sqrt(dx * dx + dy * dy) / p.diag;
        if (!p.chromatic) {
            // Red and blue scale by exactly 1: their factor and position are green's.
            const double lg = TableFactor(p, std::min(rn, 1.0));
            s.xg = s.xr = s.xb = lg * dx + cxr;
            s.yg = s.yr = s.yb = lg * dy + cyr;
            return s;
        }
        double rR = p.fRed * rn;
        double rB = p.fBlue * rn;
        rn = std::min(rn, 1.0);
        // The table ends at radius 1. A red or blue radius beyond it falls back to green's, which
        // has just been limited to 1.
        if (rR > 1.0)
            rR = rn;
        if (rB > 1.0)
            rB = rn;
        const double lg = TableFactor(p, rn);
        const double lr = TableFactor(p, rR);
        const double lb = TableFactor(p, rB);
        s.xg = lg * dx + cxr;
        s.yg = lg * dy + cyr;
        // The channel scale enters twice: in the radius that selects the table factor and in the
        // offset that the factor multiplies.
        s.xr = p.fRed * dx * lr + cxr;
        s.yr = p.fRed * dy * lr + cyr;
        s.xb = p.fBlue * dx * lb + cxr;
        s.yb = p.fBlue * dy * lb + cyr;
        return s;
    }
    // Without distortion only the scale q and the channel factors act, so no table is needed; none
    // is built in that case.
    s.xg = dx + cxr;
    s.yg = dy + cyr;
    s.xr = p.fRed * dx + cxr;
    s.yr = p.fRed * dy + cyr;
    s.xb = p.fBlue * dx + cxr;
    s.yb = p.fBlue * dy + cyr;
    return s;
}

inline bool InsideX(const Pass& p, double x)
{
    // Half open, so that rounding down gives at most width - 1, a valid column for the unfiltered
    // sampling.
    return x >= 0.0 && x < p.width;
}
inline bool InsideY(const Pass& p, double y)
{
    return y >= 0.0 && y < p.height;
}

// Interpolation 0 or less takes the single pixel found by rounding down, 1 is bilinear and
// anything higher bicubic. A pixel marked outside goes to the bicubic sampler whatever the
// setting, with border smoothing forced on and the fill colour supplied.
void Sample24(const Pass& p, const Positions& s, BYTE* out, bool outside)
{
    const int interp = p.params->Interpolation;
    const COLORREF fill = p.params->FillColor;
    if (outside) {
        if (p.chromatic)
            InterpolateBicubicSplit24(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg, s.xr, s.yr, s.xb,
                                      s.yb, 1, fill);
        else
            InterpolateBicubic24(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg, 1, fill);
        return;
    }
    if (interp <= 0) {
        // Each channel is read at its own position; without colour correction the three positions
        // are equal and this copies one pixel.
        out[1] = p.srcRows[ModeRound(s.yg)][ModeRound(s.xg) * 3 + 1];
        out[2] = p.srcRows[ModeRound(s.yr)][ModeRound(s.xr) * 3 + 2];
        out[0] = p.srcRows[ModeRound(s.yb)][ModeRound(s.xb) * 3 + 0];
    } else if (interp == 1) {
        if (p.chromatic)
            InterpolateBilinearSplit24(p.srcRows.data(), out, p.width, p.height, s.xr, s.yr, s.xb, s.yb, s.xg, s.yg);
        else
            InterpolateQuarterBilinear24(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg);
    } else if (p.chromatic) {
        InterpolateBicubicSplit24(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg, s.xr, s.yr, s.xb, s.yb,
                                  p.params->SmoothBorder, fill);
    } else {
        InterpolateBicubic24(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg, p.params->SmoothBorder, fill);
    }
}

void SampleGrey(const Pass& p, const Positions& s, BYTE* out, bool outside)
{
    const int interp = p.params->Interpolation;
    if (outside) {
        InterpolateBicubic8(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg, 1, p.fillGrey);
        return;
    }
    if (interp <= 0)
        out[0] = p.srcRows[ModeRound(s.yg)][ModeRound(s.xg)];
    else if (interp == 1)
        InterpolateQuarterBilinear8(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg);
    else
        InterpolateBicubic8(p.srcBase, p.srcStride, out, p.width, p.height, s.xg, s.yg, p.params->SmoothBorder,
                            p.fillGrey);
}

void Sample64(const Pass& p, const Positions& s, WORD* out, bool outside)
{
    const int interp = p.params->Interpolation;
    const COLORREF fill = p.params->FillColor;
    if (outside) {
        InterpolateBicubicSplit64(p.srcRows.data(), out, p.width, p.height, s.xg, s.yg, s.xr, s.yr, s.xb, s.yb, 1,
                                  fill);
        return;
    }
    if (interp <= 0) {
        const WORD* g = Word(p.srcRows[ModeRound(s.yg)], ModeRound(s.xg));
        if (!p.chromatic) {
            std::copy(g, g + 4, out);
            return;
        }
        // The fourth word has no position of its own and travels with green.
        out[1] = g[1];
        out[3] = g[3];
        out[0] = Word(p.srcRows[ModeRound(s.yr)], ModeRound(s.xr))[0];
        out[2] = Word(p.srcRows[ModeRound(s.yb)], ModeRound(s.xb))[2];
    } else if (interp == 1) {
        InterpolateBilinearSplit64(p.srcRows.data(), out, p.width, p.height, s.xr, s.yr, s.xb, s.yb, s.xg, s.yg);
    } else {
        InterpolateBicubicSplit64(p.srcRows.data(), out, p.width, p.height, s.xg, s.yg, s.xr, s.yr, s.xb, s.yb,
                                  p.params->SmoothBorder, fill);
    }
}

// The hue weight of a pixel, 0 where the hue is too far from the target.
inline float FringeWeight(const Pass& p, float hue)
{
    // An exact hue match gives index 128, the peak of the weights; a distance of 0.1 gives 115.2,
    // cut to 115, with a weight of about 0.27. The index cannot exceed 128, so only the rising
    // half of the table is read.
    const int index = static_cast<int>(128.0 - std::fabs(hue - p.targetHue) * 128.0);
    if (index < 0 || index > 255)
        return 0.0f;
    return p.filter->HueWeight(index);
}

void Defringe24(const Pass& p, BYTE* px, int a)
{
    float h, s, l;
    RGBToHSL(px[2], px[1], px[0], &h, &s, &l);
    if (h < 0)
        return;
    const float w = FringeWeight(p, h);
    // Weights up to 0.1 are ignored, which limits the effect to hues within about 0.13 of the
    // target.
    if (w <= 0.1f)
        return;
    // With a 256, w 1 and strength 0.5 the saturation is halved. A product above 256 would make
    // the factor negative, hence the clamp at 0.
    const float s2 = std::clamp((1.0f - a * w * p.strength / 256.0f) * s, 0.0f, 1.0f);
    HSLToRGB(h, s2, l, &px[2], &px[1], &px[0]);
}

void Defringe64(const Pass& p, WORD* px, int a)
{
    const CDistortionCorrectionParams& prm = *p.params;
    // With channel gains the hue is judged on the balanced colour, while the pixel itself has to
    // stay unbalanced; the result is converted back at the end.
    const bool gains = prm.ChannelGains != 0;
    int red = px[0], green = px[1], blue = px[2];
    if (gains) {
        red = std::clamp(ModeRound(Bound(red * prm.Gains[0])), 0, 65535);
        green = std::clamp(ModeRound(Bound(green * prm.Gains[1])), 0, 65535);
        blue = std::clamp(ModeRound(Bound(blue * prm.Gains[2])), 0, 65535);
    }
    float h, s, l;
    RGBToHSL16(red, green, blue, &h, &s, &l);
    if (h < 0)
        return;
    const float w = FringeWeight(p, h);
    if (w <= 0.1f)
        return;
    const float s2 = std::clamp((1.0f - a * w * p.strength / 256.0f) * s, 0.0f, 1.0f);
    WORD r2, g2, b2;
    HSLToRGB16(h, s2, l, &r2, &g2, &b2);
    if (!gains) {
        px[0] = r2;
        px[1] = g2;
        px[2] = b2;
        return;
    }
    // Back from the balanced values: the balanced ratios applied to the unbalanced pixel, green kept.
    if (green == 0 || g2 == 0 || red == 0 || blue == 0)
        return;
    // Dividing by green's own change leaves green untouched and keeps the new ratios. If red falls
    // from 400 to 300 while green rises from 200 to 250, the stored red is multiplied by 0.75 *
    // 0.8 = 0.6.
    const double g = 1.0 / (double(g2) / green);
    const double rNew = (double(r2) / red) * g * px[0];
    const double bNew = (double(b2) / blue) * g * px[2];
    px[0] = static_cast<WORD>(std::clamp(std::trunc(Bound(rNew)), 0.0, 65535.0));
    px[2] = static_cast<WORD>(std::clamp(std::trunc(Bound(bNew)), 0.0, 65535.0));
}

// Defringe of a sampled pixel by the edge mask at its green position.
void DefringeAt(const Pass& p, const Positions& s, BYTE* px)
{
    // The mask has the geometry of the source, so it is looked up at the source position and not
    // at the destination column and row.
    const int mx = ModeRound(s.xg), my = ModeRound(s.yg);
    if (mx < 0 || my < 0 || mx >= p.mask->GetWidth() || my >= p.mask->GetHeight())
        return;
    const int m = p.mask->GetScanLine(my)[mx];
    const int a = p.params->ChannelGains ? m * 16 : m * 2;
    if (a == 0)
        return;
    if (p.bits == 24)
        Defringe24(p, px, a);
    else if (p.bits == 64)
        Defringe64(p, reinterpret_cast<WORD*>(px), a);
}

// What a destination pixel takes: a sample, the fill colour, or a sample of the filled border.
enum class Take : BYTE { Sample, Fill, Border };

// Decisions for one destination row, indexed by column. RunRow needs them complete before
// sampling, because it looks ahead for runs of plain samples.
struct RowPlan {
    std::vector<Positions> at;
    std::vector<Take> take;
    std::vector<double> xs, ys; // the green positions again, side by side for the row sampler
};

// The cubic model's green positions of a row without colour fringes, SourcePositions' sums
// column by column, two columns a step: the square roots and divisions of neighbours overlap.
void CubicRowPositions(const Pass& p, int r, double* xs, double* ys)
{
    const double dy = (p.rowOffset + r - p.cy) * p.q;
    const double cxr = p.cx - p.colOffset;
    const double cyr = p.cy - p.rowOffset;
    int c = 0;
#if defined(__SSE2__)
    const __m128d dy2 = _mm_set1_pd(dy * dy), vdy = _mm_set1_pd(dy);
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    for (; c + 2 <= p.width; c += 2) {
        const __m128d dx = _mm_mul_pd(_mm_sub_pd(_mm_setr_pd(p.colOffset + c, p.colOffset + c + 1), _mm_set1_pd(p.cx)),
                                      _mm_set1_pd(p.q));
        const __m128d rn = _mm_div_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), dy2)), _mm_set1_pd(p.diag));
        const __m128d rho = _mm_min_pd(rn, one);
        // This conversion also follows the rounding mode, so the pair picks the same table entries
        // as TableFactor does.
        const __m128i index = _mm_cvtps_epi32(_mm_cvtpd_ps(_mm_mul_pd(_mm_set1_pd(p.tableSize), rho)));
        const int i0 = std::clamp(_mm_cvtsi128_si32(index), 0, p.tableSize);
        const int i1 = std::clamp(_mm_cvtsi128_si32(_mm_srli_si128(index, 4)), 0, p.tableSize);
        const __m128d entry = _mm_setr_pd(p.table[static_cast<std::size_t>(i0)], p.table[static_cast<std::size_t>(i1)]);
        // The centre itself keeps its place: factor 1 where the radius is 0.
        const __m128d centre = _mm_cmple_pd(rho, zero);
        // Both lanes are divided even at radius 0; the compare mask then discards the 0 / 0 result
        // and puts 1 in its place.
        const __m128d factor = _mm_or_pd(_mm_and_pd(centre, one), _mm_andnot_pd(centre, _mm_div_pd(entry, rho)));
        _mm_storeu_pd(xs + c, _mm_add_pd(_mm_mul_pd(factor, dx), _mm_set1_pd(cxr)));
        _mm_storeu_pd(ys + c, _mm_add_pd(_mm_mul_pd(factor, vdy), _mm_set1_pd(cyr)));
    }
#endif
    // Takes the last column of an odd width, or the whole row where SSE2 is not available. Its
    // formula has to stay in step with the paired version above, or the last column would shift.
    for (; c < p.width; ++c) {
        const Positions s = SourcePositions(p, r, c);
        xs[c] = s.xg;
        ys[c] = s.yg;
    }
}

void PlanRow(const Pass& p, int r, RowPlan& plan)
{
    const CDistortionCorrectionParams& prm = *p.params;
    plan.at.resize(static_cast<std::size_t>(p.width));
    plan.take.resize(static_cast<std::size_t>(p.width));
    plan.xs.resize(static_cast<std::size_t>(p.width));
    plan.ys.resize(static_cast<std::size_t>(p.width));
    // Only here do the three channels share one cubic position, which is what the paired routine
    // computes.
    const bool cubicRow = p.distortion && p.model != 2 && !p.chromatic;
    if (cubicRow)
        CubicRowPositions(p, r, plan.xs.data(), plan.ys.data());
    for (int c = 0; c < p.width; ++c) {
        Positions s;
        if (cubicRow) {
            const double x = Bound(plan.xs[static_cast<std::size_t>(c)]);
            const double y = Bound(plan.ys[static_cast<std::size_t>(c)]);
            s = {x, y, x, y, x, y};
        } else {
            s = SourcePositions(p, r, c);
            s = {Bound(s.xg), Bound(s.yg), Bound(s.xr), Bound(s.yr), Bound(s.xb), Bound(s.yb)};
        }
        // One channel outside is enough to treat the whole pixel as border; otherwise its channels
        // would come from different sources.
        const bool xOut = !InsideX(p, s.xg) || !InsideX(p, s.xr) || !InsideX(p, s.xb);
        const bool yOut = !InsideY(p, s.yg) || !InsideY(p, s.yr) || !InsideY(p, s.yb);
        Take take = Take::Sample;
        if (xOut || yOut) {
            if (prm.KeepOwnPixel) {
                // The axes are handled separately: a pixel that is only too far left or right
                // takes its own column but keeps the corrected row. It remains a plain sample, and
                // all three channels move together.
                if (xOut)
                    s.xg = s.xr = s.xb = c;
                if (yOut)
                    s.yg = s.yr = s.yb = r;
            } else {
                // A blended border needs both bicubic sampling and SmoothBorder; in every other
                // case the pixel gets the flat fill colour.
                take = prm.Interpolation < 2 || prm.SmoothBorder == 0 ? Take::Fill : Take::Border;
            }
        }
        plan.at[static_cast<std::size_t>(c)] = s;
        plan.take[static_cast<std::size_t>(c)] = take;
        // Written back after bounding and replacement, because the row sampler reads these arrays
        // and not plan.at.
        plan.xs[static_cast<std::size_t>(c)] = s.xg;
        plan.ys[static_cast<std::size_t>(c)] = s.yg;
    }
}

// The plain samples of columns [c, end) of a 24-bit bicubic row without colour fringes, side by side.
void SampleRun24(const Pass& p, const RowPlan& plan, BYTE* out, int c, int end)
{
    InterpolateBicubicRow24(p.srcBase, p.srcStride, out + static_cast<std::size_t>(c) * 3, p.width, p.height,
                            plan.xs.data() + c, plan.ys.data() + c, end - c, p.params->SmoothBorder,
                            p.params->FillColor);
}

void RunRow(const Pass& p, const CDIB& dest, int r)
{
    // Kept per thread, so rows do not share a plan and its vectors are reused from one row to the
    // next.
    thread_local RowPlan plan;
    PlanRow(p, r, plan);
    BYTE* out = dest.GetScanLine(r);
    const CDistortionCorrectionParams& prm = *p.params;
    const int bpp = p.bits / 8;
    // Only this combination has a row sampler; the other formats and modes go pixel by pixel.
    const bool runs = p.bits == 24 && prm.Interpolation >= 2 && !p.chromatic;
    for (int c = 0; c < p.width; ++c) {
        const Take take = plan.take[static_cast<std::size_t>(c)];
        BYTE* px = out + static_cast<std::size_t>(c) * bpp;
        if (take == Take::Fill) {
            if (p.bits == 24)
                std::copy(p.fill24, p.fill24 + 3, px);
            else if (p.bits == 8)
                *px = p.fillGrey;
            else
                std::copy(p.fill64, p.fill64 + 3, reinterpret_cast<WORD*>(px));
            continue;
        }
        const Positions& s = plan.at[static_cast<std::size_t>(c)];
        const bool outside = take == Take::Border;
        if (runs && !outside) {
            // Extends the run up to the first filled or border pixel. With plain samples in
            // columns 3 to 9 end becomes 10, and c is set to 9 below so that the loop goes on at
            // 10.
            int end = c + 1;
            while (end < p.width && plan.take[static_cast<std::size_t>(end)] == Take::Sample)
                ++end;
            SampleRun24(p, plan, out, c, end);
            if (p.defringe && p.mask)
                for (int i = c; i < end; ++i)
                    DefringeAt(p, plan.at[static_cast<std::size_t>(i)], out + static_cast<std::size_t>(i) * 3);
            c = end - 1;
            continue;
        }
        if (p.bits == 24)
            Sample24(p, s, px, outside);
        else if (p.bits == 8)
            SampleGrey(p, s, px, outside);
        else
            Sample64(p, s, reinterpret_cast<WORD*>(px), outside);
        // Border samples are partly fill colour and are not defringed.
        if (p.defringe && !outside && p.mask)
            DefringeAt(p, s, px);
    }
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Used both for the mask's blur and for the strength in IP_DistortionCorrection, so the two agree.
// A radius of 3 at sizeScale 0.5 gives 2; small or non-finite results give 1.
float DefringeBlurRadius(const CDistortionCorrectionParams& params)
{
    const float scaled = params.DefringeRadius * params.sizeScale + 0.5f;
    return std::isfinite(scaled) ? std::max(scaled, 1.0f) : 1.0f;
}

} // namespace

CDistortionCorrection::CDistortionCorrection()
{
    static std::once_flag registered;
    // Registers the factory once, however many filters are constructed; 22 is also what
    // GetFilterType returns.
    std::call_once(registered, [] {
        RegisterStripFilter(22,
                            [] { return std::unique_ptr<CImageFilter>(std::make_unique<CDistortionCorrection>()); });
    });
    m_acceptedFormats = {PF_GREY8, PF_RGB24, PF_RGB64};
    // Bell curve around index 128: 1 at the peak, about 0.61 eight steps away and 0.14 at sixteen.
    for (int i = 0; i < 256; ++i)
        m_hueWeights[static_cast<std::size_t>(i)] = static_cast<float>(std::exp(-(i - 128.0) * (i - 128.0) / 128.0));
}

CDistortionCorrection::~CDistortionCorrection() = default;

int CDistortionCorrection::UpdateEdgeMask(const CDIBPtr& source, SIZE fullSize, const RECT& region, float radius)
{
    if (!source.IsValid())
        return 0;
    // Computed on every call, since the same bitmap object may hold different pixels by now.
    const std::uint64_t fingerprint = PictureFingerprint(*source.Get());
    if (m_edgeMask.IsValid() && m_maskFullSize.cx == fullSize.cx && m_maskFullSize.cy == fullSize.cy &&
        SameRect(m_maskRegion, region) && std::fabs(m_maskRadius - radius) < 1e-5f && m_maskSource == source &&
        m_maskFingerprint == fingerprint)
        return 1;
    // The old mask goes before the rebuild starts, so a failure at any later step cannot leave a
    // mask of another picture behind.
    m_edgeMask = CDIBPtr();
    m_maskSource = CDIBPtr();
    const auto edgeDetect = orquil::corrections::GetCorrectionServices().edgeDetect;
    if (!edgeDetect)
        return 0;
    CDIBPtr edges = edgeDetect(source, nullptr, nullptr);
    if (!edges.IsValid())
        return 0;
    CDIBPtr grey = ConvertDIBPixelFormat(edges, PF_GREY8, nullptr, nullptr, nullptr, 0);
    if (!grey.IsValid())
        return 0;
    CGaussianBlur blur;
    CGaussianBlurParams blurParams;
    blurParams.Radius = radius;
    blurParams.IntegerKernel = 0;
    CDIBPtr blurred;
    blur.Apply(blurred, grey, blurParams);
    // DefringeAt uses source coordinates in the mask, so a blur result of another size would put
    // the weights in the wrong place.
    if (!blurred.IsValid() || blurred->GetWidth() != source->GetWidth() || blurred->GetHeight() != source->GetHeight())
        return 0;
    m_edgeMask = blurred;
    m_maskFullSize = fullSize;
    m_maskRegion = region;
    m_maskRadius = radius;
    m_maskSource = source;
    m_maskFingerprint = fingerprint;
    return 1;
}

CDIBPtr CDistortionCorrection::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    auto* block = dynamic_cast<CDistortionCorrectionParams*>(&params);
    auto factory = CDIBFactory::Acquire();
    if (!block || !input.IsValid() || !factory)
        return output = CDIBPtr();
    // Scale, centre and fill colour are not looked at here: they take effect only together with
    // one of these four settings.
    if (block->Amount == 0 && block->RedCyan == 0 && block->BlueYellow == 0 && block->DefringeStrength == 0)
        return output = factory->CopyDIB(input);
    // The work routine only reads the mask, so it has to be brought up to date first. Without a
    // mask the whole run fails instead of skipping the defringing.
    if (block->DefringeStrength >= 1 && !input->IsGreyscale()) {
        const RECT region = block->UseRegion ? block->Region : RECT{0, 0, input->GetWidth(), input->GetHeight()};
        if (!UpdateEdgeMask(input, block->FullSize, region, DefringeBlurRadius(*block)))
            return output = CDIBPtr();
    }
    m_currentSource = input;
    CDIBPtr destination = block->outputDIB;
    // A supplied output has to match the input in size and depth. If it does not, the result is
    // null; no replacement is allocated.
    if (destination.IsValid()) {
        if (destination->GetWidth() != input->GetWidth() || destination->GetHeight() != input->GetHeight() ||
            destination->GetBitCount() != input->GetBitCount())
            destination = CDIBPtr();
    } else {
        destination = factory->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(),
                                      input->GetNumColors(), input->GetPalette(), nullptr, input->IsGreyscale());
    }
    if (destination.IsValid() && !IP_DistortionCorrection(*this, destination, input, *block))
        destination = CDIBPtr();
    m_currentSource = CDIBPtr();
    return output = destination;
}

int IP_DistortionCorrection(CDistortionCorrection& filter, const CDIBPtr& destination, const CDIBPtr& source,
                            const CDistortionCorrectionParams& params)
{
    DeltaTimer timer(u"CDistortionCorrection::IP_DistortionCorrection");
    if (!destination.IsValid() || !source.IsValid())
        return 0;
    Pass p;
    p.bits = source->GetBitCount();
    if (p.bits != 24 && p.bits != 64 && p.bits != 8)
        return 0;
    if (destination->GetBitCount() != p.bits || destination->GetWidth() != source->GetWidth() ||
        destination->GetHeight() != source->GetHeight())
        return 0;
    const CDIBPtr contiguous = CopyDIBForProcessing(source);
    if (!contiguous.IsValid())
        return 0;
    p.params = &params;
    p.filter = &filter;
    p.width = source->GetWidth();
    p.height = source->GetHeight();
    p.distortion = params.Amount != 0;
    p.chromatic = params.RedCyan != 0 || params.BlueYellow != 0;
    p.defringe = params.DefringeStrength > 0;
    // Grey has no channels to shift against each other and no saturation to lower, so only the
    // distortion remains.
    if (p.bits == 8) {
        p.chromatic = false;
        p.defringe = false;
    }
    p.strength = params.DefringeStrength * 0.1f;
    // A wider blur strengthens the effect: a radius of 2 multiplies the strength by 1.1.
    if (p.defringe)
        p.strength *= (DefringeBlurRadius(params) - 1.0f) * 0.1f + 1.0f;
    // Setting 50 aims at hue 0.8; 0 and 100 move the target to 0.55 and 1.05.
    p.targetHue = (params.DefringeColor - 50) * 0.005 + 0.8;
    const BYTE fr = GetRValue(params.FillColor), fg = GetGValue(params.FillColor), fb = GetBValue(params.FillColor);
    p.fill24[0] = fb;
    p.fill24[1] = fg;
    p.fill24[2] = fr;
    p.fillGrey = static_cast<BYTE>((fr + fg + fb) / 3);
    p.fill64[0] = static_cast<WORD>(fr * 256);
    p.fill64[1] = static_cast<WORD>(fg * 256);
    p.fill64[2] = static_cast<WORD>(fb * 256);
    p.model = params.Model;
    p.k = LensModelK(params.Amount, params.Model);
    double W = p.width, H = p.height;
    // Centre, diagonal and model refer to the full picture, so that a region is corrected exactly
    // as it would be within the whole.
    if (params.UseRegion) {
        W = params.FullSize.cx;
        H = params.FullSize.cy;
        if (W <= 0 || H <= 0)
            return 0;
        // Right and bottom are exclusive: a region reaching the bottom edge keeps its rows where a
        // region above it would put them.
        const int bottom = std::clamp<int>(params.Region.bottom, 0, static_cast<int>(H));
        p.colOffset = params.Region.left;
        // Row 0 is the lowest row. With a full height of 1000 and a region bottom of 300 the
        // bitmap starts 700 rows above the picture's bottom edge.
        p.rowOffset = static_cast<int>(H) - bottom;
    }
    p.fullW = W;
    p.diag = std::sqrt(W * W + H * H);
    // The centre is given in thousandths: 500 of a width of 4000 is column 2000.
    p.cx = W * params.CenterX * 0.001;
    p.cy = H * params.CenterY * 0.001;
    if (params.Scale <= 0)
        return 0;
    p.q = 100.0 / params.Scale;
    // A RedCyan of 100 gives 0.992: red 1000 pixels from the centre is read 8 pixels closer to it.
    // BlueYellow has the opposite sign.
    p.fRed = 1.0 - params.RedCyan * 0.01 * 0.008;
    p.fBlue = 1.0 + params.BlueYellow * 0.01 * 0.008;
    // Ten entries per pixel of the diagonal: a picture of 4000 by 3000 gets 50000 steps, plus one
    // entry so that radius 1 has its own.
    p.tableSize = static_cast<int>(p.diag) * 10;
    if (p.distortion && p.model != 2) {
        try {
            p.table.resize(static_cast<std::size_t>(p.tableSize) + 1);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        // Solving the cubic once per entry here spares solving it for every pixel. The table is
        // finished before the threads start and is not changed afterwards.
        for (int i = 0; i <= p.tableSize; ++i)
            p.table[static_cast<std::size_t>(i)] =
                static_cast<float>(SolveRadialCubic(p.k, p.tableSize ? double(i) / p.tableSize : 0.0));
    }
    p.srcBase = contiguous->GetBits();
    p.srcStride = static_cast<int>(contiguous->GetStride());
    p.srcRows.resize(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        p.srcRows[static_cast<std::size_t>(y)] = contiguous->GetScanLine(y);
    if (p.defringe)
        p.mask = filter.GetEdgeMask().IsValid() ? filter.GetEdgeMask().Get() : nullptr;

    const CDIB& dest = *destination.Get();
    std::atomic<int> cancelled{0};
    std::atomic<int> rowsDone{0};
    const int rows = p.height;
    // Progress is reported from the calling thread only; read and written by that thread alone.
    bool reported = false;
    // Rows in small chunks: a core taken by other work holds up only its chunk, not a share of the
    // picture.
#pragma omp parallel for schedule(dynamic, 8) if (params.multiThread)
    for (int r = 0; r < rows; ++r) {
        // An OpenMP loop cannot be left early, so after a cancel the remaining rows are merely
        // skipped.
        if (cancelled.load(std::memory_order_relaxed))
            continue;
        // The rounding mode belongs to the thread, so it is set inside the loop, where each worker
        // passes. Table lookups and pixel positions in RunRow depend on it.
        std::fesetround(FE_DOWNWARD);
        RunRow(p, dest, r);
        // Restored before the progress callback runs, so foreign code does not inherit the
        // downward mode.
        std::fesetround(FE_TONEAREST);
        // Rows finish out of order under dynamic scheduling, so progress is the count of finished
        // rows and not r.
        const int done = rowsDone.fetch_add(1) + 1;
        if (omp_get_thread_num() == 0 && params.progress) {
            reported = true;
            if (!params.progress(params.progressUser, done, rows))
                cancelled = 1;
        }
    }
    // A small picture may be done before the calling thread takes a chunk: it still hears of the
    // end and may cancel.
    if (!reported && !cancelled.load() && params.progress && !params.progress(params.progressUser, rows, rows))
        cancelled = 1;
    return cancelled.load() ? 0 : 1;
}

// Clarity, soft focus, the post-crop vignette and the output steps of the develop tune stage: set-up
// once per run, then one row body per buffer layout inside a static OpenMP loop.

#include "imaging/develop/tune/CDevelopTuningPartIII.h"

#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/NumericHelpers.h"
#include "imaging/develop/LocalAdjustments.h"
#include "imaging/develop/corrections/AdjustmentMaskSet.h"
#include "imaging/filters/adjust/CIEObserverTable.h"
#include "imaging/repair/DevelopRepair.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Half to even, on a single-precision value.
int RoundF(double v)
{
    // Narrowing to float comes first and can move a value onto a tie: 1.4999999999 becomes 1.5f
    // and rounds to 2, where the double would give 1. The half-to-even result relies on the
    // default floating-point rounding mode.
    return static_cast<int>(std::nearbyintf(static_cast<float>(v)));
}

// The upper bound is applied last, so if hi is below lo the result is hi. Callers that index with
// the result need a non-empty range.
int Clamp(int v, int lo, int hi)
{
    return std::min(std::max(v, lo), hi);
}

// Tests for zero extent alone. A rectangle with left greater than right passes, and as a loop
// range it then visits nothing.
bool Usable(const RECT& r)
{
    return r.right != r.left && r.bottom != r.top;
}

// Outline of the vignette in picture coordinates, with y counted upwards from the bottom. a and b
// are the half-axes. ka and kb are the half-lengths of the straight sides, zero unless the
// roundness is negative. sigma2 sets how softly the effect fades inside the outline.
struct VignetteShape {
    double cx = 0, cy = 0, sigma2 = 1, a = 1, b = 1, ka = 0, kb = 0, ratio = 1, roundness = 0;

    // Signed distance relative to the half-axes: -1 at the centre, 0 on the outline, positive
    // outside. Positive roundness uses a plain ellipse; otherwise the shape is a rectangle whose
    // corners are quarter ellipses.
    double Distance(double x, double y) const
    {
        if (roundness > 0.0)
            return std::sqrt(x * x / (a * a) + y * y / (b * b)) - 1.0;
        // Taking the smaller of the two squares picks the nearest of the four corner centres (±ka,
        // ±kb) without testing the signs of x and y.
        const double cornerY = std::min((y + kb) * (y + kb), (y - kb) * (y - kb));
        const double cornerX = std::min((x + ka) * (x + ka), (x - ka) * (x - ka));
        // The ratio brings the corner distance to the scale of the edge distance, so the two meet
        // without a step. With a = 100, ka = 50 and ratio 0.5, the point x = 80, y = kb gives
        // (30/50 - 1) * 0.5 = -0.2 here and 80/100 - 1 = -0.2 from the edge.
        const double corner =
            (std::sqrt(cornerY / ((b - kb) * (b - kb)) + cornerX / ((a - ka) * (a - ka))) - 1.0) * ratio;
        // Tells the straight bands from the corner regions. In the bands the edge value is the
        // smaller one and wins the final minimum; in a corner region the edge is set to 1, so the
        // ellipse decides and the result is capped at 1.
        const bool hasX = std::fabs(x) <= ka, hasY = std::fabs(y) <= kb;
        const double ex = std::fabs(y) / b - 1.0, ey = std::fabs(x) / a - 1.0;
        double edge;
        if (hasX && hasY)
            edge = std::max(ex, ey);
        else if (hasX)
            edge = std::min(ex, 1.0);
        else if (hasY)
            edge = std::min(ey, 1.0);
        else
            edge = 1.0;
        return std::min(edge, corner);
    }
};

// The Rec. 709 weights add up to 1, so a neutral pixel keeps its own value and the result stays
// within the channel range.
double Luma(int r, int g, int b)
{
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

} // namespace

CDevelopTuningPartIII::CDevelopTuningPartIII()
{
    m_acceptedFormats = {72, 80, 40, 48};
}

CDevelopTuningPartIII::~CDevelopTuningPartIII() = default;

// Checks the input, picks the target buffer and hands both to Work. The output argument is
// assigned on success alone; on failure or cancel it keeps its old value, though an in-place run
// may already have changed some rows.
CDIBPtr CDevelopTuningPartIII::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    auto* block = dynamic_cast<CDevelopTuningPartIIIParams*>(&params);
    if (!input.IsValid() || !block)
        return {};
    m_progressStart = block->progressStart;
    m_progressEnd = block->progressEnd;
    // Splits this filter's share of the progress bar: the blur reports between the 10 and 70
    // percent marks, the row loop from 70 percent on. A share of 0.2 to 0.6 gives marks at 0.24
    // and 0.48.
    m_tenPercent = m_progressStart + 0.1 * (m_progressEnd - m_progressStart);
    m_seventyPercent = m_progressStart + 0.7 * (m_progressEnd - m_progressStart);
    m_currentSource = input;

    // Working in place is possible because Work reads a pixel completely before writing it, takes
    // no neighbours from the input, and has the blurred copy ready before the first row is
    // written.
    CDIBPtr result = block->inPlace ? input : CDIBFactory::Acquire()->CopyDIB(input);
    bool ok = result.IsValid();
    if (ok) {
        const int bits = input->GetBitCount();
        // The depth must be settled before Work, whose pixel reader treats whatever is not 8, 16
        // or 24 bits as four 16-bit words.
        ok = (bits == 8 || bits == 24 || bits == 16 || bits == 64) && Work(input, result, *block);
    }
    // Emptied on success and failure alike, so the member does not hold the image beyond the run.
    m_currentSource = CDIBPtr();
    if (!m_keepCache)
        m_cachedBlur.Clear();
    if (!ok)
        return {};
    output = result;
    return output;
}

// Set-up runs once on the calling thread; the loop then treats each pixel by itself in a fixed
// order: clarity, soft focus, vignette, colour matrix, clipping display, mask overlay. Each step
// works on the result of the one before. Returns false when the blur does not fit the input or the
// progress callback cancels.
bool CDevelopTuningPartIII::Work(const CDIBPtr& input, const CDIBPtr& output, const CDevelopTuningPartIIIParams& p)
{
    const int bits = input->GetBitCount();
    const bool sixteen = bits == 16 || bits == 64;
    const bool grey = bits == 8 || bits == 16;
    const int max = sixteen ? 65535 : 255;
    const int n = max + 1;
    // From this channel difference upwards the clarity response is flat at 1. It lies near the top
    // of the sine, so the join is smooth: at 127 of 255 the sine is already 0.99998.
    const int knee = sixteen ? 32767 : 128;
    const int w = input->GetWidth(), h = input->GetHeight();

    // Colour matrix between the two transfer curves.
    const dng_matrix matrix = p.ColorMatrix;
    // Emptied on each run, since the transfer types may differ from the previous run even when the
    // depth is the same.
    m_decode.clear();
    m_encode.clear();
    const bool withMatrix = !grey && matrix.Rows() >= 3 && matrix.Cols() >= 3;
    if (withMatrix) {
        static const CIEObserverTable observer;
        m_decode.assign(static_cast<std::size_t>(n), 0);
        m_encode.assign(static_cast<std::size_t>(n), 0);
        observer.BuildTransferTable(n, p.DecodeTransfer, m_decode.data());
        observer.BuildTransferTable(n, p.EncodeTransfer, m_encode.data());
        // A type outside 0..5 leaves its table as it is: here the identity.
        if (p.DecodeTransfer < 0 || p.DecodeTransfer > 5)
            for (int i = 0; i < n; ++i)
                m_decode[i] = i;
        if (p.EncodeTransfer < 0 || p.EncodeTransfer > 5)
            for (int i = 0; i < n; ++i)
                m_encode[i] = i;
    }

    // Without a full picture size the buffer stands for the whole picture. Local adjustments also
    // need this flag, as their masks are placed relative to the full picture.
    const bool fullSize = p.FullImageSize.cx != 0 && p.FullImageSize.cy != 0;
    const int W = fullSize ? p.FullImageSize.cx : w;
    const int H = fullSize ? p.FullImageSize.cy : h;
    // R1 places the buffer inside the full picture for the vignette; R2 is the range of rows and
    // columns that get processed.
    const RECT R1 = Usable(p.ViewRect) ? p.ViewRect : RECT{0, 0, w, h};
    RECT R2 = Usable(p.CropRect) ? p.CropRect : RECT{0, 0, w, h};
    // Rows and columns outside the buffer are never visited.
    R2.left = std::max<LONG>(R2.left, 0), R2.top = std::max<LONG>(R2.top, 0);
    R2.right = std::min<LONG>(R2.right, w), R2.bottom = std::min<LONG>(R2.bottom, h);

    VignetteShape shape;
    {
        double sizeX = W, sizeY = H;
        // The shape comes from the crop as given, not from the clamped R2, so cutting the loop
        // range to the buffer does not move or shrink the vignette.
        if (Usable(p.CropRect)) {
            sizeX = p.CropRect.right - p.CropRect.left;
            sizeY = p.CropRect.bottom - p.CropRect.top;
            shape.cx = std::nearbyint((p.CropRect.left + p.CropRect.right) / 2.0);
            // Rectangles count rows from the top and scan lines from the bottom, hence the flip:
            // with H = 1000 and a crop from 100 to 500 the centre is at 700.
            shape.cy = std::nearbyint(H - (p.CropRect.top + p.CropRect.bottom) / 2.0);
        } else {
            shape.cx = std::nearbyint(W / 2.0);
            shape.cy = std::nearbyint(H / 2.0);
        }
        const double ro = p.VignetteRoundness, fe = p.VignetteFeathering, ra = p.VignetteRadius;
        // The added 0.001 keeps sigma2 above zero when feathering is 0, so the falloff does not
        // divide by zero. Roundness -1 with feathering 1 gives 0.2 * -1 + 0.3 = 0.1, so f = 0.101.
        const double f = (std::min(0.2 * ro, 0.0) + 0.3) * fe + 0.001;
        shape.sigma2 = 2.0 * f * f;
        const double scale = ra * 0.25 * std::min(0.6 * ro + 1.0, 1.0) + 0.4 + f;
        const double v = std::clamp(ro, 0.0, 1.0);
        // Positive roundness pulls both axes towards the mean of width and height. For 600 x 400
        // and roundness 0.5 the factors before scaling are 550 and 450; at 1 both are 500, a
        // circle.
        const double m = (sizeX + sizeY) / 2.0 * v;
        shape.a = (sizeX * (1.0 - v) + m) * scale;
        shape.b = (sizeY * (1.0 - v) + m) * scale;
        // Negative roundness sets what share of each half-axis is straight. With roundness -1 and
        // f = 0.101 it is 0.697; from 0 upwards it is zero.
        const double k = -(1.0 - 3.0 * f) * std::clamp(ro, -1.0, 0.0);
        shape.ka = shape.a * k;
        shape.kb = shape.b * k;
        // Because ka and kb are the same share k of a and b, this comes to 1 - k.
        shape.ratio = ((shape.b - shape.kb) + (shape.a - shape.ka)) / (shape.b + shape.a);
        shape.roundness = ro;
    }

    // Local adjustments.
    const CDevelopParams* dp = p.DevelopParams;
    const AdjustmentLayers* lists[3] = {nullptr, nullptr, nullptr};
    if (dp)
        lists[0] = &dp->TuningBrushes, lists[1] = &dp->TuningGradients, lists[2] = &dp->TuningRadialGradients;
    // The test of dp has to stay first: the three list pointers are null without it.
    const bool localInEffect =
        dp && W >= 1 && H >= 1 && fullSize && (lists[0]->HasEffect() || lists[1]->HasEffect() || lists[2]->HasEffect());
    bool kinds[3] = {false, false, false};
    bool localClarity = false;
    if (localInEffect)
        for (int k = 0; k < 3; ++k)
            if (lists[k]->HasEffect() && lists[k]->HasEffectOfKind(5))
                kinds[k] = localClarity = true;
    CDIBPtr overlay;
    MaskOverlayColour overlayColour;
    // The first layer to yield a mask wins, in the order brushes, gradients, radial gradients.
    // Marking its kind collects its masks below as well, but leaves localClarity alone, so showing
    // an overlay does not switch clarity on.
    if (p.ShowMaskOverlay && dp && localInEffect)
        for (int k = 0; k < 3 && !overlay.IsValid(); ++k) {
            overlay = PickTuningMask(*dp, k == 0, k == 1, k == 2, &overlayColour);
            if (overlay.IsValid())
                kinds[k] = true;
        }
    // The overlay is read as one coverage byte per pixel, so other depths are dropped.
    if (overlay.IsValid() && overlay->GetBitCount() != 8)
        overlay = CDIBPtr();
    // The same entries the tone pass takes its local values from.
    std::vector<AdjustmentMaskSet> sets;
    for (int k = 0; k < 3; ++k)
        if (kinds[k]) {
            sets.emplace_back();
            GetLayerClarityMasks(*lists[k], &sets.back());
        }

    const bool exposureOff = dp && dp->Exposure.Active == 0;
    // An inactive exposure panel silences the global clarity strength, while clarity from local
    // adjustments still runs.
    const bool clarity = (p.ClarityStrength != 0.0 && !exposureOff) || localClarity;
    const bool softFocus = p.SoftFocusStrength != 0.0;
    const bool vignette = p.VignetteStrength != 0.0;

    if (clarity) {
        // The table's size serves as its cache key. That is enough because the contents depend on
        // the depth alone, so later runs at the same depth reuse it.
        if (static_cast<int>(m_clarityCurve.size()) != n) {
            m_clarityCurve.resize(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                const double x = static_cast<double>(i) / (n - 1) - 0.5;
                // A bell around mid-grey that keeps clarity away from the ends of the range: 1 at
                // the middle, about 0.004 at black and white.
                m_clarityCurve[i] = std::exp(-x * x / (2.0 * 0.15 * 0.15));
            }
        }
        if (static_cast<int>(m_claritySine.size()) != n) {
            m_claritySine.resize(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                m_claritySine[i] = i < knee ? std::sin(static_cast<double>(i) / max * 3.14) : 1.0;
        }
    }
    // The scale depends on the path. Without local clarity the factor 0.25 * max is applied here,
    // so strength 0.4 at 8 bits gives 25.5. With it the raw strength is kept, because the mask
    // share must be added before scaling.
    const double storedAmount = localClarity ? (exposureOff ? 0.0 : p.ClarityStrength) : p.ClarityStrength * 0.25 * max;

    CDIBPtr blurred;
    // Clarity and soft focus share this one blur, so the clarity radius also governs soft focus
    // when clarity itself is off.
    if (clarity || softFocus) {
        blurred = GetBlurredImage(static_cast<float>(p.ClarityRadius), 0, p.progress, p.progressUser, CDIBPtr(),
                                  m_tenPercent, m_seventyPercent);
        // The loop addresses the blur with the input's row, column and pixel size, so a different
        // size or depth would read the wrong bytes or run past the end.
        if (!blurred.IsValid() || blurred->GetWidth() != w || blurred->GetHeight() != h ||
            blurred->GetBitCount() != bits)
            return false;
    }
    // The 0.4 keeps the bell's width above zero: at tonal width 0 the divisor is 0.4 * 0.4 * 0.5 =
    // 0.08, and black or white still gets about 4 percent of the effect.
    const double sw = 2.0 * p.SoftFocusTonalWidth * p.SoftFocusTonalWidth + 0.4;

    // Mask geometry.
    const bool masks = localClarity || overlay.IsValid();
    int mw = 0, mh = 0;
    if (masks) {
        // The tuning masks are laid out on the whole picture; without one, the overlay's or the
        // first mask's own size.
        SIZE size{0, 0};
        if (!dp || !FindFirstMaskSize(2, *dp, &size))
            size = SIZE{0, 0};
        if (size.cx <= 0 || size.cy <= 0) {
            const CDIBPtr& any = overlay.IsValid() ? overlay : CDIBPtr();
            const CDIBPtr* first = any.IsValid() ? &any : nullptr;
            // Reached when the tuning layers name no size: the overlay goes first, then the first
            // mask found in any set.
            for (const AdjustmentMaskSet& s : sets)
                if (!first && !s.masks.empty())
                    first = &s.masks.front();
            if (first)
                size = (*first)->GetSize();
        }
        mw = size.cx, mh = size.cy;
    }
    // Mask pixels per picture pixel. The row and column look-ups below multiply picture positions
    // by these.
    const double sx = masks && W > 0 ? static_cast<double>(mw) / W : 1.0;
    const double sy = masks && H > 0 ? static_cast<double>(mh) / H : 1.0;

    const int channels = grey ? 1 : 3;
    const int bytesPerPixel = bits / 8;
    // An OpenMP loop cannot be left with break, so a cancel sets this flag and the remaining rows
    // are skipped one by one.
    std::atomic<int> keepGoing{1};
    const double seventy = m_seventyPercent, end = m_progressEnd;
    const std::vector<double>& curve = m_clarityCurve;
    const std::vector<double>& sine = m_claritySine;

#pragma omp parallel for schedule(static)
    for (int r = R2.top; r < R2.bottom; ++r) {
        if (!keepGoing.load(std::memory_order_relaxed))
            continue;
        const int s = h - R2.bottom - R2.top + r;
        if (s < 0 || s >= h)
            continue;
        const BYTE* in = input->GetScanLine(s);
        BYTE* out = output->GetScanLine(s);
        const BYTE* blur = blurred.IsValid() ? blurred->GetScanLine(s) : nullptr;
        int mrow = 0;
        if (masks) {
            // The mask row is counted from the top, so it falls as r climbs. With a view bottom of
            // 700 and sy = 0.5 the first row gives 350, and 100 rows later it is 300.
            mrow =
                static_cast<int>(std::trunc(p.ViewRect.bottom * sy)) - static_cast<int>(std::trunc((r - R2.top) * sy));
            if (mh != 0)
                mrow = Clamp(mrow, 0, mh - 1);
        }
        // The mask scan lines of this row, fetched once.
        std::vector<std::vector<const BYTE*>> maskRows(sets.size());
        std::vector<std::vector<int>> maskWidths(sets.size());
        for (std::size_t k = 0; k < sets.size(); ++k)
            for (const CDIBPtr& m : sets[k].masks) {
                const int line = std::max(0, m->GetHeight() - mrow - 1);
                // Only a one-byte mask is read as coverage.
                const bool readable = m->GetBitCount() == 8 && line < m->GetHeight();
                maskRows[k].push_back(readable ? m->GetScanLine(line) : nullptr);
                maskWidths[k].push_back(m->GetWidth());
            }
        const BYTE* overlayRow = nullptr;
        if (overlay.IsValid()) {
            const int line = std::max(0, overlay->GetHeight() - mrow - 1);
            overlayRow = line < overlay->GetHeight() ? overlay->GetScanLine(line) : nullptr;
        }

        for (int c = R2.left; c < R2.right; ++c) {
            int v[3], bv[3] = {0, 0, 0};
            const BYTE* px = in + static_cast<std::size_t>(c) * bytesPerPixel;
            const BYTE* bp = blur ? blur + static_cast<std::size_t>(c) * bytesPerPixel : nullptr;
            // Brings each layout to R, G, B order. 24-bit pixels are stored blue first, 64-bit
            // ones red first in little-endian words; the fourth word is not read.
            auto read = [&](const BYTE* q, int* dst) {
                if (bits == 8)
                    dst[0] = q[0];
                else if (bits == 16)
                    dst[0] = q[0] | (q[1] << 8);
                else if (bits == 24)
                    dst[0] = q[2], dst[1] = q[1], dst[2] = q[0];
                else
                    for (int k = 0; k < 3; ++k)
                        dst[k] = q[2 * k] | (q[2 * k + 1] << 8);
            };
            read(px, v);
            if (bp)
                read(bp, bv);
            // Buffer column to mask column, through the view's left edge. It is clamped at each
            // use because masks may differ in width.
            const int mcol = masks ? static_cast<int>(std::nearbyint(p.ViewRect.left * sx + c * sx)) : 0;

            if (clarity) {
                double amount = storedAmount;
                if (localClarity) {
                    double Z = 0.0;
                    for (std::size_t k = 0; k < sets.size(); ++k)
                        for (std::size_t e = 0; e < sets[k].masks.size(); ++e) {
                            const BYTE* row = maskRows[k][e];
                            if (!row || maskWidths[k][e] <= 0)
                                continue;
                            const BYTE m = row[Clamp(mcol, 0, maskWidths[k][e] - 1)];
                            // Contributions of overlapping masks add up. A value of 50 under
                            // coverage 128 gives 25.1, which becomes 0.251 after the factor 0.01;
                            // with a global strength of 0.4 at 8 bits the amount is 0.651 * 63.75
                            // = 41.5.
                            if (m != 0)
                                Z += sets[k].intValues[e] * m / 255.0;
                        }
                    if (Z != 0.0)
                        Z *= 0.01;
                    amount = (storedAmount + Z) * 0.25 * max;
                }
                // One weight serves all channels of the pixel. Grey buffers take it from the
                // blurred value, colour buffers from the luma of the sharp pixel.
                const double weight =
                    grey ? curve[Clamp(bv[0], 0, max)] : curve[Clamp(RoundF(Luma(v[0], v[1], v[2])), 0, max)];
                for (int k = 0; k < channels; ++k) {
                    // Pushes the channel away from its blurred surroundings. A neutral colour
                    // pixel of 140 over a blur of 120 at amount 25.5 gives 0.244 * 25.5 * 0.948 =
                    // 5.9, so it becomes 146. The table holds no negative differences, so the sign
                    // is carried outside it.
                    const int d = v[k] - bv[k];
                    const double sn = d < 0 ? -sine[Clamp(-d, 0, max)] : sine[Clamp(d, 0, max)];
                    v[k] = Clamp(v[k] + RoundF(sn * amount * weight), 0, max);
                }
            }
            if (softFocus) {
                const double x = (grey ? v[0] : Luma(v[0], v[1], v[2])) / max - 0.5;
                const double g = std::exp(-x * x / (sw * sw * 0.5)) * p.SoftFocusStrength;
                // The plain blend with the blur gives way as brightness and contrast grow, and is
                // gone once they sum to 1. With 0.2 and 0.3 it is 0.375 * g.
                const double mix = (1.0 - std::min(p.SoftFocusBrightness + p.SoftFocusContrast, 1.0)) * g * 0.75;
                for (int k = 0; k < channels; ++k) {
                    const double b = bv[k];
                    int cv = RoundF(b * mix + (1.0 - mix) * v[k]);
                    // At full weight this is a screen blend: a value of 100 with blur 200 gives
                    // 200 - 78 + 100 = 222.
                    if (g * p.SoftFocusBrightness != 0.0)
                        cv = RoundF((b - std::floor(cv * b / max)) * g * p.SoftFocusBrightness + cv);
                    // Starts from the brightened value. A blur in the upper half screens and a
                    // darker one multiplies, both doubled: for a value of 100, blur 200 aims at
                    // 189 and blur 50 at 38.
                    if (g * p.SoftFocusContrast != 0.0) {
                        const double o = b >= max / 2.0 ? ((cv - std::floor(cv * b / max)) + b) * 2.0 - max
                                                        : std::floor(cv * b / max) * 2.0;
                        cv = RoundF((o - cv) * g * p.SoftFocusContrast + cv);
                    }
                    v[k] = Clamp(cv, 0, max);
                }
            }
            if (vignette) {
                // Pixel position relative to the vignette centre, in full-picture coordinates. The
                // scan line s already counts from the bottom, so the view's bottom edge is flipped
                // to match.
                const double x = R1.left + c - shape.cx, y = H - R1.bottom + s - shape.cy;
                const double d = shape.Distance(x, y);
                // Full effect outside the outline, a Gaussian fade inside it. The sign of the
                // strength then picks white or black as the target: -0.5 outside the outline turns
                // 200 into 100.
                double g = d > 0.0 ? 1.0 : std::exp(-d * d / shape.sigma2);
                g = std::fabs(g * p.VignetteStrength);
                const double target = p.VignetteStrength > 0.0 ? max : 0.0;
                for (int k = 0; k < channels; ++k)
                    v[k] = Clamp(RoundF(target * g + (1.0 - g) * v[k]), 0, max);
            }
            if (!grey) {
                if (withMatrix) {
                    // All three decoded values are taken before the loop overwrites v. The table
                    // needs no clamp here, since v is still a raw channel value or was clamped by
                    // the step before.
                    const double lin[3] = {static_cast<double>(m_decode[v[0]]), static_cast<double>(m_decode[v[1]]),
                                           static_cast<double>(m_decode[v[2]])};
                    for (int k = 0; k < 3; ++k) {
                        const double sum = matrix(k, 0) * lin[0] + matrix(k, 1) * lin[1] + matrix(k, 2) * lin[2];
                        v[k] = m_encode[Clamp(RoundF(sum), 0, max)];
                    }
                }
                if (p.ShowClipping)
                    TintClippedPixel(v[0], v[1], v[2], max, p.ShadowClipLevel, p.HighlightClipLevel);
            }
            BYTE* o = out + static_cast<std::size_t>(c) * bytesPerPixel;
            if (bits == 8) {
                o[0] = static_cast<BYTE>(v[0]);
            } else if (bits == 16) {
                o[0] = static_cast<BYTE>(v[0]), o[1] = static_cast<BYTE>(v[0] >> 8);
            } else if (bits == 24) {
                o[0] = static_cast<BYTE>(v[2]), o[1] = static_cast<BYTE>(v[1]), o[2] = static_cast<BYTE>(v[0]);
            } else {
                // The fourth word is not written, so it keeps what the output buffer already held.
                for (int k = 0; k < 3; ++k)
                    o[2 * k] = static_cast<BYTE>(v[k]), o[2 * k + 1] = static_cast<BYTE>(v[k] >> 8);
            }
            // Blended into the stored bytes after the colour steps, so the matrix and the clipping
            // display do not alter the overlay colour.
            if (!grey && localInEffect && overlayRow) {
                const BYTE m = overlayRow[Clamp(mcol, 0, overlay->GetWidth() - 1)];
                if (m != 0) {
                    if (bits == 24) {
                        BlendPixelByMode(o, overlayColour.bytes.data(), static_cast<int>(m / 255.0 * 150), 0);
                    } else {
                        WORD pixel[4];
                        std::memcpy(pixel, o, sizeof pixel);
                        // The limit 38550 is the same share of 65535 as 150 is of 255, so both
                        // depths show the overlay equally strong. Coverage 128 gives 19350 here
                        // and 75 at 24 bits. The local copy avoids reading words from a byte
                        // pointer.
                        BlendPixelByMode16(pixel, overlayColour.wide.data(), static_cast<int>(m / 255.0 * 38550), 0);
                        std::memcpy(o, pixel, sizeof pixel);
                    }
                }
            }
        }
        // Only thread 0 of the team reports, which is the thread that entered the loop, so the
        // callback is not called from several threads at once.
        if (r % 10 == 0 && omp_get_thread_num() == 0 && p.progress) {
            // The row's share is mapped onto the part after the blur: row 450 of 1000 between 0.7
            // and 1.0 gives 0.835, reported as 83.
            const int percent =
                static_cast<int>(std::trunc((static_cast<double>(r) / h * (end - seventy) + seventy) * 100));
            if (p.progress(p.progressUser, percent, 100) == 0)
                keepGoing.store(0);
        }
    }
    return keepGoing.load() != 0;
}

/*
 * Supplies three picture filters that heal a stroke when run in turn: one spreads surrounding
 * colour inward, one reduces a picture to grey detail around mid-grey, and one adds that detail to
 * a base. Extraction and repair share the same mid-grey, 128 or 32768 by depth, and must agree on
 * it or the result shifts in brightness. They work row by row through ForRows, while the fill runs
 * serially because its rays overlap. Each filter builds a separate picture and assigns the output
 * only after success, so a cancelled run leaves the caller's output unset.
 */
#include "imaging/repair/TextureRepair.h"

#include "core/DebugPrint.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace {

// Takes size, depth and palette from the input but not its pixels; the callers write the rows
// themselves.
CDIBPtr NewLike(const CDIBPtr& input)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    return factory->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(), input->GetNumColors(),
                           input->GetPalette(), nullptr, false, 0);
}

// Rows in parallel, progress from thread 0 only; a 0 from the call-back stops every later row.
template <class RowFn> bool ForRows(int height, const CFilterParams& params, RowFn&& row)
{
    // Atomic because thread 0 sets it while the others read it. Each call of the row function must
    // write to its own row alone, as rows run at the same time.
    std::atomic<bool> stop{false};
#pragma omp parallel for schedule(static)
    for (int y = 0; y < height; ++y) {
        // An OpenMP loop cannot be left with a break, so the remaining rows are passed over one by
        // one.
        if (stop)
            continue;
        row(y);
#ifdef _OPENMP
        const bool first = omp_get_thread_num() == 0;
#else
        const bool first = true;
#endif
        // The static schedule gives thread 0 the first block of rows: with 4 threads and 100 rows
        // the call-back sees rows 0 to 24. A 0 returned on the last row still makes the whole run
        // count as cancelled.
        if (first && params.progress && !params.progress(params.progressUser, y, height))
            stop = true;
    }
    return !stop;
}

bool Supported(const CDIBPtr& dib)
{
    return dib.IsValid() && (dib->GetBitCount() == 24 || dib->GetBitCount() == 64);
}

} // namespace

CExtractTexture::CExtractTexture()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CDIBPtr CExtractTexture::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& baseParams)
{
    auto* params = dynamic_cast<CExtractTextureParams*>(&baseParams);
    if (!params || !Supported(input))
        return {};
    CDIBPtr out = NewLike(input);
    if (!out.IsValid())
        return {};
    const bool deep = input->GetBitCount() == 64;
    // Mid-grey stands for no detail, which leaves room for darker and lighter deviations. At 8
    // bits with level 100, a pixel whose mean is 130 becomes 158, and one whose mean is 90 becomes
    // 118.
    const long long mid = deep ? 32768 : 128, max = deep ? 65535 : 255;
    const int w = input->GetWidth();
    const bool ok = ForRows(input->GetHeight(), *params, [&](int row) {
        if (deep) {
            const auto* in = reinterpret_cast<const std::uint16_t*>(input->GetScanLine(row));
            auto* o = reinterpret_cast<std::uint16_t*>(out->GetScanLine(row));
            for (int x = 0; x < w; ++x) {
                const long long v = std::clamp<long long>(
                    (static_cast<long long>(in[4 * x]) + in[4 * x + 1] + in[4 * x + 2]) / 3 + mid - params->Level, 0,
                    max);
                o[4 * x] = o[4 * x + 1] = o[4 * x + 2] = static_cast<std::uint16_t>(v);
            }
        } else {
            const BYTE* in = input->GetScanLine(row);
            BYTE* o = out->GetScanLine(row);
            for (int x = 0; x < w; ++x) {
                const long long v = std::clamp<long long>(
                    (static_cast<long long>(in[3 * x]) + in[3 * x + 1] + in[3 * x + 2]) / 3 + mid - params->Level, 0,
                    max);
                o[3 * x] = o[3 * x + 1] = o[3 * x + 2] = static_cast<BYTE>(v);
            }
        }
    });
    if (!ok)
        return {};
    output = out;
    return out;
}

CRepair::CRepair()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CDIBPtr CRepair::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& baseParams)
{
    auto* params = dynamic_cast<CRepairParams*>(&baseParams);
    if (!params || !Supported(input) || !params->Texture.IsValid() || !params->Base.IsValid())
        return {};
    const CDIBPtr& base = params->Base;
    const CDIBPtr& texture = params->Texture;
    // Base and texture are read at the output's own positions: they must match it.
    for (const CDIBPtr* dib : {&base, &texture})
        if ((*dib)->GetWidth() != input->GetWidth() || (*dib)->GetHeight() != input->GetHeight() ||
            (*dib)->GetBitCount() != input->GetBitCount())
            return {};
    CDIBPtr out = NewLike(input);
    if (!out.IsValid())
        return {};
    const bool deep = input->GetBitCount() == 64;
    const long long mid = deep ? 32768 : 128, max = deep ? 65535 : 255;
    const int w = input->GetWidth();
    const bool ok = ForRows(input->GetHeight(), *params, [&](int row) {
        if (deep) {
            const auto* b = reinterpret_cast<const std::uint16_t*>(base->GetScanLine(row));
            const auto* t = reinterpret_cast<const std::uint16_t*>(texture->GetScanLine(row));
            auto* o = reinterpret_cast<std::uint16_t*>(out->GetScanLine(row));
            for (int x = 0; x < w; ++x) {
                // The texture is grey, its three colour channels being equal, so one of them is
                // enough. A base of 200 with a texture of 138 gives 210; a base of 250 would give
                // 260 and is clamped to 255.
                const long long tv = t[4 * x + 2];
                for (int c = 0; c < 3; ++c)
                    o[4 * x + c] = static_cast<std::uint16_t>(std::clamp<long long>(b[4 * x + c] + tv - mid, 0, max));
                // The fourth value comes from the base, not from the texture.
                o[4 * x + 3] = b[4 * x + 3];
            }
        } else {
            const BYTE* b = base->GetScanLine(row);
            const BYTE* t = texture->GetScanLine(row);
            BYTE* o = out->GetScanLine(row);
            for (int x = 0; x < w; ++x) {
                const long long tv = t[3 * x];
                for (int c = 0; c < 3; ++c)
                    o[3 * x + c] = static_cast<BYTE>(std::clamp<long long>(b[3 * x + c] + tv - mid, 0, max));
            }
        }
    });
    if (!ok)
        return {};
    output = out;
    return out;
}

// ---- outside-in fill ----------------------------------------------------------------------------

namespace {

// What the rays of one fill share. Positions count rows from the bottom of the picture, so the
// crop's offset is measured from there too.
struct RayContext {
    const CDIBPtr* in;
    const CDIBPtr* out;
    int W, H;
    int cropLeft, cropBottomOffset; // offsets of the output in stored rows
    // Steps along one ray, and the length of the distance table that goes with them.
    int samples;
    std::vector<double> distance;
    int bytes;
};

// Copies onto each pixel from the centre outward a pixel lying just beyond the brush radius on the
// same ray. With a radius of 10 the ten samples read at distances 10, 10.125 and so on up to 11,
// so a ray takes nearly one colour. Reads go to the input and writes to the separate output, so no
// ray picks up another ray's result.
void FillRay(const RayContext& r, double px, double py, double theta)
{
    const double c = std::cos(theta), s = std::sin(theta);
    const CDIB& in = **r.in;
    const CDIB& out = **r.out;
    for (int i = 0; i < r.samples; ++i) {
        const long long tx = static_cast<long long>(px) + static_cast<long long>(i * c) - r.cropLeft;
        const long long ty = static_cast<long long>(py) + static_cast<long long>(i * s) - r.cropBottomOffset;
        // The ray ends at the first target outside the output; having left the rectangle, a
        // straight line does not come back.
        if (tx < 0 || ty < 0 || tx >= out.GetWidth() || ty >= out.GetHeight())
            return;
        const long long sx =
            static_cast<long long>(px) + static_cast<long long>(r.distance[static_cast<std::size_t>(i)] * c);
        const long long sy =
            static_cast<long long>(py) + static_cast<long long>(r.distance[static_cast<std::size_t>(i)] * s);
        // The sources only move outward along the ray, so the later ones would lie outside the
        // picture as well.
        if (sx < 0 || sy < 0 || sx >= r.W || sy >= r.H)
            return;
        std::memcpy(out.GetScanLine(static_cast<int>(ty)) + static_cast<std::size_t>(tx) * r.bytes,
                    in.GetScanLine(static_cast<int>(sy)) + static_cast<std::size_t>(sx) * r.bytes,
                    static_cast<std::size_t>(r.bytes));
    }
}

void Fan(const RayContext& r, double px, double py, double from, double to, double step)
{
    for (double u = from; u < to; u += step)
        FillRay(r, px, py, u);
}

bool RayFill(const CDIBPtr& out, const CDIBPtr& in, const COutsideInParams& p)
{
    if (!Supported(in) || p.StrokePoints.empty())
        return false;
    const double R = p.FillSize * 0.5;
    // Written as a negated comparison so that NaN is caught too.
    if (!(R > 0) || !std::isfinite(R))
        return true; // no radius, no ray: the plain copy stands
    if (R > std::hypot(double(in->GetWidth()), double(in->GetHeight())) + 2)
        return true; // every source lies outside the picture: no ray could copy anything
    RayContext r;
    r.in = &in;
    r.out = &out;
    r.W = in->GetWidth();
    r.H = in->GetHeight();
    const bool cropped = p.CropRect.right > p.CropRect.left && p.CropRect.bottom > p.CropRect.top;
    r.cropLeft = cropped ? p.CropRect.left : 0;
    // For a height of 100 and a crop bottom of 80 the offset is 20, so a point at y 70, which is
    // row 30 from the bottom, lands in output row 10.
    r.cropBottomOffset = cropped ? r.H - p.CropRect.bottom : 0;
    r.samples = static_cast<int>(std::ceil(R));
    r.bytes = in->GetBitCount() / 8;
    for (int i = 0; i < r.samples; ++i)
        r.distance.push_back(R + std::min(i * 0.125, 1.0));
    // Works out to 1 / R radians, about one pixel of arc at the rim. A radius of 10 gives steps of
    // 0.1 and about 63 rays for a full circle.
    const double delta = (360.0 / (R * 2 * 3.14159274f)) * 0.0174532925;
    std::vector<std::pair<double, double>> P;
    for (const POINT& pt : p.StrokePoints)
        P.emplace_back(static_cast<double>(pt.x), static_cast<double>(r.H - static_cast<long long>(pt.y)));
    const std::size_t k = P.size();
    // One or two points give no usable stroke direction here, so a full circle is drawn around the
    // first point alone.
    if (k < 3) {
        Fan(r, P[0].first, P[0].second, -3.14159265, 3.14159265, delta);
        return true;
    }
    // The direction from the third point back to the first, pointing out of the stroke's start.
    // The fan covers 100 degrees to either side of it, forming a rounded cap.
    const double a0 = std::atan2(P[0].second - P[2].second, P[0].first - P[2].first);
    DebugPrintf(u"Angle from start to next = %d\n", static_cast<int>(a0 * 57.2957795));
    Fan(r, P[0].first, P[0].second, a0 - 1.74532925, a0 + 1.74532925, delta);
    // The end cap works likewise, with the direction taken from the last two points.
    const double a1 = std::atan2(P[k - 1].second - P[k - 2].second, P[k - 1].first - P[k - 2].first);
    Fan(r, P[k - 1].first, P[k - 1].second, a1 - 1.74532925, a1 + 1.74532925, delta);
    // The middle points' fans overlap: drawn one after the other, in stroke order, so the
    // result never depends on which thread wrote a pixel last.
    if (k >= 5) {
        // Needs two neighbours on both sides: with 5 points only index 2 qualifies. These fans are
        // drawn after the caps and overwrite them where they meet.
        for (std::size_t m = 2; m + 2 < k; ++m) {
            // The chord between the outer neighbours gives the stroke's direction; a quarter turn
            // makes it point across the stroke.
            const double beta =
                std::atan2(P[m - 2].second - P[m + 2].second, P[m - 2].first - P[m + 2].first) - 1.570796325;
            const auto sameX = [&](std::size_t j) { return P[j].first == P[m].first; };
            const auto sameY = [&](std::size_t j) { return P[j].second == P[m].second; };
            // Five points in one column or row make the rays across the stroke parallel, so 1
            // degree either way is enough; otherwise 15 degrees help cover the gaps on the outside
            // of a bend.
            const bool straight = (sameX(m - 2) && sameX(m - 1) && sameX(m + 1) && sameX(m + 2)) ||
                                  (sameY(m - 2) && sameY(m - 1) && sameY(m + 1) && sameY(m + 2));
            const double E = straight ? 0.0174532925 : 0.2617993875;
            for (double f = -E; f < E; f += delta) {
                FillRay(r, P[m].first, P[m].second, beta + f);
                // The same ray turned by half a circle fills the other side of the stroke.
                FillRay(r, P[m].first, P[m].second, beta + 3.14159265 + f);
            }
        }
    }
    return true;
}

bool DiscFill(const CDIBPtr& out, const CDIBPtr& in, const COutsideInParams& p)
{
    if (!in.IsValid() || in->GetBitCount() != 24)
        return false;
    const int W = in->GetWidth(), H = in->GetHeight();
    // Four fifths of half the diagonal: a picture of 300 × 400 has a diagonal of 500 and gets a
    // disc of radius 200.
    const int g = static_cast<int>(std::sqrt(double(W) * W + double(H) * H) * 0.5 * 0.8);
    const int cx = W / 2, cy = H / 2;
    const int ow = std::min(out->GetWidth(), W), oh = std::min(out->GetHeight(), H);
    long long sum[3] = {0, 0, 0}, count = 0;
    for (int y = 0; y < oh; ++y) {
        const BYTE* row = in->GetScanLine(y);
        for (int x = 0; x < ow; ++x) {
            const int dist = static_cast<int>(std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy)));
            // The mean comes from pixels beyond the disc. Those at exactly the radius are neither
            // counted here nor replaced below.
            if (dist > g) {
                for (int c = 0; c < 3; ++c)
                    sum[c] += row[3 * x + c];
                ++count;
            }
        }
        if (p.progress && !p.progress(p.progressUser, y, oh))
            return false;
    }
    // Tiny pictures may have no pixel beyond the disc; a 1 × 1 picture has none, and the division
    // below would fail.
    if (count == 0)
        return false;
    for (int y = 0; y < oh; ++y) {
        const BYTE* row = in->GetScanLine(y);
        BYTE* o = out->GetScanLine(y);
        for (int x = 0; x < ow; ++x) {
            const int dist = static_cast<int>(std::sqrt(double(x - cx) * (x - cx) + double(y - cy) * (y - cy)));
            for (int c = 0; c < 3; ++c)
                o[3 * x + c] = dist < g ? static_cast<BYTE>(sum[c] / count) : row[3 * x + c];
        }
        // Progress runs from 0 a second time in this pass. Stopping here leaves the picture half
        // filled, and Run then drops it.
        if (p.progress && !p.progress(p.progressUser, y, oh))
            return false;
    }
    return true;
}

} // namespace

COutsideIn::COutsideIn()
{
    m_acceptedFormats = {PF_RGB24, PF_RGB64};
}

CDIBPtr COutsideIn::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& baseParams)
{
    auto* params = dynamic_cast<COutsideInParams*>(&baseParams);
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input.IsValid() || !factory)
        return {};
    const RECT& crop = params->CropRect;
    CDIBPtr out;
    // An empty crop rectangle means the whole picture. In both cases the result starts as the
    // input's own pixels, which remain wherever no ray or disc writes.
    if (crop.right > crop.left && crop.bottom > crop.top) {
        CCrop cropper;
        CCropParams cropParams;
        cropParams.rect = crop;
        cropper.Apply(out, input, cropParams);
    } else {
        out = factory->CopyDIB(input);
    }
    if (!out.IsValid())
        return {};
    const bool ok = params->FillMode ? RayFill(out, input, *params) : DiscFill(out, input, *params);
    if (!ok)
        return {};
    output = out;
    return out;
}

/*
 * Computes the filtered picture an airbrush effect paints from, on a background thread so that it
 * can be under way before it is needed. Start packs the inputs into a job and runs it; GetResult
 * waits for that job, or starts one when there is no result. Run picks the filter by effect kind
 * and, for tone, vibrance and blur, may renew only the last stroke's rectangle inside the previous
 * result. The job is shared between the two threads: its keepRunning flag asks the filters to
 * stop, and it must not be freed before the thread is joined.
 */
#include "edit/drawing/AirbrushEffectWorker.h"

#include "edit/drawing/DrawingToolSettings.h"
#include "imaging/CCrop.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/filters/adjust/CUnsharpMask.h"
#include "imaging/filters/effects/CVibrance.h"
#include "imaging/filters/effects/ToneCurvePresets.h"
#include "imaging/params/SharpenParams.h"
#include "imaging/params/ToneParams.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The filters' progress callback, which hands the flag's value back to them. The user pointer must
// be the address of an atomic int. Relaxed order is enough, since the flag announces no other
// data; results are handed over by the finished flag and the join.
int KeepRunning(void* user, int, int)
{
    return static_cast<std::atomic<int>*>(user)->load(std::memory_order_relaxed);
}

// The first Acquire only tests whether an instance exists; the one returned is acquired after any
// creation.
CDIBFactoryRef Factory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

// A rectangle with its sides the wrong way round counts as empty too.
bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

AirbrushEffectSettings AirbrushEffectSettings::From(const DrawingToolSettings& settings)
{
    // The values are matched to the members by position, so their order here must follow the order
    // in which the settings type takes them.
    return AirbrushEffectSettings{settings.BrushEffect,    settings.EffectCurve,     settings.EffectAmount,
                                  settings.EffectRadius,   settings.EffectThreshold, settings.EffectFlag,
                                  settings.EffectParam};
}

AirbrushEffectWorker::~AirbrushEffectWorker()
{
    // Destroying a std::thread that is still joinable ends the program, so the thread has to be
    // joined first.
    Stop();
}

bool AirbrushEffectWorker::IsRunning() const
{
    // A thread stays joinable after its work is over, until it is joined, so the finished flag is
    // what tells a running job from a completed one.
    return m_thread.joinable() && m_job && !m_job->finished.load();
}

void AirbrushEffectWorker::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void AirbrushEffectWorker::Stop()
{
    // The order matters: the flag shortens the wait, the join ends the thread's use of the job,
    // and only then may the job be freed, as the thread holds a bare pointer to it.
    if (m_job)
        m_job->keepRunning = 0;
    Join();
    m_job.reset();
}

void AirbrushEffectWorker::StopAndDropResult()
{
    // Unlike Stop this keeps the job object and empties only its result, after the join because
    // the thread writes it. The next GetResult finds no valid result and starts a new job.
    if (m_job)
        m_job->keepRunning = 0;
    Join();
    if (m_job)
        m_job->result = {};
}

void AirbrushEffectWorker::Start(const CDIBPtr& source, const CDIBPtr& previous, const RECT& region,
                                 const AirbrushEffectSettings& settings, POINT anchor, POINT cloneSource,
                                 bool cloneReady)
{
    // The old job has to end first: assigning to a joinable std::thread would end the program, and
    // replacing m_job would free what the old thread still uses. With an invalid source no job is
    // left behind, and GetResult then returns null.
    Stop();
    if (!source.IsValid())
        return;
    m_job = std::make_unique<AirbrushEffectJob>();
    m_job->source = source;
    m_job->previous = previous;
    m_job->region = region;
    m_job->settings = settings;
    m_job->anchor = anchor;
    m_job->cloneSource = cloneSource;
    m_job->cloneReady = cloneReady;
    // The thread gets the job's own address rather than this object, and the heap allocation keeps
    // that address fixed until Stop frees it.
    AirbrushEffectJob* job = m_job.get();
    try {
        m_thread = std::thread([job] {
            Run(*job);
            job->finished = true;
        });
    } catch (const std::system_error&) {
        // No thread to be had: compute here, the caller waits for it anyway.
        Run(*job);
        job->finished = true;
    }
}

CDIBPtr AirbrushEffectWorker::GetResult(const CDIBPtr& source, const CDIBPtr& previous, const RECT& region,
                                        const AirbrushEffectSettings& settings, POINT anchor, POINT cloneSource,
                                        bool cloneReady)
{
    // The arguments count only when a job has to be started. A running job or a ready result is
    // returned as it was begun, without comparing settings, so a caller whose inputs changed must
    // call Start or drop the result first.
    if (!IsRunning() && (!m_job || !m_job->result.IsValid()))
        Start(source, previous, region, settings, anchor, cloneSource, cloneReady);
    Join();
    return m_job ? m_job->result : CDIBPtr();
}

int AirbrushEffectWorker::BlurMargin(int width, int height, int amount, float* radius)
{
    // The radius is one percent of the diagonal at an amount of 100. A 3000 x 4000 picture at 25
    // gives 5000 * 0.25 * 0.01 = 12.5; the margin of 25 is then raised to 26, as Run halves it and
    // needs a whole number.
    const float diagonal = std::sqrt(static_cast<float>(width) * width + static_cast<float>(height) * height);
    float r = diagonal * (static_cast<float>(amount) / 100.0f) * 0.01f;
    // Written as a negated comparison so that a NaN also falls back to the smallest radius. That
    // radius of 0.7 gives a margin of 2.
    if (!(r >= 0.7f))
        r = 0.7f;
    if (radius)
        *radius = r;
    int m = static_cast<int>(2.0f * r);
    if (m % 2)
        ++m;
    return m;
}

CDIBPtr ShiftedCopy(const CDIBPtr& source, int dx, int dy)
{
    // The pixel at (x, y) takes the source's pixel at (x + dx, y + dy). Starting from a full copy
    // means that places whose source would lie outside keep their own content. Pictures that are
    // not 24 bit come back as that plain copy, since the row copy below counts three bytes a
    // pixel.
    CDIBPtr result;
    try {
        result = Factory()->CopyDIB(source);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!result.IsValid() || source->GetBitCount() != 24)
        return result;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    // Span is the number of columns that have a source. At a width of 100, a dx of 30 fills
    // columns 0 to 69 from 30 to 99, and a dx of -30 fills 30 to 99 from 0 to 69. The wider type
    // keeps large offsets from overflowing.
    const long long span = static_cast<long long>(width) - std::llabs(dx);
    if (span <= 0)
        return result;
    for (int y = 0; y < height; ++y) {
        const long long sy = static_cast<long long>(y) + dy;
        if (sy < 0 || sy >= height)
            continue;
        BYTE* out = result->GetScanLine(height - 1 - y);
        const BYTE* in = source->GetScanLine(height - 1 - static_cast<int>(sy));
        const int from = dx >= 0 ? 0 : -dx; // first destination column whose source lies inside
        std::memcpy(out + 3 * from, in + 3 * (from + dx), static_cast<std::size_t>(span) * 3);
    }
    return result;
}

namespace {

// The lighten, darken and vibrance kinds' filter over one picture; null on failure or a stop.
CDIBPtr ToneOrVibranceOf(const CDIBPtr& picture, const AirbrushEffectSettings& s, std::atomic<int>& keepRunning)
{
    CDIBPtr input = picture;
    if (input->GetPixelFormat() != 40)
        input = ConvertDIBPixelFormat(picture, 40, nullptr, nullptr, nullptr, 0);
    if (!input.IsValid())
        return {};
    CDIBPtr out;
    // Both tone kinds share the curve code; kind 2 just turns the amount's sign, so 30 becomes
    // -30.
    if (s.BrushEffect <= 2) {
        const int amount = s.BrushEffect == 2 ? -s.EffectAmount : s.EffectAmount;
        std::array<std::int32_t, 256> master{}, identity{};
        for (int i = 0; i < 256; ++i)
            identity[static_cast<std::size_t>(i)] = i;
        if (s.EffectCurve == 0)
            BuildShadowCurve(master.data(), amount, s.EffectParam);
        else if (s.EffectCurve == 2)
            BuildHighlightCurve(master.data(), amount, s.EffectParam);
        else if (s.EffectCurve == 1)
            BuildMidtoneCurve(master.data(), amount);
        else
            master = identity; // no tone picked: the stroke changes nothing
        CCurves curves;
        CCurvesParams params;
        // The parameters hold bare pointers into the local arrays, so these must live until Apply
        // returns. The three channels get the identity, which leaves the whole change to the
        // master curve.
        params.Master = master.data();
        params.Red = params.Green = params.Blue = identity.data();
        params.MasterLength = params.RedLength = params.GreenLength = params.BlueLength = 256;
        params.progress = &KeepRunning;
        params.progressUser = &keepRunning;
        return curves.Apply(out, input, params);
    }
    std::array<std::int32_t, 256> first{}, zero{};
    CVibranceParams params;
    // The amount goes to one of two places: with the flag set it is the vibrance amount and the
    // saturation table stays zero; without it the vibrance amount is 0 and all 256 saturation
    // entries carry it.
    if (s.EffectFlag) {
        params.amount = s.EffectAmount;
    } else {
        params.amount = 0;
        first.fill(s.EffectAmount);
    }
    params.saturationTable = first.data();
    params.hueTable = zero.data();
    params.lightnessTable = zero.data();
    params.progress = &KeepRunning;
    params.progressUser = &keepRunning;
    CVibrance vibrance;
    return vibrance.Apply(out, input, params);
}

} // namespace

// Kinds 1 to 4 recompute only the last stroke's rectangle when a previous result is there.
CDIBPtr AirbrushEffectWorker::ToneOrVibrance(AirbrushEffectJob& job)
{
    const CDIBPtr& source = job.source;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    const RECT& region = job.region;
    const bool previousFits = job.previous.IsValid() && job.previous->GetWidth() == width &&
                              job.previous->GetHeight() == height && job.previous->GetBitCount() == 24;
    // Renewing a part needs a previous picture of the same size and a rectangle fully inside it.
    // From nine tenths of the area on, the whole picture is filtered instead: on 1000 x 1000 that
    // is 900,000 pixels. The part is cut without a margin, so this path suits only filters that do
    // not look at neighbouring pixels.
    if (previousFits && !IsEmpty(region) && region.left >= 0 && region.top >= 0 && region.right <= width &&
        region.bottom <= height &&
        static_cast<double>(region.right - region.left) * (region.bottom - region.top) <
            0.9 * static_cast<double>(width) * height) {
        CCrop cutter;
        CCropParams params;
        params.rect = region;
        CDIBPtr out;
        const CDIBPtr part = cutter.Apply(out, source, params);
        const CDIBPtr filtered = part.IsValid() ? ToneOrVibranceOf(part, job.settings, job.keepRunning) : CDIBPtr();
        // The flag is checked besides the filter's result, so a stopped job returns null before
        // the previous picture is copied.
        if (!filtered.IsValid() || !job.keepRunning)
            return {};
        CDIBPtr base;
        try {
            // The part is pasted into a copy, which leaves the previous picture itself unchanged.
            base = Factory()->CopyDIB(job.previous);
        } catch (const std::bad_alloc&) {
            return {};
        }
        LayerBlendParams paste;
        paste.X = region.left;
        paste.Y = region.top;
        paste.Mode = 0;
        paste.Opacity = 100;
        if (base.IsValid() && BlendLayerDIB(base, CDIBPtr(), filtered, CDIBPtr(), &paste, nullptr, nullptr))
            return base;
        return {};
    }
    return ToneOrVibranceOf(source, job.settings, job.keepRunning);
}

void AirbrushEffectWorker::Run(AirbrushEffectJob& job)
{
    const CDIBPtr source = job.source;
    const int kind = job.settings.BrushEffect;
    if (kind == 0 || kind == 7)
        return; // these paint without an effect image: the result stays as it was
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    CDIBPtr result;
    if (kind == 5) {
        float radius = 0.7f;
        const int m = BlurMargin(width, height, job.settings.EffectAmount, &radius);
        RECT crop{0, 0, 0, 0};
        bool cropped = false;
        if (job.previous.IsValid() && !IsEmpty(job.region) && job.previous->GetWidth() == width &&
            job.previous->GetHeight() == height) {
            // The rectangle grows by the margin on all sides, as blurring needs the pixels around
            // it. A side from 100 to 200 with a margin of 26 becomes 74 to 226. If that leaves the
            // picture or covers nine tenths of it, the whole picture is blurred.
            crop = RECT{job.region.left - m, job.region.top - m, job.region.right + m, job.region.bottom + m};
            const double area = static_cast<double>(crop.right - crop.left) * (crop.bottom - crop.top);
            cropped = crop.left >= 0 && crop.top >= 0 && crop.right <= width && crop.bottom <= height &&
                      area < 0.9 * static_cast<double>(width) * height;
        }
        CDIBPtr input = source;
        if (cropped) {
            CCrop cutter;
            CCropParams params;
            params.rect = crop;
            CDIBPtr out;
            input = cutter.Apply(out, source, params);
        }
        if (input.IsValid() && job.keepRunning) {
            CGaussianBlur blur;
            CGaussianBlurParams params;
            params.Radius = radius;
            params.progress = &KeepRunning;
            params.progressUser = &job.keepRunning;
            CDIBPtr out;
            CDIBPtr blurred = blur.Apply(out, input, params);
            if (blurred.IsValid() && job.keepRunning && cropped) {
                // Half the margin is dropped: those pixels saw the crop's edge.
                CCrop cutter;
                CCropParams inner;
                // Only half the margin goes, so the pasted part still reaches past the stroke's
                // rectangle, where its blur spreads. With a margin of 26, the side from 74 to 226
                // loses 13 at each end and 87 to 213 is pasted.
                const int half = m / 2;
                inner.rect = RECT{half, half, blurred->GetWidth() - half, blurred->GetHeight() - half};
                CDIBPtr innerOut;
                const CDIBPtr core = cutter.Apply(innerOut, blurred, inner);
                CDIBPtr base;
                try {
                    base = core.IsValid() ? Factory()->CopyDIB(job.previous) : CDIBPtr();
                } catch (const std::bad_alloc&) {
                    base = {};
                }
                if (base.IsValid()) {
                    LayerBlendParams paste;
                    paste.X = crop.left + half;
                    paste.Y = crop.top + half;
                    paste.Mode = 0;
                    paste.Opacity = 100;
                    if (BlendLayerDIB(base, CDIBPtr(), core, CDIBPtr(), &paste, nullptr, nullptr))
                        result = base;
                }
            } else if (!cropped) {
                result = blurred;
            }
        }
    } else if (kind == 6) {
        // Sharpening looks at the whole picture: no crop.
        CUnsharpMask filter;
        CUnsharpMaskParams params;
        // The filter gets three times the tool's amount, so 50 is passed on as 150.
        params.Amount = 3 * job.settings.EffectAmount;
        params.Radius = static_cast<float>(job.settings.EffectRadius);
        params.Threshold = job.settings.EffectThreshold;
        params.progress = &KeepRunning;
        params.progressUser = &job.keepRunning;
        CDIBPtr out;
        if (job.keepRunning)
            result = filter.Apply(out, source, params);
    } else if (kind >= 1 && kind <= 4) {
        result = ToneOrVibrance(job);
    } else if (kind == 8 || kind == 9) {
        // The offset leads from the anchor to the clone source, so the anchor shows the source's
        // pixel: anchor (100,100) and source (140,90) give a shift of (40,-10). Until a source is
        // picked the result stays null.
        if (job.cloneReady)
            result = ShiftedCopy(source, job.cloneSource.x - job.anchor.x, job.cloneSource.y - job.anchor.y);
    }
    // Other kinds have no effect image here.
    if (!job.keepRunning)
        result = {};
    if (result.IsValid())
        result->SetName(u"Filtered DIB");
    // The result is stored before the caller of Run sets finished, so whoever sees that flag, or
    // has joined the thread, reads a complete value. The previous picture is let go here because
    // nothing after this point needs it.
    job.result = result;
    job.previous = {};
}

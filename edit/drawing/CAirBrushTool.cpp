/*
 * Paints soft round dabs along a mouse stroke and turns the finished stroke into a picture and a
 * replayable record. Button and mouse events put evenly spaced points in a queue, and a timer, the
 * mouse moves and finally the button release draw them through the dab painter into the working
 * picture. Clone and heal strokes also build a grey coverage mask, from which heals and 64-bit
 * clones are rendered on the untouched base after release. The painter must be reset after the
 * working picture, effect image and coverage exist, and the effect worker restarts after the
 * stroke's rectangle is stored. Replay rebuilds the same dabs from fractions of the picture size.
 */
#include "edit/drawing/CAirBrushTool.h"

#include "edit/CEditMgr.h"
#include "edit/drawing/DIBSurface.h"
#include "edit/drawing/DrawingToolSettings.h"
#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/GeometryHelpers.h"
#include "imaging/VectorClones.h"
#include "imaging/develop/RepairStroke.h"
#include "imaging/filters/blur/CNegative.h"
#include "imaging/params/RepairParams.h"
#include "imaging/repair/RepairBrush.h"

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The drawing time one slice may use before the event loop runs again. It is tested between dabs,
// so one slow dab can run past it.
constexpr int kSliceMilliseconds = 25;

// Operation names by brush effect.
constexpr unsigned IDS_AIRBRUSH_COLOUR = 26190;
constexpr unsigned IDS_AIRBRUSH_LIGHTEN = 26079;
constexpr unsigned IDS_AIRBRUSH_DARKEN = 26080;
constexpr unsigned IDS_AIRBRUSH_VIBRANCE = 26199;
constexpr unsigned IDS_AIRBRUSH_VIBRANCE_2 = 26200;
constexpr unsigned IDS_AIRBRUSH_BLUR = 26912;
constexpr unsigned IDS_AIRBRUSH_SHARPEN = 26640;
constexpr unsigned IDS_AIRBRUSH_CLONE = 26898;
constexpr unsigned IDS_AIRBRUSH_HEAL = 26899;

// One clock for the whole process, kept in a function-local static so that it exists before its
// first use. While it is empty, BrushNowMs falls back to the steady clock.
CAirBrushTool::Clock& BrushClockSource()
{
    static CAirBrushTool::Clock clock;
    return clock;
}

std::int64_t BrushNowMs()
{
    if (BrushClockSource())
        return BrushClockSource()();
    // The steady clock never jumps with the system time, so a slice cannot be cut short or
    // stretched by a clock change.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

CDIBFactoryRef BrushFactory()
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    return CDIBFactory::Acquire();
}

// A zero-filled grey mask, or a null pointer when memory runs out. Callers test for null and give
// up the stroke instead of letting the exception reach the event loop.
CDIBPtr BrushNewGrey(int width, int height)
{
    CDIBPtr mask;
    try {
        mask = BrushFactory()->GetGreyDIB(width, height);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // Coverage has to start at 0, because the dabs add to what is there and any leftover value
    // would count as painted.
    if (mask.IsValid() && mask->GetBits())
        std::memset(mask->GetBits(), 0, mask->GetImageSize());
    return mask;
}

bool IsEmptyBrushRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// Grows a rectangle to hold another one. Empty ones are skipped: joining {0,0,0,0} with
// {300,200,340,240} by plain minimum and maximum would give {0,0,340,240} and repaint far too
// much.
void UniteBrushRect(RECT& into, const RECT& r)
{
    if (IsEmptyBrushRect(r))
        return;
    if (IsEmptyBrushRect(into)) {
        into = r;
        return;
    }
    into.left = std::min(into.left, r.left);
    into.top = std::min(into.top, r.top);
    into.right = std::max(into.right, r.right);
    into.bottom = std::max(into.bottom, r.bottom);
}

/// A mask dab's run of one 8-bit row: each sample moves towards the grey by the tip's weight, as
/// blend mode 0 at full opacity does (a weight of 0 leaves it as it is).
ORQUIL_VECTOR_CLONES void BlendGreyTipRun(BYTE* samples, const BYTE* tip, int count, int grey)
{
    for (int i = 0; i < count; ++i) {
        // The sample is read into an int first, since the difference may be negative. With p 200,
        // grey 0 and weight 128 the step is -25600 / 255 = -100, which leaves 100; a weight of 255
        // lands exactly on the grey.
        const int p = samples[i];
        samples[i] = static_cast<BYTE>(p + (grey - p) * tip[i] / 255);
    }
}

// Half of the value, rounded up for odd positive input: 40 gives 20 and 5 gives 3.
int BrushHalfRound(int v)
{
    return static_cast<int>(v * 0.5 + 0.5);
}

/// A fraction read back into pixels; false for values no picture point can have.
bool BrushToPixel(float fraction, int side, int& out)
{
    // The range test also keeps the later conversion to int defined, since a huge or non-finite
    // product could not be converted. Points somewhat outside the picture stay valid, because
    // their dabs may still reach into it.
    if (!std::isfinite(fraction) || fraction < -4.0f || fraction > 5.0f)
        return false;
    // Floor after adding a half rounds negative positions the same way as positive ones, where a
    // plain cast would pull them towards 0.
    out = static_cast<int>(std::floor(static_cast<double>(side) * fraction + 0.5));
    return true;
}

} // namespace

// ---- the dab painter ----

void AirbrushDabPainter::Reset(const CDIBPtr& working, const CDIBPtr& effectImage, const CDIBPtr& coverage,
                               const CDIBPtr& selection, const CDIBPtr& maskTarget)
{
    // The painter draws straight into the working picture, the coverage and the mask given here,
    // so this must run again whenever a stroke gets new ones. The tip is left alone, as it depends
    // on nib and feather alone.
    m_working = working;
    m_effect = effectImage;
    m_coverage = coverage;
    m_selection = selection;
    m_maskTarget = maskTarget;
}

// Makes the weights of a round tip by drawing a white disc, softening it by the feather and
// copying the result into a flat array. The array is kept until nib or feather changes, so a
// stroke of equal dabs builds it once.
bool AirbrushDabPainter::BuildTip(int nib, int feather)
{
    if (nib == m_tipNib && feather == m_tipFeather && !m_tip.empty())
        return true;
    // The old tip is invalidated before anything can fail, so a failed build is never taken for a
    // cached one on the next call.
    m_tip.clear();
    m_tipNib = m_tipFeather = -1;
    // The feather needs room on both sides of the disc: nib 40 with feather 10 gives a square of
    // 60.
    const int side = nib + 2 * feather;
    QImage mask = drawing::NewMask(side, side);
    if (mask.isNull())
        return false;
    {
        QPainter painter(&mask);
        drawing::PreparePainter(painter);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255));
        const double centre = side / 2 + 0.5; // the middle of the centre pixel
        painter.drawEllipse(QRectF(centre - nib / 2.0, centre - nib / 2.0, nib, nib));
    }
    const CDIBPtr tip = drawing::SoftMaskToDIB(mask, feather);
    if (!tip.IsValid())
        return false;
    try {
        m_tip.resize(static_cast<std::size_t>(side) * side);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Scan lines count from the bottom while the array is stored top row first, so Dab can index
    // it by y - top. Copying row by row also drops any padding of the scan lines.
    for (int y = 0; y < side; ++y)
        std::memcpy(m_tip.data() + static_cast<std::size_t>(y) * side, tip->GetScanLine(side - 1 - y),
                    static_cast<std::size_t>(side));
    m_side = side;
    m_tipNib = nib;
    m_tipFeather = feather;
    return true;
}

// Draws one tip at a point and reports the touched rectangle, with exclusive right and bottom
// edges. True with an empty rectangle means that there was nothing to draw but the point still
// counts; false means that the dab could not be drawn, and on button release that drops the
// stroke.
bool AirbrushDabPainter::Dab(POINT point, const AirbrushDabSettings& s, RECT* changed)
{
    if (changed)
        *changed = RECT{0, 0, 0, 0};
    // A mask dab onto a mask of its own needs no working picture: the mask gives the size.
    const bool maskOnly = s.effect == 7 && !m_working.IsValid() && m_maskTarget.IsValid() &&
                          (m_maskTarget->GetBitCount() == 8 || m_maskTarget->GetBitCount() == 24);
    if (!maskOnly && (!m_working.IsValid() || m_working->GetBitCount() != 24))
        return false;
    const CDIBPtr& frame = maskOnly ? m_maskTarget : m_working;
    const int effect = s.effect;
    const bool maskDab = effect == 7 || effect == 10 || effect == 11;
    const bool cloneDab = effect == 8 || effect == 9;
    if (!maskDab && !cloneDab && (effect < 0 || effect > 6))
        return true; // "none": the point is still part of the stroke
    if (!BuildTip(s.nib, s.feather))
        return false;
    const int width = frame->GetWidth();
    const int height = frame->GetHeight();
    // With nib 40 and feather 10 the reach is 20 + 10 = 30 and the tip is 60 wide, so its centre
    // pixel, index 30, falls on the point.
    const int reach = BrushHalfRound(s.nib) + s.feather;
    const int left = point.x - reach;
    const int top = point.y - reach;
    // The loops run over the part of the tip inside the picture, while left and top stay unclipped
    // because they translate picture positions into tip positions.
    const int x0 = std::max(0, left);
    const int y0 = std::max(0, top);
    const int x1 = std::min(width, left + m_side);
    const int y1 = std::min(height, top + m_side);
    if (x0 >= x1 || y0 >= y1)
        return true;

    // The picture the dab lands on and what it blends in.
    CDIBPtr target = frame;
    // A mask of another size or depth is passed over, and the dab then lands on the working
    // picture itself.
    if (effect == 7 && m_maskTarget.IsValid() && m_maskTarget->GetWidth() == width &&
        m_maskTarget->GetHeight() == height && (m_maskTarget->GetBitCount() == 8 || m_maskTarget->GetBitCount() == 24))
        target = m_maskTarget;
    // These two effects mark the coverage and leave the working picture unchanged; their pixels
    // are rendered from the record once the stroke ends.
    if (effect == 10 || effect == 11)
        target = m_coverage;
    if (!target.IsValid())
        return true;
    const CDIBPtr& effectImage = m_effect;
    // The effect image is read at the same row and column as the target, so a different size would
    // read outside its rows.
    const bool haveEffect = effectImage.IsValid() && effectImage->GetBitCount() == 24 &&
                            effectImage->GetWidth() == width && effectImage->GetHeight() == height;
    if ((cloneDab || (effect >= 1 && effect <= 6)) && !haveEffect)
        return true; // no effect image: nothing to blend in
    // The selection limits effects 0 to 6. Mask, clone and heal dabs ignore it here, and so does a
    // selection whose size or depth does not match.
    const bool limited = !maskDab && !cloneDab && m_selection.IsValid() && m_selection->GetBitCount() == 8 &&
                         m_selection->GetWidth() == width && m_selection->GetHeight() == height;
    const bool coverage = cloneDab && m_coverage.IsValid() && m_coverage->GetWidth() == width &&
                          m_coverage->GetHeight() == height;
    const int opacity = std::clamp(s.opacity, 0, 100);
    // Pixels of 24 bits are stored blue, green, red, so the colour is unpacked in that order and
    // can stand in for a layer pixel below.
    const BYTE colour[3] = {GetBValue(s.colour), GetGValue(s.colour), GetRValue(s.colour)};
    const BYTE grey = static_cast<BYTE>(s.colour & 0xFF);
    const int targetBytes = target->GetBitCount() / 8;

    // An 8-bit mask has no layers, selection or modes to consider, so whole runs go to the
    // vectorised loop.
    if (maskDab && targetBytes == 1) {
        for (int y = y0; y < y1; ++y)
            BlendGreyTipRun(target->GetScanLine(height - 1 - y) + x0,
                            m_tip.data() + static_cast<std::size_t>(y - top) * m_side + (x0 - left), x1 - x0, grey);
        if (changed)
            *changed = RECT{x0, y0, x1, y1};
        return true;
    }
    for (int y = y0; y < y1; ++y) {
        const BYTE* tipRow = m_tip.data() + static_cast<std::size_t>(y - top) * m_side;
        BYTE* row = target->GetScanLine(height - 1 - y);
        const BYTE* effectRow = haveEffect ? effectImage->GetScanLine(height - 1 - y) : nullptr;
        const BYTE* selectionRow = limited ? m_selection->GetScanLine(height - 1 - y) : nullptr;
        BYTE* coverageRow = coverage ? m_coverage->GetScanLine(height - 1 - y) : nullptr;
        for (int x = x0; x < x1; ++x) {
            const int t = tipRow[x - left];
            if (t == 0)
                continue;
            BYTE* pixel = row + targetBytes * x;
            if (maskDab) {
                // Blend mode 0 at full opacity through the tip.
                if (targetBytes == 1)
                    pixel[0] = static_cast<BYTE>(pixel[0] + (static_cast<int>(grey) - pixel[0]) * t / 255);
                else
                    for (int c = 0; c < 3; ++c)
                        pixel[c] = static_cast<BYTE>(pixel[c] + (static_cast<int>(colour[c]) - pixel[c]) * t / 255);
                continue;
            }
            if (cloneDab) {
                // Clone and heal dabs use the tip's weight alone; the opacity setting does not
                // enter.
                BlendPixelByMode(pixel, effectRow + 3 * x, t, s.blendMode);
                // Coverage builds up over overlapping dabs without passing 255: two dabs of weight
                // 128 take it from 0 to 127 and then to 191. HealStroke and CloneAtFullDepth read
                // it after the stroke.
                if (coverageRow)
                    coverageRow[x] = static_cast<BYTE>(coverageRow[x] + ((255 - coverageRow[x]) * t >> 8));
                continue;
            }
            const BYTE* layer = effect == 0 ? colour : effectRow + 3 * x;
            if (selectionRow) {
                const int q = selectionRow[x];
                if (q == 0)
                    continue;
                // Tip, opacity and selection multiply into one weight: tip 200 at opacity 50 under
                // a selection value of 128 gives 200 * 0.5 * 128 / 255, rounded to 50.
                BlendPixelByMode(pixel, layer, static_cast<int>(t * opacity / 100.0 * q / 255.0 + 0.5), s.blendMode);
            } else if (opacity == 100) {
                if (s.blendMode != 0) {
                    BlendPixelByMode(pixel, layer, t, s.blendMode);
                } else if (t > 254) {
                    // Full weight copies the layer, because the shift below divides by 256 and
                    // would stop short: a difference of 100 at weight 255 would move the pixel by
                    // 99.
                    std::memcpy(pixel, layer, 3);
                } else {
                    for (int c = 0; c < 3; ++c)
                        pixel[c] = static_cast<BYTE>(pixel[c] + ((static_cast<int>(layer[c]) - pixel[c]) * t >> 8));
                }
            } else {
                BlendPixelByMode(pixel, layer, static_cast<int>(t * opacity / 100.0 + 0.5), s.blendMode);
            }
        }
    }
    if (changed)
        *changed = RECT{x0, y0, x1, y1};
    return true;
}

// ---- heal and full-depth clone ----

CDIBPtr RenderDevelopRepairStroke(const CDIBPtr& picture, const CRepairToolInstructions& stroke)
{
    // Renders a stroke of mode 10 or 11 through its text form, so a fresh stroke and a replayed
    // one take the same path. The result is null for other modes, on failure, or when the renderer
    // hands back the picture it was given.
    if (!picture.IsValid() || (stroke.mode != 10 && stroke.mode != 11))
        return {};
    CDIBPtr image = picture; // replaced by the rendered copy, the picture itself stays
    RepairStrokeLayout layout;
    layout.layoutSize = SIZE{picture->GetWidth(), picture->GetHeight()};
    if (ApplyDevelopRepairStroke(image, stroke.ToText(), layout) != 1 || image == picture)
        return {};
    return image;
}

CDIBPtr HealStroke(const CDIBPtr& base, const CDIBPtr& coverage, const std::vector<POINT>& points, int nib,
                   int feather, POINT offset)
{
    // Heals the covered area of the base picture, with the offset leading from a painted point to
    // its source. It works on a copy made from the base, so the base must be the picture before
    // the stroke, not the one that already carries the clone dabs.
    if (!base.IsValid() || !coverage.IsValid() || points.empty())
        return {};
    // The heal keeps the picture's depth: a 16-bit picture is not reduced by one stroke.
    CDIBPtr result = drawing::CopyAtBrushDepth(base);
    if (!result.IsValid())
        return {};
    const int width = result->GetWidth();
    const int height = result->GetHeight();
    RECT bounds{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const POINT& p : points) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    // A full nib plus the feather is added on each side, more than a dab reaches. One point at
    // (100, 100) with nib 20 and feather 5 gives 75 to 125 both ways in a large picture. The right
    // and bottom edges are inclusive here, hence width - 1 and height - 1.
    const int grow = nib + std::max(0, feather);
    bounds = RECT{std::max(0, bounds.left - grow), std::max(0, bounds.top - grow),
                  std::min(width - 1, bounds.right + grow), std::min(height - 1, bounds.bottom + grow)};
    // Happens when the whole stroke lies outside the picture, so there is nothing to heal.
    if (bounds.right < bounds.left || bounds.bottom < bounds.top)
        return {};
    CRepairBrushParams params;
    params.BrushSize = nib;
    params.Feather = feather;
    params.StrokeMask = coverage;
    // The parameters point at the local rectangle and at the offset argument, so both must stay
    // alive and unchanged until Apply returns.
    params.StrokeRect = &bounds;
    params.SourceOffset = &offset;
    params.StrokePoints = points;
    // Dabs lie up to a spacing apart, so the path between them is filled in before the brush
    // follows it.
    DensifyPolyline(params.StrokePoints);
    CRepairBrush brush;
    CDIBPtr out;
    const CDIBPtr healed = brush.Apply(out, result, params);
    return healed.IsValid() ? healed : CDIBPtr();
}

CDIBPtr CloneAtFullDepth(const CDIBPtr& base, const CDIBPtr& effect, const CDIBPtr& coverage)
{
    // All three images are walked with the same row and column, so their sizes must agree, and the
    // pixel arithmetic below is fixed to these three depths.
    if (!base.IsValid() || !effect.IsValid() || !coverage.IsValid() || base->GetBitCount() != 64 ||
        effect->GetBitCount() != 24 || coverage->GetBitCount() != 8 || base->GetWidth() != effect->GetWidth() ||
        base->GetWidth() != coverage->GetWidth() || base->GetHeight() != effect->GetHeight() ||
        base->GetHeight() != coverage->GetHeight())
        return {};
    CDIBPtr result;
    try {
        // The base is copied so that it stays as it was; pixels without coverage and the fourth
        // word of each pixel keep the copied values.
        result = BrushFactory()->CopyDIB(base);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!result.IsValid())
        return {};
    const int width = base->GetWidth();
    const int height = base->GetHeight();
    for (int row = 0; row < height; ++row) {
        auto* out = reinterpret_cast<WORD*>(result->GetScanLine(row));
        const BYTE* e = effect->GetScanLine(row);
        const BYTE* c = coverage->GetScanLine(row);
        for (int x = 0; x < width; ++x) {
            // Coverage and effect are scaled by 256 to 16-bit range, and the blend divides by
            // 65536. Coverage 128 is a half: v 10000 and effect value 100, target 25600, give
            // 10000 + 7800 = 17800. The products can pass 32 bits, hence the long long.
            const long long cover = static_cast<long long>(c[x]) * 256;
            if (cover == 0)
                continue;
            WORD* pixel = out + 4 * x;
            // 64-bit pixels hold red, green, blue; 24-bit ones blue, green, red.
            for (int channel = 0; channel < 3; ++channel) {
                const long long v = pixel[channel];
                const long long target = static_cast<long long>(e[3 * x + 2 - channel]) * 256;
                pixel[channel] = static_cast<WORD>(std::clamp<long long>(v + (((target - v) * cover) >> 16), 0, 65535));
            }
        }
    }
    return result;
}

// ---- the tool ----

CAirBrushTool::CAirBrushTool(IDrawingToolHostApp* host) : CDrawingTool(host, kAirBrushTool)
{
    // A short interval with bounded slices lets input and painting run between dabs. The
    // connection ends with the timer, which is a member, so the captured pointer cannot outlive
    // the tool.
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { RunTimeSlice(); });
}

CAirBrushTool::~CAirBrushTool()
{
    // The timer goes first so that no slice can start during teardown, then the worker is stopped,
    // and last the unfinished drawing is given up.
    m_timer.stop();
    m_worker.Stop();
    DiscardDraw();
}

void CAirBrushTool::SetClock(Clock clock)
{
    // Replaces the clock for every airbrush in the process; an empty one brings the steady clock
    // back.
    BrushClockSource() = std::move(clock);
}

int CAirBrushTool::DabSpacing(int nib)
{
    // A quarter of the nib, rounded, and at least 1: nib 40 gives 10, while nib 5 gives 1. The
    // lower bound keeps QueueToward moving forward.
    const int s = static_cast<int>(nib * 0.25 + 0.5);
    return s < 2 ? 1 : s;
}

// Called for each dab, so a size changed during a stroke applies from the next dab on. The sizes
// of the last dab stay in m_dab, where HealStroke's call and RecordStroke pick them up.
AirbrushDabSettings CAirBrushTool::LimitedDabSettings()
{
    DrawingToolSettings* settings = GetSettings();
    const SIZE size = GetViewImageSize();
    // At least 1 even for an empty view, because std::clamp is undefined when its lower bound
    // exceeds the upper one.
    const int side = std::max<LONG>(1, std::min(size.cx, size.cy));
    // Cut to the picture's smaller side; the settings keep the cut values.
    settings->Width = std::clamp(settings->Width, 1, side);
    settings->Feather = std::clamp(settings->Feather, 0, side);
    m_dab.nib = settings->Width;
    m_dab.feather = settings->Feather;
    return m_dab;
}

AirbrushEffectSettings CAirBrushTool::EffectSettings()
{
    return AirbrushEffectSettings::From(*GetSettings());
}

void CAirBrushTool::Queue(POINT point)
{
    m_queue.push_back(point);
    if (!m_timer.isActive())
        m_timer.start();
}

// Fills the way from the last known point to the mouse with points one spacing apart. From (0, 0)
// to (35, 0) at spacing 10 it queues x = 10, 20 and 30, and the remaining 5 wait for the next move
// or for OnButtonUp.
void CAirBrushTool::QueueToward(POINT mouse)
{
    const int spacing = DabSpacing(GetSettings()->Width);
    for (;;) {
        POINT last;
        // The newest queued point comes first, then the last drawn one turned back into pixels.
        // With neither there is no start to measure from, so a stroke whose first point was
        // refused stays empty.
        if (!m_queue.empty()) {
            last = m_queue.back();
        } else if (!m_points.empty() && m_pWorking.IsValid()) {
            last = POINT{static_cast<LONG>(m_points.back().x * m_pWorking->GetWidth() + 0.5f),
                         static_cast<LONG>(m_points.back().y * m_pWorking->GetHeight() + 0.5f)};
        } else {
            return;
        }
        const double dx = static_cast<double>(mouse.x) - last.x;
        const double dy = static_cast<double>(mouse.y) - last.y;
        const double distance = std::hypot(dx, dy);
        if (distance < spacing || (dx == 0 && dy == 0))
            return;
        const double angle = std::atan2(dy, dx);
        const POINT next{last.x + static_cast<LONG>(std::lround(spacing * std::cos(angle))),
                         last.y + static_cast<LONG>(std::lround(spacing * std::sin(angle)))};
        Queue(next);
        if (std::hypot(static_cast<double>(mouse.x) - next.x, static_cast<double>(mouse.y) - next.y) <= spacing)
            return;
    }
}

// Draws the oldest queued point and records it as a fraction of the picture. False means either an
// empty queue or a failed dab, so a caller that must tell them apart checks the queue first.
bool CAirBrushTool::DrawNextDab(bool update)
{
    if (!m_pWorking.IsValid() || m_queue.empty())
        return false;
    const POINT p = m_queue.front();
    RECT changed{0, 0, 0, 0};
    if (!m_painter.Dab(p, LimitedDabSettings(), &changed))
        return false;
    // The point leaves the queue and enters the record after the dab succeeded, so the record
    // never holds a point that failed.
    m_queue.pop_front();
    m_points.push_back(InstructionPoint{static_cast<float>(p.x) / m_pWorking->GetWidth(),
                                        static_cast<float>(p.y) / m_pWorking->GetHeight()});
    UniteBrushRect(m_dirty, changed);
    if (update && !IsEmptyBrushRect(m_dirty)) {
        InvalidateImageRect(m_dirty, true);
        m_dirty = RECT{0, 0, 0, 0};
    }
    return true;
}

// Draws queued dabs until the time is used up or none can be drawn, then invalidates their joint
// rectangle once instead of once for each dab.
void CAirBrushTool::RunTimeSlice()
{
    if (!m_active) {
        m_timer.stop();
        return;
    }
    const std::int64_t start = BrushNowMs();
    while (BrushNowMs() - start < kSliceMilliseconds)
        if (!DrawNextDab(false))
            break;
    if (!IsEmptyBrushRect(m_dirty)) {
        InvalidateImageRect(m_dirty, true);
        m_dirty = RECT{0, 0, 0, 0};
    }
}

// Returns 1 when the press was taken and 0 when it starts nothing. A second button pressed during
// a stroke is swallowed, so the stroke cannot be restarted halfway.
int CAirBrushTool::OnButtonDown(POINT point, UINT flags)
{
    if (m_active)
        return 1;
    DrawingToolSettings* settings = GetSettings();
    const int effect = settings->BrushEffect;
    const bool clone = IsCloneEffect(effect);
    if (!(flags & (MK_LBUTTON | MK_RBUTTON)))
        return 0; // the middle button starts nothing
    if ((flags & MK_RBUTTON) && clone) {
        // The right button sets the clone source; the next stroke anchors anew.
        m_source = point;
        m_sourceSet = true;
        m_anchored = false;
        m_anchor = POINT{0, 0};
        m_dirty = RECT{0, 0, 0, 0};
        DiscardDraw();
        m_points.clear();
        // The result has to go as well: GetResult returns an existing one whatever its arguments,
        // and the next stroke would otherwise blend in the picture shifted by the old offset.
        m_worker.StopAndDropResult();
        m_effect = {};
        m_coverage = {};
        ReportCloneSourceSet();
        return 1;
    }
    m_right = (flags & MK_RBUTTON) != 0;
    if (clone && !m_sourceSet) {
        if (m_pHost)
            m_pHost->ReportNoCloneSource();
        return 0;
    }
    DiscardDraw();
    // Taken before drawing starts and held for the whole stroke, since heals, 64-bit clones and
    // develop repairs are rendered from it.
    const CDIBPtr base = GetViewImage();
    if (!base.IsValid() || !BeginDraw(false).IsValid())
        return 0; // no surface: nothing is recorded
    m_base = base;
    if (clone) {
        // The anchor is set by the first stroke after a new source and then kept, so later strokes
        // share one offset. With source (50, 50) and anchor (200, 80), painting at (210, 90) takes
        // the pixel from (60, 60).
        if (!m_anchored) {
            m_anchor = point;
            m_anchored = true;
        }
        m_coverage = BrushNewGrey(m_pWorking->GetWidth(), m_pWorking->GetHeight());
        if (!m_coverage.IsValid()) {
            DiscardDraw();
            return 0;
        }
    } else {
        m_coverage = effect == 10 || effect == 11 ? BrushNewGrey(m_pWorking->GetWidth(), m_pWorking->GetHeight())
                                                  : CDIBPtr();
    }
    m_active = true;
    if (clone)
        Notify(31, nullptr);
    m_dirty = RECT{0, 0, 0, 0};
    m_paint = settings->Colour;
    // Mask strokes ignore the chosen colour: the left button paints white and the right one black.
    if (effect == 7)
        m_paint = m_right ? 0x000000 : 0xFFFFFF;
    else if (effect == 10 || effect == 11)
        m_paint = 0xFFFFFF;
    m_points.clear();
    m_queue.clear();

    m_dab.effect = effect;
    m_dab.blendMode = settings->BlendMode;
    m_dab.opacity = settings->Opacity;
    m_dab.colour = m_paint;
    // The remaining effects blend in a prepared image. This takes the one the worker computed
    // ahead, waiting if it still runs, or computes it now. It must precede the painter's Reset,
    // which receives it.
    if (effect != 0 && effect != 7 && effect != 10 && effect != 11)
        m_effect = m_worker.GetResult(m_pWorking, m_effect, m_strokeRect, EffectSettings(), m_anchor, m_source,
                                      m_anchored && m_sourceSet);
    CDIBPtr selection;
    if (CEditMgr* session = m_pHost ? m_pHost->GetEditManager() : nullptr)
        if (session->GetBlend().selectionEnabled)
            selection = session->GetMask();
    m_painter.Reset(m_pWorking, m_effect, m_coverage, selection, settings->MaskImage);
    if (DevelopSourceCheck(point))
        Queue(point);
    return 1;
}

// For effects 10 and 11, moves the point so that the source square lies inside the picture, and
// refuses it when no such place exists. Other effects pass unchanged.
bool CAirBrushTool::DevelopSourceCheck(POINT& point)
{
    if (m_dab.effect != 10 && m_dab.effect != 11)
        return true;
    if (!m_pWorking.IsValid())
        return false;
    // The develop render clones the whole square under the source; one leaving the picture would
    // take pixels that are not there, so the point moves until the square fits.
    const DrawingToolSettings* settings = GetSettings();
    const LONG half = BrushHalfRound(settings->Width) + BrushHalfRound(settings->Feather);
    const LONG right = m_pWorking->GetWidth() - 1;
    const LONG bottom = m_pWorking->GetHeight() - 1;
    const LONG dx = m_source.x - m_anchor.x;
    const LONG dy = m_source.y - m_anchor.y;
    POINT moved = point;
    // With width 40 and feather 10 half is 25. At dx -150, a point at x 160 would put the square's
    // left edge at -15, so x becomes 25 + 150 = 175 and the edge lands on 0.
    if (moved.x + dx - half < 0)
        moved.x = half - dx;
    else if (moved.x + dx + half > right)
        moved.x = right - half - dx;
    if (moved.y + dy - half < 0)
        moved.y = half - dy;
    else if (moved.y + dy + half > bottom)
        moved.y = bottom - half - dy;
    // The shift may have broken the opposite side when the square is larger than the picture, so
    // all four edges are tested again, along with the moved point itself.
    const bool fits = moved.x + dx - half >= 0 && moved.x + dx + half <= right && moved.y + dy - half >= 0 &&
                      moved.y + dy + half <= bottom;
    if (!fits || moved.x < 0 || moved.y < 0 || moved.x > right || moved.y > bottom)
        return false;
    point = moved;
    return true;
}

void CAirBrushTool::OnMouseMove(POINT point)
{
    if (!m_active)
        return;
    if (DevelopSourceCheck(point))
        QueueToward(point);
    // Draws right away as well as on the timer, so the dabs keep up with the pointer during a run
    // of mouse moves.
    RunTimeSlice();
}

// Ends the stroke in a fixed order: queue the rest, draw everything, build the result, record it,
// then prepare the next effect image.
void CAirBrushTool::OnButtonUp(POINT point, UINT /*flags*/)
{
    if (!m_active)
        return;
    // Cleared first, so any slice that still fires stops the timer and draws nothing.
    m_active = false;
    const bool accepted = DevelopSourceCheck(point);
    if (accepted)
        QueueToward(point);
    POINT last{0, 0};
    bool haveLast = false;
    if (!m_queue.empty()) {
        last = m_queue.back();
        haveLast = true;
    } else if (!m_points.empty() && m_pWorking.IsValid()) {
        last = POINT{static_cast<LONG>(m_points.back().x * m_pWorking->GetWidth() + 0.5f),
                     static_cast<LONG>(m_points.back().y * m_pWorking->GetHeight() + 0.5f)};
        haveLast = true;
    }
    // QueueToward may stop up to a spacing short, so the release point gets its own dab. After a
    // click without movement both points are equal and no second dab is added.
    if (accepted && haveLast && (last.x != point.x || last.y != point.y))
        Queue(point);
    m_timer.stop();
    // The queue is emptied without a time limit here, because the result needs every dab; each one
    // is shown as it is drawn.
    while (!m_queue.empty())
        if (!DrawNextDab(true)) {
            // A dab that cannot be drawn: the stroke is dropped, nothing recorded.
            m_queue.clear();
            DiscardDraw();
            m_coverage = {};
            return;
        }
    if (!IsEmptyBrushRect(m_dirty)) {
        InvalidateImageRect(m_dirty, true);
        m_dirty = RECT{0, 0, 0, 0};
    }
    const int effect = m_dab.effect;
    CDIBPtr result;
    // A heal discards the preview dabs and is computed from the base and the coverage. A clone on
    // a 64-bit base is likewise redone there to keep its depth, and the other effects use the
    // drawn picture.
    if (effect == 9) {
        std::vector<POINT> points;
        for (const InstructionPoint& p : m_points)
            points.push_back(POINT{static_cast<LONG>(p.x * m_pWorking->GetWidth() + 0.5f),
                                   static_cast<LONG>(p.y * m_pWorking->GetHeight() + 0.5f)});
        SetBusyCursor(true);
        result = HealStroke(m_base, m_coverage, points, m_dab.nib, m_dab.feather,
                            POINT{m_source.x - m_anchor.x, m_source.y - m_anchor.y});
        SetBusyCursor(false);
    } else if (effect == 8 && m_base.IsValid() && m_base->GetBitCount() == 64) {
        SetBusyCursor(true);
        result = CloneAtFullDepth(m_base, m_effect, m_coverage);
        SetBusyCursor(false);
        if (!result.IsValid()) {
            DiscardDraw();
            m_coverage = {};
            return;
        }
    } else {
        result = EndDraw();
    }
    DiscardDraw();
    // Host commands that arrive while the stroke is committed may stop the worker but not start
    // one, since m_strokeRect still describes the previous stroke. RestartWorker then runs once,
    // below, with the new picture and rectangle.
    m_restartAllowed = false;
    RecordStroke(result);
    m_coverage = {};
    m_restartAllowed = true;
    if (IsCloneEffect(effect))
        Notify(32, nullptr);
    m_base = {};
    RestartWorker(GetViewImage());
}

// Begins computing the effect image for the next stroke. The last effect image and the stroke's
// rectangle go along, so the worker can reuse what lies outside the rectangle.
void CAirBrushTool::RestartWorker(const CDIBPtr& image)
{
    m_worker.Stop();
    const CDIBPtr source = drawing::Copy24(image);
    if (source.IsValid())
        m_worker.Start(source, m_effect, m_strokeRect, EffectSettings(), m_anchor, m_source,
                       m_anchored && m_sourceSet);
}

void CAirBrushTool::OnHostCommand(int code, void*)
{
    // Code 1 also drops the effect image and rectangle, so the next computation has no earlier
    // image to paste into. Code 0 stops the worker but keeps both. During a stroke neither
    // restarts it.
    if (code == 1) {
        m_worker.Stop();
        m_effect = {};
        m_strokeRect = RECT{0, 0, 0, 0};
        DiscardDraw();
    } else if (code == 0) {
        m_worker.Stop();
    } else {
        return;
    }
    if (m_restartAllowed && !m_active)
        RestartWorker(GetViewImage());
}

// Builds the stroke's record and commits it with the picture. A null result or an empty point list
// leaves without committing, which is how a failed heal ends.
void CAirBrushTool::RecordStroke(const CDIBPtr& result)
{
    const int effect = m_dab.effect;
    if (effect < 0 || effect > 11 || !result.IsValid() || m_points.empty())
        return; // "none": nothing changes
    const bool clone = IsCloneEffect(effect);
    std::unique_ptr<CAirbrushInstructions> record =
        clone ? std::make_unique<CRepairToolInstructions>() : std::make_unique<CAirbrushInstructions>();
    const DrawingToolSettings* settings = GetSettings();
    const int width = result->GetWidth();
    const int height = result->GetHeight();
    record->colour = static_cast<int>(m_paint);
    record->blendMode = settings->BlendMode;
    // Sizes are stored relative to the picture so that they can replay at another size. Nib 40 and
    // feather 10 on 1200 by 800 give size 40 / 2000 = 0.02 and softness 0.25, which DrawRecord
    // turns back into 40 and 10.
    record->softness = m_dab.nib > 0 ? static_cast<float>(m_dab.feather) / static_cast<float>(m_dab.nib) : 0.0f;
    record->size = static_cast<float>(m_dab.nib) / static_cast<float>(std::max(1, width + height));
    record->opacity = settings->Opacity;
    record->points = m_points;
    if (record->points.size() == 1)
        record->points.push_back(record->points[0]); // a lone click is stored twice
    record->mode = effect;
    unsigned name = IDS_AIRBRUSH_COLOUR;
    switch (effect) {
    case 1: name = IDS_AIRBRUSH_LIGHTEN; break;
    case 2: name = IDS_AIRBRUSH_DARKEN; break;
    case 3: name = IDS_AIRBRUSH_VIBRANCE; break;
    case 4: name = IDS_AIRBRUSH_VIBRANCE_2; break;
    case 5: name = IDS_AIRBRUSH_BLUR; break;
    case 6: name = IDS_AIRBRUSH_SHARPEN; break;
    case 8:
    case 10: name = IDS_AIRBRUSH_CLONE; break;
    case 9:
    case 11: name = IDS_AIRBRUSH_HEAL; break;
    default: break;
    }
    if (effect >= 1 && effect <= 6) {
        // The effect's settings replay with the stroke.
        record->parameterA = settings->EffectCurve;
        record->parameterB = settings->EffectAmount;
    }
    if (clone) {
        // The cast relies on the record having been created as a CRepairToolInstructions under the
        // same condition above.
        auto* repair = static_cast<CRepairToolInstructions*>(record.get());
        repair->source = InstructionPoint{static_cast<float>(m_source.x) / width, static_cast<float>(m_source.y) / height};
        repair->start = InstructionPoint{static_cast<float>(m_anchor.x) / width, static_cast<float>(m_anchor.y) / height};
    }
    // The stroke's rectangle: the points' bounds with the nib and feather around them.
    RECT bounds{0, 0, 0, 0};
    bool first = true;
    for (const InstructionPoint& p : m_points) {
        const LONG x = static_cast<LONG>(p.x * width + 0.5f);
        const LONG y = static_cast<LONG>(p.y * height + 0.5f);
        if (first) {
            bounds = RECT{x, y, x, y};
            first = false;
        }
        bounds.left = std::min(bounds.left, x);
        bounds.top = std::min(bounds.top, y);
        bounds.right = std::max(bounds.right, x);
        bounds.bottom = std::max(bounds.bottom, y);
    }
    // About three quarters of the nib plus the feather, wider than a dab's reach: nib 40 and
    // feather 10 give 10 + 61 / 2 = 40, against a reach of 30. The right and bottom edges are
    // exclusive here, unlike those in HealStroke.
    const int grow = m_dab.feather + (m_dab.nib / 2 + m_dab.nib + 1) / 2;
    RECT rect{std::max<LONG>(0, bounds.left - grow), std::max<LONG>(0, bounds.top - grow),
              std::min<LONG>(width, bounds.right + grow), std::min<LONG>(height, bounds.bottom + grow)};
    if (IsEmptyBrushRect(rect))
        return; // no point inside the picture: nothing is committed
    CDIBPtr committed = result;
    if (effect == 10 || effect == 11) {
        const auto& repair = static_cast<const CRepairToolInstructions&>(*record);
        // A host that takes the stroke keeps it itself, so nothing is committed here, but the
        // rectangle is still stored for the worker.
        if (m_pHost && m_pHost->TakeDevelopRepairStroke(repair, SIZE{width, height})) {
            m_strokeRect = rect;
            return;
        }
        // No developed picture keeps the stroke: it is rendered here as the develop settings
        // render it, which is also what its replay draws.
        committed = RenderDevelopRepairStroke(m_base.IsValid() ? m_base : result, repair);
        if (!committed.IsValid())
            return;
    }
    CommitStroke(committed, rect, DrawingString(name), record.get());
    m_strokeRect = rect;
}

// Replays a stored stroke on the current view image. The output is cleared first and set once the
// replay succeeds, so every early return leaves it null.
void CAirBrushTool::DrawRecord(CDIBPtr& out, const DrawingInstruction* record)
{
    out = {};
    const auto* stroke = dynamic_cast<const CAirbrushInstructions*>(record);
    const CDIBPtr image = GetViewImage();
    if (!stroke || !image.IsValid())
        return;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    // An inverting record is no stroke: the whole picture becomes its negative and the points are
    // not used.
    if (stroke->invert) {
        CNegative negative;
        CNegativeParams params;
        CDIBPtr negativeOut;
        const CDIBPtr source = drawing::Copy24(image);
        out = source.IsValid() ? negative.Apply(negativeOut, source, params) : CDIBPtr();
        return;
    }
    const int effect = stroke->mode;
    if (effect < 0 || effect > 11 || !std::isfinite(stroke->size) || !std::isfinite(stroke->softness))
        return;
    const int side = std::max(1, std::min(width, height));
    AirbrushDabSettings dab;
    // Rounded and clamped as a double, because a stored size can be finite and still too large to
    // convert to int.
    const double nib = std::floor((static_cast<double>(width) + height) * stroke->size + 0.5);
    dab.nib = static_cast<int>(std::clamp(nib, 1.0, static_cast<double>(side)));
    const double feather = std::floor(dab.nib * static_cast<double>(stroke->softness) + 0.5);
    dab.feather = static_cast<int>(std::clamp(feather, 0.0, static_cast<double>(side)));
    dab.effect = effect;
    dab.blendMode = stroke->blendMode;
    dab.opacity = std::clamp(stroke->opacity, 0, 100);
    dab.colour = static_cast<COLORREF>(stroke->colour) & 0xFFFFFF;
    const bool clone = IsCloneEffect(effect);
    const auto* repair = dynamic_cast<const CRepairToolInstructions*>(record);
    // A clone mode without the repair fields has no source or anchor to work from.
    if (clone && !repair)
        return;
    if (!clone && repair)
        dab.opacity = 100; // repair texts keep no opacity
    POINT source{0, 0};
    POINT anchor{0, 0};
    if (clone && (!BrushToPixel(repair->source.x, width, source.x) || !BrushToPixel(repair->source.y, height, source.y) ||
                  !BrushToPixel(repair->start.x, width, anchor.x) || !BrushToPixel(repair->start.y, height, anchor.y)))
        return;
    if (effect == 10 || effect == 11) {
        out = RenderDevelopRepairStroke(image, *repair);
        return;
    }

    CDIBPtr working = drawing::Copy24(image);
    if (!working.IsValid())
        return;
    CDIBPtr effectImage;
    if (effect != 0 && effect != 7) {
        AirbrushEffectSettings settings;
        settings.BrushEffect = effect;
        settings.EffectCurve = stroke->parameterA;
        settings.EffectAmount = stroke->parameterB;
        // The text form keeps no tonal range: strokes replay with the full range, the dodge and
        // burn page's own until the user narrows it.
        settings.EffectParam = 100;
        AirbrushEffectWorker worker;
        // The temporary worker has neither a job nor a result, so GetResult computes the image for
        // this replay and waits for it; an earlier image and a rectangle are not supplied.
        effectImage = worker.GetResult(working, CDIBPtr(), RECT{0, 0, 0, 0}, settings, anchor, source, true);
    }
    const CDIBPtr coverage = clone ? BrushNewGrey(width, height) : CDIBPtr();
    if (clone && !coverage.IsValid())
        return;
    AirbrushDabPainter painter;
    // No selection and no mask are passed, so the opacity and tip alone weight the dabs, and a
    // mask stroke paints into the working copy.
    painter.Reset(working, effectImage, coverage, CDIBPtr(), CDIBPtr());
    std::vector<POINT> points;
    for (const InstructionPoint& p : stroke->points) {
        POINT pixel{0, 0};
        if (!BrushToPixel(p.x, width, pixel.x) || !BrushToPixel(p.y, height, pixel.y))
            continue; // a point no picture can hold
        // The doubled lone click, and any repeat, was one dab when drawn.
        if (!points.empty() && points.back().x == pixel.x && points.back().y == pixel.y)
            continue;
        points.push_back(pixel);
        // One failed dab abandons the whole replay, so no partly drawn stroke is returned.
        if (!painter.Dab(pixel, dab, nullptr))
            return;
    }
    if (points.empty())
        return;
    if (effect == 9) {
        // Starts from the view image, not from the working copy, which by now carries the clone
        // dabs; what the loop contributed is the coverage and the point list.
        out = HealStroke(image, coverage, points, dab.nib, dab.feather,
                         POINT{source.x - anchor.x, source.y - anchor.y});
        return;
    }
    if (effect == 8 && image->GetBitCount() == 64) {
        out = CloneAtFullDepth(image, effectImage, coverage);
        return;
    }
    out = working;
}

/*
 * Turns drags on five handles into a gradient mask covering the whole picture. A press picks a
 * drag mode by hit test, moves rewrite the handles, and a pause or the release starts a
 * computation. The worker reads a private Job snapshot, never the handles, and posts its mask back
 * to be committed. A Job may be replaced, and its result read, only after the worker is joined, so
 * starting and destroying go through the same stop step. Recorded instructions take the same path
 * but wait for the result.
 */
#include "edit/drawing/CGradientTool.h"

#include "edit/CEditDIBView.h"
#include "imaging/CDIB.h"
#include "imaging/MaskOperations.h"
#include "imaging/filters/effects/DrawingInstructions.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Callback given to the mask builders; 0 means the job is no longer wanted. Relaxed order is
// enough because the flag guards no other data: the result is read only after a join.
int GradientKeepRunning(void* user, int, int)
{
    return static_cast<std::atomic<int>*>(user)->load(std::memory_order_relaxed);
}

// Picture y grows downwards, so positive angles turn clockwise on screen: from (0, 0) to (0, 10)
// is 90. Two equal points give 0.
double Degrees(POINT from, POINT to)
{
    return std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x)) * 180.0 /
           std::numbers::pi;
}

double HandleDistance(POINT a, POINT b)
{
    return std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y));
}

POINT HandleMidpoint(POINT a, POINT b)
{
    return POINT{(a.x + b.x) / 2, (a.y + b.y) / 2};
}

POINT AtAngle(POINT centre, double degrees, double length)
{
    const double a = degrees * std::numbers::pi / 180.0;
    return POINT{static_cast<LONG>(std::lround(centre.x + length * std::cos(a))),
                 static_cast<LONG>(std::lround(centre.y + length * std::sin(a)))};
}

// The difference of two directions in degrees, 0 to 180.
double Turn(double a, double b)
{
    // Whole turns are stripped first, then the rest is folded at half a turn: 350 against 10
    // differs by 340, which becomes 20.
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

} // namespace

CGradientTool::CGradientTool(IDrawingToolHostApp* host, bool radial)
    : CDrawingTool(host, radial ? kRadialGradientTool : kLinearGradientTool), m_bRadial(radial),
      m_pReceiver(std::make_unique<QObject>())
{
    // The receiver is the timer's parent and deletes it, so the raw pointer must not be deleted
    // here.
    m_pPauseTimer = new QTimer(m_pReceiver.get());
    m_pPauseTimer->setSingleShot(true);
    m_pPauseTimer->setInterval(1);
    QObject::connect(m_pPauseTimer, &QTimer::timeout, m_pReceiver.get(), [this] { StartMaskComputation(); });
}

CGradientTool::~CGradientTool()
{
    // Joining comes first: destroying a joinable std::thread terminates the program, and the
    // worker still uses the job and the receiver. A mask already posted is dropped by Qt together
    // with the receiver.
    StopMaskComputation();
    DiscardDraw();
}

bool CGradientTool::IsComputing() const
{
    // A thread that has run to its end stays joinable until it is joined, so the finished flag is
    // what tells busy from done.
    return m_Worker.joinable() && m_pJob && !m_pJob->finished.load();
}

// Returns 0 when there is no view, which the callers replace with a default of their own; a ratio
// with a non-positive part counts as 1.
double CGradientTool::Zoom()
{
    CEditDIBView* view = RefreshView();
    if (!view)
        return 0;
    int numerator = 1, denominator = 1;
    view->GetZoom(numerator, denominator);
    return denominator > 0 && numerator > 0 ? static_cast<double>(numerator) / denominator : 1.0;
}

int CGradientTool::HitTolerance()
{
    const double zoom = Zoom();
    if (zoom <= 0)
        return 14;
    // At zoom 1 this gives 15, at zoom 2 it gives 8 and at zoom 0.5 it gives 29. Above zoom 28 it
    // falls to 1, and as the hit tests use a strict less-than, only the handle's own pixel then
    // hits.
    const int t = static_cast<int>(std::floor(14.0 / zoom + 1.5));
    return t < 2 ? 1 : t;
}

POINT CGradientTool::KnobPoint()
{
    const double zoom = Zoom() > 0 ? Zoom() : 1.0;
    const POINT h0 = GetHandle(0);
    const POINT h1 = GetHandle(1);
    const POINT c = HandleMidpoint(h0, h1);
    // The direction from handle 1 to handle 0, turned a quarter. With handle 0 at the left and
    // handle 1 at the right the angle is 180 + 90 = 270 degrees, so the knob stands above the
    // centre. The rotation drag relies on this side.
    const double b = std::atan2(static_cast<double>(h0.y - h1.y), static_cast<double>(h0.x - h1.x)) +
                     std::numbers::pi / 2;
    const int distance = static_cast<int>(std::floor(50.0 / zoom));
    return POINT{c.x + static_cast<LONG>(distance * std::cos(b)), c.y + static_cast<LONG>(distance * std::sin(b))};
}

POINT CGradientTool::GetHandle(int index)
{
    const SIZE size = GetViewImageSize();
    return POINT{static_cast<LONG>(std::lround(m_Handles[index][0] * size.cx)),
                 static_cast<LONG>(std::lround(m_Handles[index][1] * size.cy))};
}

void CGradientTool::SetHandle(int index, POINT point)
{
    const SIZE size = GetViewImageSize();
    // With no picture size to divide by, the handle keeps its old fractions.
    if (size.cx <= 0 || size.cy <= 0)
        return;
    m_Handles[index][0] = static_cast<double>(point.x) / size.cx;
    m_Handles[index][1] = static_cast<double>(point.y) / size.cy;
}

POINT CGradientTool::SnapTo45(POINT point, POINT reference) const
{
    const double a = Degrees(reference, point);
    // Adding 360 keeps the value positive before rounding to the nearest multiple: 50 degrees
    // gives floor(410 / 45 + 0.5) = 9, so 405, which is 45. The distance to the reference is kept.
    const double snapped = std::floor((a + 360.0) / 45.0 + 0.5) * 45.0;
    return AtAngle(reference, snapped, HandleDistance(reference, point));
}

bool CGradientTool::GetGradientParameters(double fractions[8], int& invert, int& feather)
{
    if (!fractions || !GetViewImage().IsValid())
        return false;
    // The centre is left out because it is derived from handles 0 and 1.
    for (int i = 0; i < 4; ++i) {
        fractions[2 * i] = m_Handles[i][0];
        fractions[2 * i + 1] = m_Handles[i][1];
    }
    invert = m_bInvert;
    feather = m_nFeather;
    return true;
}

void CGradientTool::SetGradientParameters(const double fractions[8], int invert, int feather)
{
    // An exact comparison, so handing back unchanged values costs no new mask. A NaN handle equals
    // nothing and therefore always forces the computation.
    bool same = invert == m_bInvert && feather == m_nFeather;
    for (int i = 0; i < 8 && same; ++i)
        same = fractions[i] == m_Handles[i / 2][i % 2];
    if (same)
        return;
    // Handles may lie outside the picture, up to four picture sizes beyond either edge: 7.0
    // becomes 5.0. Infinite or NaN input becomes 0.
    for (int i = 0; i < 8; ++i)
        m_Handles[i / 2][i % 2] = std::isfinite(fractions[i]) ? std::clamp(fractions[i], -4.0, 5.0) : 0.0;
    m_bInvert = invert ? 1 : 0;
    m_nFeather = std::clamp(feather, 0, 100);
    SetHandle(4, HandleMidpoint(GetHandle(0), GetHandle(1)));
    StartMaskComputation();
}

void CGradientTool::ResetGradient()
{
    const SIZE size = GetViewImageSize();
    SetHandle(0, POINT{0, size.cy / 2});
    SetHandle(1, POINT{size.cx, size.cy / 2});
    SetHandle(2, POINT{size.cx / 2, 0});
    SetHandle(3, POINT{size.cx / 2, size.cy});
    StartMaskComputation();
}

int CGradientTool::OnButtonDown(POINT point, UINT flags)
{
    // A second button pressed during a drag is swallowed, so the drag mode stays as it was.
    if (m_bDragging)
        return 1;
    const bool shift = (flags & MK_SHIFT) || IsKeyDown(VK_SHIFT);
    const int t = HitTolerance();
    const POINT knob = KnobPoint();
    POINT h[5];
    for (int i = 0; i < 5; ++i)
        h[i] = GetHandle(i);
    // The order decides when handles overlap: the ends of axis A win, then the centre, the ends of
    // a radial axis B, and last the knob. Modes 1 and 2 drag handles 0 and 1, modes 5 and 6 drag
    // handles 2 and 3, 3 moves the whole gradient and 4 rotates it.
    if (HandleDistance(point, h[0]) < t) {
        m_nDragMode = 1;
        // A radial end does not jump to the mouse, as it has to stay on its axis; only the axis
        // direction is remembered for the moves that follow.
        if (!m_bRadial)
            SetHandle(0, shift ? SnapTo45(point, h[1]) : point);
        m_dDragAngle = Degrees(h[1], h[0]);
    } else if (HandleDistance(point, h[1]) < t) {
        m_nDragMode = 2;
        if (!m_bRadial)
            SetHandle(1, shift ? SnapTo45(point, h[0]) : point);
        m_dDragAngle = Degrees(h[0], h[1]);
    } else if (HandleDistance(point, h[4]) < t) {
        m_nDragMode = 3;
        SetHandle(4, point);
    } else if (m_bRadial && HandleDistance(point, h[2]) < t) {
        m_nDragMode = 5;
        m_dDragAngle = Degrees(h[3], h[2]);
    } else if (m_bRadial && HandleDistance(point, h[3]) < t) {
        m_nDragMode = 6;
        m_dDragAngle = Degrees(h[2], h[3]);
    } else if (HandleDistance(point, knob) < t) {
        m_nDragMode = 4;
    } else {
        // A press away from the handles starts a new gradient: handles 0 to 3 collapse onto the
        // point. A linear one is then pulled out by handle 1, a radial one grows around its
        // centre.
        for (int i = 0; i < 4; ++i)
            SetHandle(i, point);
        if (m_bRadial) {
            SetHandle(4, point);
            m_bCreating = 1;
        }
        m_nDragMode = 2;
    }
    m_bDragging = 1;
    StartMaskComputation();
    return 1;
}

// Resizes one axis of the ellipse about its fixed centre, keeping the direction held when the drag
// began. Returns false, with the handles untouched, when the new axis would be too short or
// turned. Flipping the lowest bit of the index pairs 0 with 1 and 2 with 3.
bool CGradientTool::AdjustRadialAxis(int index, POINT point)
{
    const int other = index ^ 1;
    const POINT c = GetHandle(4);
    const double a = m_dDragAngle * std::numbers::pi / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    const double angle = std::fmod(m_dDragAngle + 360.0, 360.0);
    // Chooses the coordinate along which the axis runs faster, so the division below is never by a
    // sine or cosine near 0. With the centre at (100, 100), angle 0 and the mouse at (150, 130), k
    // is 50 and the end becomes (150, 100).
    const bool nearVertical = (angle > 45 && angle < 135) || (angle > 225 && angle < 315);
    // Where the axis through the centre meets the horizontal (or vertical) line through the mouse.
    POINT end;
    if (nearVertical) {
        const double k = (point.y - c.y) / sa;
        end = POINT{static_cast<LONG>(std::lround(c.x + k * ca)), point.y};
    } else {
        const double k = (point.x - c.x) / ca;
        end = POINT{point.x, static_cast<LONG>(std::lround(c.y + k * sa))};
    }
    const POINT opposite{2 * c.x - end.x, 2 * c.y - end.y};
    // Dragging across the centre reverses the axis, a turn of 180, and is refused. On short axes
    // rounding to pixels can also tilt the direction, hence the 20 degrees of slack.
    if (Turn(Degrees(opposite, end), m_dDragAngle) > 20.0 || HandleDistance(end, opposite) < HitTolerance())
        return false;
    SetHandle(index, end);
    SetHandle(other, opposite);
    if (IsKeyDown(VK_SHIFT)) {
        // Equal axes: the other axis is this one turned by 90 degrees about the centre.
        const int first = index < 2 ? 2 : 0;
        const POINT e0 = GetHandle(index < 2 ? 0 : 2);
        const POINT e1 = GetHandle(index < 2 ? 1 : 3);
        // A quarter turn maps an offset (dx, dy) to (-dy, dx): about (100, 100), the end (50, 100)
        // gives (100, 50).
        SetHandle(first, POINT{c.x - (e0.y - c.y), c.y + (e0.x - c.x)});
        SetHandle(first + 1, POINT{c.x - (e1.y - c.y), c.y + (e1.x - c.x)});
    }
    return true;
}

void CGradientTool::OnMouseMove(POINT point)
{
    if (!m_bDragging)
        return;
    const bool shift = IsKeyDown(VK_SHIFT);
    // The positions before this move; the cases below rewrite the handles while still computing
    // from these.
    POINT h[5];
    for (int i = 0; i < 5; ++i)
        h[i] = GetHandle(i);
    switch (m_nDragMode) {
    case 1:
    case 2:
        if (!m_bRadial) {
            const int moved = m_nDragMode - 1;
            SetHandle(moved, shift ? SnapTo45(point, h[moved ^ 1]) : point);
        } else if (m_bCreating) {
            const POINT c = h[4];
            // The absolute distances keep handle 0 left and handle 2 above the centre whichever
            // way the mouse goes. With Shift the height follows the width, giving a circle.
            const LONG dx = std::abs(point.x - c.x);
            const LONG dy = shift ? dx : std::abs(point.y - c.y);
            SetHandle(0, POINT{c.x - dx, c.y});
            SetHandle(1, POINT{c.x + dx, c.y});
            SetHandle(2, POINT{c.x, c.y - dy});
            SetHandle(3, POINT{c.x, c.y + dy});
        } else {
            AdjustRadialAxis(m_nDragMode - 1, point);
        }
        break;
    case 5:
    case 6:
        // Modes 5 and 6 become handle indices 2 and 3.
        AdjustRadialAxis(m_nDragMode - 3, point);
        break;
    case 3:
        // Shifts each handle by the distance from the old centre to the mouse, so size and angle
        // stay.
        for (int i = 0; i < 4; ++i)
            SetHandle(i, POINT{h[i].x + point.x - h[4].x, h[i].y + point.y - h[4].y});
        break;
    case 4: {
        const POINT c = h[4];
        const POINT target = shift ? SnapTo45(point, c) : point;
        // The direction from the centre to the knob. Handle 0 lies 90 degrees before it and handle
        // 1 90 degrees after, the reverse of the knob's placement, so the gradient does not flip
        // when the knob is grabbed.
        const double a = Degrees(c, target);
        const double halfA = HandleDistance(h[0], h[1]) / 2;
        const double halfB = HandleDistance(h[2], h[3]) / 2;
        SetHandle(0, AtAngle(c, a - 90.0, halfA));
        SetHandle(1, AtAngle(c, a + 90.0, halfA));
        if (m_bRadial) {
            SetHandle(2, AtAngle(c, a, halfB));
            SetHandle(3, AtAngle(c, a + 180.0, halfB));
        }
        break;
    }
    default:
        break;
    }
    SetHandle(4, HandleMidpoint(GetHandle(0), GetHandle(1)));
    // The running mask is of outdated handles. Stopping it waits for the worker to notice the
    // flag, and each further move restarts the timer, so nothing is computed until the moves
    // pause.
    StopMaskComputation();
    ScheduleComputation();
}

void CGradientTool::ScheduleComputation()
{
    // Recomputed once the mouse messages pause.
    m_pPauseTimer->start();
}

void CGradientTool::OnButtonUp(POINT /*point*/, UINT /*flags*/)
{
    if (!m_bDragging)
        return;
    m_bCreating = 0;
    m_nDragMode = 0;
    // The final mask is started right here, so a pending pause must not start another.
    m_pPauseTimer->stop();
    StartMaskComputation();
    m_bDragging = 0;
}

void CGradientTool::OnHostCommand(int code, void* data)
{
    switch (code) {
    case 1:
        DiscardDraw();
        break;
    case 2:
        // The linear builder receives no invert value, so swapping the two ends is what reverses
        // its mask.
        if (!m_bRadial)
            for (int k = 0; k < 2; ++k)
                std::swap(m_Handles[0][k], m_Handles[1][k]);
        m_bInvert = !m_bInvert;
        StartMaskComputation();
        break;
    case 3:
        if (data) {
            m_nFeather = std::clamp(*static_cast<const int*>(data), 0, 100);
            StartMaskComputation();
        }
        break;
    default:
        break;
    }
}

// Clears the flag before joining; otherwise the join would last for the full computation. A mask
// that was already posted still arrives and is dropped only if a newer computation has started.
void CGradientTool::StopMaskComputation()
{
    if (m_pJob)
        m_pJob->keepRunning = 0;
    if (m_Worker.joinable())
        m_Worker.join();
}

void CGradientTool::StartMaskComputation()
{
    const POINT h0 = GetHandle(0);
    const POINT h1 = GetHandle(1);
    const double axisB = HandleDistance(GetHandle(2), GetHandle(3));
    if (IsComputing()) {
        const Job& job = *m_pJob;
        if (job.h0.x == h0.x && job.h0.y == h0.y && job.h1.x == h1.x && job.h1.y == h1.y && job.radial == m_bRadial &&
            job.invert == m_bInvert && job.feather == m_nFeather && std::fabs(job.axisB - axisB) < 0.0001)
            return; // the running computation is of these handles
    }
    // The worker holds a raw pointer to the current job, and assigning to a joinable std::thread
    // terminates the program, so it must be joined before either is replaced.
    StopMaskComputation();
    const SIZE size = GetViewImageSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    auto job = std::make_unique<Job>();
    job->size = size;
    job->h0 = h0;
    job->h1 = h1;
    job->radial = m_bRadial;
    job->axisB = axisB;
    job->invert = m_bInvert;
    job->feather = m_nFeather;
    // A new number for each start is what lets CommitGradient recognise a late mask.
    job->generation = ++m_nGeneration;
    m_pJob = std::move(job);
    Job* running = m_pJob.get();
    QPointer<QObject> receiver(m_pReceiver.get());
    auto work = [this, running, receiver] {
        // Buffers count rows from the bottom.
        const POINT a{running->h0.x, running->size.cy - running->h0.y};
        const POINT b{running->h1.x, running->size.cy - running->h1.y};
        CDIBPtr mask = running->radial ? CreateEllipseMask(running->size, a, b, running->axisB, running->invert,
                                                           running->feather, &GradientKeepRunning, &running->keepRunning)
                                       : CreateGradientMask(running->size, a, b, &GradientKeepRunning, &running->keepRunning);
        // A cancelled computation may have returned a partial mask; clearing it keeps it from
        // being posted.
        if (!running->keepRunning)
            mask = {};
        if (mask.IsValid())
            mask->SetName(u"Gradient Mask");
        running->result = mask;
        const unsigned generation = running->generation;
        running->finished = true;
        // The tool joins this thread before the receiver goes, so it is alive here.
        if (mask.IsValid() && receiver)
            QMetaObject::invokeMethod(
                receiver.data(), [this, generation, mask] { CommitGradient(generation, mask); },
                Qt::QueuedConnection);
    };
    // When the system cannot start a thread, the mask is computed on the calling thread, and its
    // commit is still posted.
    try {
        m_Worker = std::thread(work);
    } catch (const std::system_error&) {
        work();
    }
}

void CGradientTool::CommitGradient(unsigned generation, const CDIBPtr& mask)
{
    if (generation != m_nGeneration || !mask.IsValid())
        return; // superseded by a newer computation
    m_pCommitted = mask;
    m_nCommittedGeneration = generation;
    GetSettings()->MaskImage = mask;
    const SIZE size = GetViewImageSize();
    // A gradient covers every pixel, so the whole picture is refreshed.
    InvalidateImageRect(RECT{0, 0, size.cx, size.cy}, false);
}

// Replays a record synchronously, handing back the gradient mask itself. The tool takes over the
// record's type, handles, invert and feather, and the commit posted by the worker still follows
// later.
void CGradientTool::DrawRecord(CDIBPtr& out, const DrawingInstruction* record)
{
    out = {};
    const auto* gradient = dynamic_cast<const CGradientInstructions*>(record);
    if (!gradient || !GetViewImage().IsValid())
        return;
    const double fractions[8] = {gradient->x0, gradient->y0, gradient->x1, gradient->y1,
                                 gradient->x2, gradient->y2, gradient->x3, gradient->y3};
    m_bRadial = gradient->radial != 0;
    // Always compute afresh, even for the parameters already held.
    for (auto& handle : m_Handles)
        handle[0] = handle[1] = std::numeric_limits<double>::quiet_NaN();
    SetGradientParameters(fractions, gradient->invert, gradient->softness);
    // Waits without clearing the flag, because the result is wanted; a computation run on the
    // calling thread leaves nothing to join.
    if (m_Worker.joinable())
        m_Worker.join();
    if (m_pJob && m_pJob->generation == m_nGeneration)
        out = m_pJob->result;
}

#pragma once
// The brush of Edit mode (tool type 11): round soft dabs along the mouse path that paint a colour,
// blend in an effect image (the blur of the effect worker), paint the brush mask, or clone and heal
// from a source point set with the right button. Dabs are queued as the mouse moves and drawn in
// slices of 25 ms; a 1 ms timer keeps drawing the queue while the button is held still. A stroke is
// recorded as an airbrush or repair instruction and replayed from it by DrawRecord with the same
// dab painter, so a replay is the live stroke byte for byte.

#include "edit/drawing/AirbrushEffectWorker.h"
#include "edit/drawing/CDrawingTool.h"
#include "imaging/repair/DrawingInstructions.h"

#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

/// What one dab does and with what: shared by the live stroke and its replay.
struct AirbrushDabSettings {
    int nib = 5;
    int feather = 0;
    int effect = 12;
    int blendMode = 0;
    int opacity = 100;
    COLORREF colour = 0xFFFFFF;
};

/// Draws dabs into a 24-bit working image (and the clone coverage, or an 8-bit mask). Mask dabs
/// (effect 7) onto a mask target need no working image.
class AirbrushDabPainter {
public:
    void Reset(const CDIBPtr& working, const CDIBPtr& effectImage, const CDIBPtr& coverage, const CDIBPtr& selection,
               const CDIBPtr& maskTarget);
    /// Draws one dab centred at the point; the changed rectangle (empty when nothing was drawn).
    /// False when the tip cannot be made.
    bool Dab(POINT point, const AirbrushDabSettings& settings, RECT* changed);
    const CDIBPtr& GetCoverage() const { return m_coverage; }

private:
    bool BuildTip(int nib, int feather);

    CDIBPtr m_working;
    CDIBPtr m_effect;
    CDIBPtr m_coverage;
    CDIBPtr m_selection;
    CDIBPtr m_maskTarget;
    std::vector<BYTE> m_tip; // top-down, side × side
    int m_side = 0;
    int m_tipNib = -1;
    int m_tipFeather = -1;
};

class CAirBrushTool : public CDrawingTool {
public:
    explicit CAirBrushTool(IDrawingToolHostApp* host);
    ~CAirBrushTool() override;
    int OnButtonDown(POINT point, UINT flags) override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    bool SupportsPixelFormat(int format) const override { return format == 40; }
    void DrawRecord(CDIBPtr& out, const DrawingInstruction* record) override;
    /// 1 drops the effect image and starts its worker again; 0 only stops the worker.
    void OnHostCommand(int code, void* data) override;
    bool IsIdle() const override { return !m_active; }

    /// ⌊nib × 0.25 + 0.5⌋, and 1 below 2.
    static int DabSpacing(int nib);
    /// Milliseconds of a steady clock for the 25 ms slices (tests put their own in).
    using Clock = std::function<std::int64_t()>;
    static void SetClock(Clock clock);
    /// What the 1 ms timer runs: draws queued dabs for one slice and repaints.
    void RunTimeSlice();

    bool IsStrokeActive() const { return m_active; }
    std::size_t GetQueuedDabs() const { return m_queue.size(); }
    const std::vector<InstructionPoint>& GetStrokePoints() const { return m_points; }
    bool IsSourceSet() const { return m_sourceSet; }
    bool IsAnchored() const { return m_anchored; }
    POINT GetCloneSource() const { return m_source; }
    POINT GetAnchor() const { return m_anchor; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    static bool IsCloneEffect(int effect) { return effect >= 8 && effect <= 11; }
    AirbrushDabSettings LimitedDabSettings();
    /// Develop clone and heal: moves the point so that the square under its source stays on the
    /// picture; false when it cannot (the point is dropped). Other effects always pass.
    bool DevelopSourceCheck(POINT& point);
    void QueueToward(POINT mouse);
    void Queue(POINT point);
    bool DrawNextDab(bool update);
    void RecordStroke(const CDIBPtr& result);
    void RestartWorker(const CDIBPtr& image);
    AirbrushEffectSettings EffectSettings();

    bool m_active = false;
    bool m_right = false;
    COLORREF m_paint = 0xFFFFFF;
    AirbrushDabSettings m_dab;
    CDIBPtr m_base;   ///< the picture the stroke started from
    CDIBPtr m_effect; ///< the effect image of the stroke
    AirbrushDabPainter m_painter;
    std::vector<InstructionPoint> m_points;
    std::deque<POINT> m_queue;
    QTimer m_timer;
    RECT m_dirty{0, 0, 0, 0};
    RECT m_strokeRect{0, 0, 0, 0};
    AirbrushEffectWorker m_worker;
    bool m_restartAllowed = true;
    POINT m_anchor{0, 0};
    POINT m_source{0, 0};
    bool m_anchored = false;
    bool m_sourceSet = false;
    CDIBPtr m_coverage;
};

/// The heal of a clone stroke: the repair brush over a copy of the base through the stroke's
/// coverage, the points densified; null when it cannot be run.
CDIBPtr HealStroke(const CDIBPtr& base, const CDIBPtr& coverage, const std::vector<POINT>& points, int nib,
                   int feather, POINT offset);
/// A develop clone or heal stroke (kinds 10 and 11) rendered on a copy of the picture as the
/// develop settings' clone and heal list renders it; null when it has nothing to do.
CDIBPtr RenderDevelopRepairStroke(const CDIBPtr& picture, const CRepairToolInstructions& stroke);
/// A clone stroke re-applied at 16 bits a channel: each channel of the 64-bit base moves toward the
/// 8-bit effect pixel by the coverage; null when the buffers do not fit.
CDIBPtr CloneAtFullDepth(const CDIBPtr& base, const CDIBPtr& effect, const CDIBPtr& coverage);

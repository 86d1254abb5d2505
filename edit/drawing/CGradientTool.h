#pragma once
// Linear and radial gradient masks placed with draggable handles. While the user drags, the 8-bit
// mask is recomputed on a worker thread once the mouse pauses; each finished mask comes back to the
// user-interface thread as a posted call carrying its generation, so a late one is dropped, and
// becomes the settings' MaskImage. The handles are kept as fractions of the picture's size.

#include "edit/drawing/CDrawingTool.h"

#include <atomic>
#include <memory>
#include <thread>

class QObject;
class QTimer;

class CGradientTool : public CDrawingTool {
public:
    CGradientTool(IDrawingToolHostApp* host, bool radial);
    ~CGradientTool() override;

    int OnButtonDown(POINT point, UINT flags) override;
    void OnMouseMove(POINT point) override;
    void OnButtonUp(POINT point, UINT flags) override;
    bool SupportsPixelFormat(int format) const override { return format == 40; }
    void DrawRecord(CDIBPtr& out, const DrawingInstruction* record) override;
    /// 1 drops the working copy; 2 inverts (a linear gradient swaps its ends); 3 sets the feather.
    void OnHostCommand(int code, void* data) override;

    /// Handles 0-3 as fractions, invert and feather; false without a view image.
    bool GetGradientParameters(double fractions[8], int& invert, int& feather);
    void SetGradientParameters(const double fractions[8], int invert, int feather);
    /// A handle in picture pixels (0-3 the axis ends, 4 the centre).
    POINT GetHandle(int index);
    void SetHandle(int index, POINT point);
    void ResetGradient();
    /// The hit tolerance in picture pixels: 14 screen pixels at the view's zoom.
    int HitTolerance();
    /// The rotation knob: 50 screen pixels from the centre, square to axis A.
    POINT KnobPoint();
    int GetDragMode() const { return m_nDragMode; }
    bool IsRadial() const { return m_bRadial; }
    bool IsComputing() const;
    /// The mask of the last finished computation that was not superseded.
    const CDIBPtr& GetCommittedMask() const { return m_pCommitted; }
    unsigned GetGeneration() const { return m_nGeneration; }
    /// The generation of the committed mask; equal to GetGeneration once the newest is in.
    unsigned GetCommittedGeneration() const { return m_nCommittedGeneration; }

private:
    struct Job {
        CDIBPtr result;
        SIZE size{0, 0};
        POINT h0{0, 0};
        POINT h1{0, 0};
        bool radial = false;
        double axisB = 0;
        int invert = 0;
        int feather = 30;
        unsigned generation = 0;
        std::atomic<int> keepRunning{1};
        std::atomic<bool> finished{false};
    };

    void StartMaskComputation();
    void StopMaskComputation();
    void CommitGradient(unsigned generation, const CDIBPtr& mask);
    void ScheduleComputation();
    bool AdjustRadialAxis(int index, POINT point);
    POINT SnapTo45(POINT point, POINT reference) const;
    double Zoom();

    bool m_bRadial = false;
    double m_Handles[5][2] = {};
    int m_nFeather = 30;
    int m_bInvert = 0;
    int m_bCreating = 0;
    int m_bDragging = 0;
    int m_nDragMode = 0;
    double m_dDragAngle = 0;
    std::unique_ptr<Job> m_pJob;
    std::thread m_Worker;
    unsigned m_nGeneration = 0;
    CDIBPtr m_pCommitted;
    unsigned m_nCommittedGeneration = 0;
    std::unique_ptr<QObject> m_pReceiver; // posted results and the pause timer live on it
    QTimer* m_pPauseTimer = nullptr;
};

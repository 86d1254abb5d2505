#pragma once
// The image an airbrush stroke blends in through its tip (a tone-curved, vibrance-adjusted, blurred
// or sharpened copy of the working image, or the image shifted by the clone offset), computed on one worker thread per airbrush. After a
// stroke only its rectangle (with the blur's margin) is recomputed and pasted into a copy of the
// previous effect image. The user-interface thread waits for the worker before it uses the result;
// cancelling is a flag the filters poll, and the waits have no time limit.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <atomic>
#include <memory>
#include <thread>

struct DrawingToolSettings;

/// The settings fields the worker reads, copied when it starts so the page may change its own.
struct AirbrushEffectSettings {
    int BrushEffect = 12;
    int EffectCurve = 4;
    int EffectAmount = 0;
    int EffectRadius = 0;
    int EffectThreshold = 0;
    int EffectFlag = 0;
    int EffectParam = 0;
    static AirbrushEffectSettings From(const DrawingToolSettings& settings);
};

class AirbrushEffectWorker {
public:
    AirbrushEffectWorker() = default;
    ~AirbrushEffectWorker();
    AirbrushEffectWorker(const AirbrushEffectWorker&) = delete;
    AirbrushEffectWorker& operator=(const AirbrushEffectWorker&) = delete;

    /// Stops any worker, then starts one over the source (nothing starts for a null source).
    void Start(const CDIBPtr& source, const CDIBPtr& previous, const RECT& region, const AirbrushEffectSettings& settings,
               POINT anchor, POINT cloneSource, bool cloneReady);
    /// Asks a running worker to stop, waits for it and drops the job with its result.
    void Stop();
    /// The result, computing it first when there is neither a worker nor a result; waits for a
    /// running worker. A result already there is returned whatever the arguments.
    CDIBPtr GetResult(const CDIBPtr& source, const CDIBPtr& previous, const RECT& region,
                      const AirbrushEffectSettings& settings, POINT anchor, POINT cloneSource, bool cloneReady);
    /// Stops the worker and drops only its result.
    void StopAndDropResult();
    bool IsRunning() const;
    /// The blur margin of kind 5 over a picture of that size: even, from the radius.
    static int BlurMargin(int width, int height, int amount, float* radius = nullptr);

private:
    struct AirbrushEffectJob {
        CDIBPtr source;
        CDIBPtr previous;
        RECT region{0, 0, 0, 0};
        CDIBPtr result;
        AirbrushEffectSettings settings;
        POINT anchor{0, 0};
        POINT cloneSource{0, 0};
        bool cloneReady = false;
        std::atomic<int> keepRunning{1};
        std::atomic<bool> finished{false};
    };
    static void Run(AirbrushEffectJob& job);
    static CDIBPtr ToneOrVibrance(AirbrushEffectJob& job);
    void Join();

    std::thread m_thread;
    std::unique_ptr<AirbrushEffectJob> m_job;
};

/// The source with every pixel (x, y) taken from (x + dx, y + dy) where that lies in the picture;
/// the others keep their own. Null when the copy fails.
CDIBPtr ShiftedCopy(const CDIBPtr& source, int dx, int dy);

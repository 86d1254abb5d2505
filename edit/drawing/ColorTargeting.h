#pragma once
// Colour targeting: limits an edit to the pixels picked by brightness (a five-point exposure
// curve), hue (eight colour bands) and skin tone. The 8-bit targeting mask (255 fully targeted) is
// computed on one worker thread; a finished mask comes back to the user-interface thread as a
// posted call carrying its generation and the mask itself, so a mask of a worker that a newer one
// replaced is never shown, and no result is shared between the threads while one runs.

#include "imaging/CDIBPtr.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QObject;

using TargetingTable = std::array<int, 256>;

/// Weight per luminance from the five exposure slider values (at luminance 0, 64, 128, 192, 256).
TargetingTable BuildExposureWeights(const std::array<int, 5>& sliders);
/// Weight per hue step from the eight colour band slider values.
TargetingTable BuildColorWeights(const std::array<int, 8>& sliders);
/// Weight per hue step that dips at skin hues by up to |strength| / 300 (1 elsewhere); none when the
/// tables cannot be had.
std::optional<std::array<float, 256>> BuildSkinWeights(int strength);
/// The lightness and saturation ramp: 1 - 0.2 * 4.8^(-2.6 (x - 0.4)).
float TargetingRamp(double x);
/// The mask of a 24-bit picture; null for another depth, a failed allocation or a cleared run flag.
/// colour may be null (every band at 255); skin 0 ignores skin, above 0 avoids it, below targets it.
CDIBPtr CreateColorTargetingMask(const CDIBPtr& source, const TargetingTable& exposure, const TargetingTable* colour,
                                 int skin, const std::atomic<int>& run);

class CColorTargetingWorker {
public:
    /// The mask handed on (to the view tab manager, which passes it to the session).
    using MaskHandler = std::function<void(const CDIBPtr&)>;
    CColorTargetingWorker();
    ~CColorTargetingWorker();
    CColorTargetingWorker(const CColorTargetingWorker&) = delete;
    CColorTargetingWorker& operator=(const CColorTargetingWorker&) = delete;

    void SetSource(const CDIBPtr& source) { m_pSource = source; }
    void SetMaskHandler(MaskHandler handler) { m_onMask = std::move(handler); }
    /// A slider moved: stops the running worker, rebuilds the tables and starts a new one.
    void SetSliders(const std::array<int, 5>& exposure, const std::array<int, 8>& colour, int skin);
    /// Shows the last finished mask again (the window shown after it was hidden).
    void PublishMask();
    void Stop();
    bool IsRunning() const;
    const CDIBPtr& GetShownMask() const { return m_pShown; }
    const TargetingTable& GetExposureWeights() const { return m_Exposure; }
    const TargetingTable& GetColorWeights() const { return m_Colour; }
    unsigned GetGeneration() const { return m_nGeneration; }
    unsigned GetShownGeneration() const { return m_nShownGeneration; }

private:
    struct Job {
        CDIBPtr source;
        TargetingTable exposure{};
        TargetingTable colour{};
        bool hasColour = false;
        int skin = 0;
        unsigned generation = 0;
        std::atomic<int> run{1};
        std::atomic<bool> finished{false};
    };
    void OnMaskReady(unsigned generation, const CDIBPtr& mask);

    CDIBPtr m_pSource;
    CDIBPtr m_pShown;
    CDIBPtr m_pLast;
    TargetingTable m_Exposure{};
    TargetingTable m_Colour{};
    std::unique_ptr<Job> m_pJob;
    std::thread m_Thread;
    unsigned m_nGeneration = 0;
    unsigned m_nShownGeneration = 0;
    MaskHandler m_onMask;
    std::unique_ptr<QObject> m_pReceiver;
};

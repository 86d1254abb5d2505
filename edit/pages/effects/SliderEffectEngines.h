#pragma once
// The engines behind the slider effect page: one per effect, filled from the page's engine record.
// The page reaches them only through this interface, so a recording engine can stand in.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <functional>
#include <memory>
#include <vector>

namespace orquil::effects {

/// One render's record: the fields of the catalogue in order, and for the perspective correction
/// its four corners in the frame's coordinates.
struct EffectRun {
    std::vector<double> fields;
    std::vector<POINT> corners;
    RECT frame{0, 0, 0, 0};
    ImagingProgress progress = nullptr;
    void* context = nullptr;
};

class ISliderEffectEngine {
public:
    virtual ~ISliderEffectEngine() = default;
    /// Non-zero keeps the engine's cache for the next run; zero drops it.
    virtual void SetKeepCache(int keep) = 0;
    /// The effect of the source; null when the engine fails.
    virtual CDIBPtr Run(const CDIBPtr& source, const EffectRun& run) = 0;
};

/// The engine of an effect (null for a number without one).
std::unique_ptr<ISliderEffectEngine> MakeSliderEffectEngine(int effect);

using SliderEngineFactory = std::function<std::unique_ptr<ISliderEffectEngine>(int effect)>;
/// Replaces the engines the pages make (tests); an empty function restores the real ones.
void SetSliderEngineFactory(SliderEngineFactory factory);
/// The engine through the factory in force.
std::unique_ptr<ISliderEffectEngine> CreateSliderEngine(int effect);

} // namespace orquil::effects

// The repair stage: the clone and heal strokes replayed onto the patch cache's image, one stroke of
// work for each stroke not yet recorded at its position.

#include "imaging/develop/CDevelopProcessor.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/corrections/CCloneHealCacheMgr.h"
#include "platform/base/DebugOutput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

constexpr DWORD kFlagRepaired = 16;

// Order and count must both match. A stroke marked as not applied is stored empty, so it never
// matches and is tried again on the next call. No strokes on either side counts as complete.
bool IsComplete(const DevelopCloneHealCache& cache, const std::vector<std::u16string>& strokes)
{
    if (cache.GetStrokeCount() != strokes.size())
        return false;
    for (std::size_t i = 0; i < strokes.size(); ++i)
        if (cache.GetStroke(i) != strokes[i])
            return false;
    return true;
}

// Times the replay on the debugger output.
class RepairTimer {
public:
    ~RepairTimer()
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
        char line[96];
        std::snprintf(line, sizeof line, "%s: %5d ms", "HHHHHHHHHHHHHHHHEAEEEEEEEEEEEEEEEEEEEEALING\n",
                      static_cast<int>(ms.count()));
        OutputDebugStringA(line);
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

} // namespace

std::shared_ptr<DevelopCloneHealCache> MakeCloneHealCache(CDIBPtr image)
{
    return std::make_shared<CCloneHealCacheMgr>(std::move(image));
}

// The result comes back both through the reference and as the return value, and is empty on each
// early exit but the one for a complete cache.
CDIBPtr CDevelopProcessor::ApplyCloneHeal(CDIBPtr& result, CDevelopParams& params,
                                          std::shared_ptr<DevelopCloneHealCache> holder, SIZE size,
                                          const CDevelopParams* cropOverride)
{
    result = CDIBPtr();
    if (!holder)
        return result;
    DevelopCloneHealCache& cache = *holder;
    const CDIBPtr base = cache.GetImage();
    if (!base.IsValid())
        return result;
    const std::vector<std::u16string>& strokes = params.CloneHeal.strokes;
    if (IsComplete(cache, strokes)) {
        result = base;
        return result;
    }
    // The cache's record differs from the list here, so its image is dropped; later calls return
    // empty until a new image is set.
    if (!params.CloneHeal.Active || strokes.empty()) {
        cache.SetImage(CDIBPtr());
        return result;
    }
    DevelopStageOperations* ops = Stages();
    if (!ops)
        return result;

    const DevelopRequest& r = request;
    CDevelopParams mapping(0);
    // Only a request in mode 3 that is not final maps its strokes with fresh parameters. Otherwise
    // they take the caller's, with just the crop replaced when an override is given.
    if (!(r.mode == 3 && !r.final)) {
        mapping = params;
        if (cropOverride) {
            mapping.Crop.Active = cropOverride->Crop.Active;
            mapping.Crop.Left = cropOverride->Crop.Left;
            mapping.Crop.Top = cropOverride->Crop.Top;
            mapping.Crop.Right = cropOverride->Crop.Right;
            mapping.Crop.Bottom = cropOverride->Crop.Bottom;
        }
    }
    // Made after the early exits, so only real replays are timed; its destructor reports on the
    // failure returns too.
    const RepairTimer timer;

    double factors[3] = {1.0, 1.0, 1.0}, inverse[3] = {1.0, 1.0, 1.0};
    const double largest = std::max({r.channelMultipliers[0], r.channelMultipliers[1], r.channelMultipliers[2]});
    if (largest > 0)
        for (int c = 0; c < 3; ++c)
            if (r.channelMultipliers[c] > 0) {
                // Multipliers 2, 1, 1.6 give factors 1, 0.5, 0.8 and inverses 1, 2, 1.25. A
                // channel at zero or below keeps 1 in both, which avoids a division by zero.
                factors[c] = r.channelMultipliers[c] / largest;
                inverse[c] = 1.0 / factors[c];
            }
    CDIBPtr working = r.isRaw ? ops->RawGamma(base, factors, 0.5555555555555556) : CDIBFactory::Acquire()->CopyDIB(base);
    if (!working.IsValid())
        return result;

    // Strokes run in list order on one working image. With A recorded and A, B listed, only B
    // runs, over pixels that already hold A.
    for (std::size_t j = 0; j < strokes.size(); ++j) {
        if (strokes[j] == cache.GetStroke(j))
            continue;
        const int applied = ops->ApplyRepairStroke(*this, working, strokes[j], size, mapping);
        // A negative value is a failure and ends the replay; zero means there was nothing to do.
        if (applied < 0 || !working.IsValid())
            return result;
        // A stroke with nothing to do keeps its place, marked as not applied (no stroke text is
        // empty), so the strokes after it are matched at their own positions.
        if (j >= cache.GetStrokeCount() || applied > 0)
            cache.SetStroke(j, applied > 0 ? strokes[j] : std::u16string());
    }
    // Undoes the raw step taken before the loop: the exponents 0.5555555555555556 and 1.8 multiply
    // to 1.
    if (r.isRaw && !(working = ops->RawGamma(working, inverse, 1.8)).IsValid())
        return result;
    working->AddFlags(kFlagRepaired);
    // Stored last, so that the next call with the same strokes, all applied, returns this image at
    // once.
    cache.SetImage(working);
    result = working;
    return result;
}

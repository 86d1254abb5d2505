#pragma once
// The runners of the batch engine: one object per profile operation. Each applies the settings
// object of its operation to a picture and predicts the size of its result, so the engine can
// track the size of a preview through the chain. Runners never report in words: every failure
// is a result of 0 and the engine writes the log line.

#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

#include <memory>

class CBatchProOperation;
class COptions;
class CFreeAngleRotate;
class CChannelMixer;
class CUnsharpMask;
class CVignette;

/// Everything a runner's Apply reads besides its settings.
struct BatchApplyContext {
    int scaleNumerator = 100;
    int scaleDenominator = 100;
    void* engine = nullptr;          ///< read by no runner
    SIZE reference{0, 0};            ///< the image size in the engine's size tracking
    const SIZE* maximum = nullptr;   ///< read only by resize
    ImagingProgress progress = nullptr;
    void* progressUser = nullptr;
    DirEntryRefCountPtr entry;       ///< read only by the text overlay
    COptions* options = nullptr;     ///< read only by the text overlay
};

class CBatchBaseFilter {
public:
    CBatchBaseFilter() = default;
    CBatchBaseFilter(const CBatchBaseFilter&) = delete;
    CBatchBaseFilter& operator=(const CBatchBaseFilter&) = delete;
    virtual ~CBatchBaseFilter() = default;

    /// 1 when output holds an image afterwards; an empty input returns 0 and leaves output alone.
    virtual int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
                      CBatchProOperation* settings) = 0;
    virtual SIZE GetOutputSize(SIZE size, const CBatchProOperation*) const { return size; }
    /// Drops values worked out for the last picture (the local contrast runner keeps some).
    virtual void ClearCache() {}
    /// Whether a pixel of the result depends only on the input near it, so that a preview can
    /// run the operation on the part of the picture in view alone.
    virtual bool WorksOnVisibleArea() const { return false; }
};

class CBatchFilterThru : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
};

class CBatchFilterCrop : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
    SIZE GetOutputSize(SIZE size, const CBatchProOperation* settings) const override;
};

class CBatchFilterRotate : public CBatchBaseFilter {
public:
    CBatchFilterRotate();
    ~CBatchFilterRotate() override;
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
    SIZE GetOutputSize(SIZE size, const CBatchProOperation* settings) const override;

private:
    std::unique_ptr<CFreeAngleRotate> m_rotate;
};

class CBatchFilterResize : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
    SIZE GetOutputSize(SIZE size, const CBatchProOperation* settings) const override;
};

class CBatchFilterColor : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
};

class CBatchFilterChannelMixer : public CBatchBaseFilter {
public:
    CBatchFilterChannelMixer();
    ~CBatchFilterChannelMixer() override;
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;

private:
    std::unique_ptr<CChannelMixer> m_mixer;
};

class CBatchFilterSepia : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
};

class CBatchFilterNoiseRemoval : public CBatchBaseFilter {
public:
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
    bool WorksOnVisibleArea() const override { return true; }
};

class CBatchFilterSharpness : public CBatchBaseFilter {
public:
    CBatchFilterSharpness();
    ~CBatchFilterSharpness() override;
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;
    bool WorksOnVisibleArea() const override { return true; }
    /// The radius handed to the unsharp mask for the last call (tests read it).
    float GetLastRadius() const { return m_lastRadius; }

private:
    std::unique_ptr<CUnsharpMask> m_sharpen;
    float m_lastRadius = 0.0f;
};

class CBatchFilterVignette : public CBatchBaseFilter {
public:
    CBatchFilterVignette();
    ~CBatchFilterVignette() override;
    int Apply(const CDIBPtr& input, CDIBPtr& output, const BatchApplyContext& context,
              CBatchProOperation* settings) override;

private:
    std::unique_ptr<CVignette> m_vignette;
};

// Geometry of the rotate runner, exposed for its tests.
bool IsRightAngle(double degrees);
RECT AutoCropRectangle(SIZE source, SIZE rotated, double degrees);
SIZE RotatedBoundingSize(SIZE size, double degrees);
/// Resize placement of a picture inside a canvas with bars: left and top.
POINT BarsOffset(SIZE canvas, SIZE picture);

#pragma once
// The stages the develop chains run but do not build themselves: demosaic, the lens warp, the
// geometry, repair, lighting, tone, edge-mask, red-eye and detail stages. A chain hands each its
// current image and a settings copy whose progress range is the stage's share; every stage gives
// its result or null (no memory, a format it cannot take, a cancel).

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/dng/dng_matrix.h"

#include <array>
#include <cstdint>
#include <string>

class CDevelopParams;
class CDevelopProcessor;
class CDistortionCorrectionParams;
class CVariableBlurParams;

/// A corner of a quadrilateral, top-down pixel coordinates.
struct DevelopCorner {
    double x = 0.0;
    double y = 0.0;
};
using DevelopQuad = std::array<DevelopCorner, 4>;

/// What the perspective correction of the geometry stage is asked to do: map the whole frame onto
/// the quadrilateral of corners, keeping an outputSize picture (or only cropRect of it).
struct DevelopPerspectiveBlock {
    DevelopQuad corners{};
    SIZE outputSize{};
    RECT cornerFrame{};
    std::int32_t keepOutside = 0;
    std::int32_t blendEdges = 0;
    COLORREF fillColor = 0;
    std::int32_t interpolation = 2;
    std::int32_t skipQuadCheck = 0;
    std::int32_t useCrop = 0;
    RECT fullRect{};
    RECT cropRect{};
};

/// How a tone pass of the RAW chain runs.
struct DevelopTonePass {
    std::int32_t cameraSteps = 1;
    std::int32_t noHistogram = 1;
    std::int32_t continuation = 0;
    std::int32_t finishing = 0;
    std::int32_t noPostCropVignette = 0;
    CDIBPtr spareImage;
    CDIBPtr edgeMask;
    /// Handed to the per-pixel pass as they stand (the repair render's clone offset).
    std::int32_t passFlagA = 0;
    std::int32_t passFlagB = 0;
};

struct DevelopTuneValues;
struct DevelopSplitToneTables;
struct CrossProcessCurves;

/// What a tune pass counted: red, green, blue and luma, 256 bins each, of the values after the
/// adjustments (working) and after the last step that changes them (output), and the samples
/// (3 a counted pixel).
struct DevelopTuneCounts {
    std::array<std::uint32_t, 4 * 256> working{};
    std::array<std::uint32_t, 4 * 256> output{};
    bool outputCounted = false;
    long long samples = 0;
};

/// What the per-pixel tuning pass is given: the region of the source to tune into the output (of
/// the region's size), the derived values and the tables built from the settings.
struct DevelopTunePixels {
    CDIBPtr source;
    CDIBPtr output;
    RECT region{};
    SIZE fullSize{};
    /// The source holds the region alone (an earlier pass's output of a live repaint rectangle);
    /// the region still places it on the full picture for the masks, maps and effects.
    bool sourceIsRegion = false;
    const DevelopTuneValues* values = nullptr;
    /// Red, green and blue tone-curve tables, or null when the tone curves do nothing.
    const std::uint16_t* toneCurves = nullptr;
    /// Rendered images only: exposure, tone and white-balance weight tables of levels entries.
    const int* exposureTable = nullptr;
    const int* toneTable = nullptr;
    const int* whiteBalanceWeights = nullptr;
    DevelopTonePass pass;
    CDevelopParams* settings = nullptr;
    /// Split tone and cross process tables, or null when the settings ask for neither.
    const DevelopSplitToneTables* splitTone = nullptr;
    const CrossProcessCurves* crossProcess = nullptr;
    double crossProcessStrength = 0.0;
    /// Histograms: every histogramStep-th pixel of every histogramStep-th row is counted; 0 counts
    /// nothing. With outputCounts the values after the tone curves are counted too.
    int histogramStep = 0;
    bool outputCounts = false;
    /// Receives every histogramStep-th pixel of the result (before the neighbourhood effects).
    CDIBPtr smallImage;
    /// The neighbourhood effects follow: RAW data stays in the working space, the effects filter
    /// converts it to the output space afterwards.
    bool effectsFollow = false;

    /// Filled by the pass: the counts, and for RAW data the conversion to the output space that
    /// the neighbourhood effects finish (an empty matrix: none).
    DevelopTuneCounts counts;
    dng_matrix workingToOutput;
    std::int32_t decodeTransfer = 1;
    std::int32_t encodeTransfer = 0;
};

class DevelopStageOperations {
public:
    virtual ~DevelopStageOperations() = default;

    /// The demosaic filter on the whole image; pass is handed to the filter.
    virtual CDIBPtr Demosaic(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings,
                             int pass) = 0;
    /// The rectilinear lens warp of the request's render parameters.
    virtual CDIBPtr LensWarp(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings) = 0;
    /// The same warp for a window of a picture of the full size: window (top-down pixels of the
    /// full picture) places the image, so the warp keeps the whole picture's optical centre.
    virtual CDIBPtr LensWarpWindow(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings,
                                   const RECT& window, SIZE fullSize) = 0;
    /// The window of the full picture that the warp reads to make the needed rectangle of its result;
    /// it holds the needed rectangle (one inside the picture) and stays inside the picture.
    virtual RECT LensWarpSourceRect(CDevelopProcessor& processor, const RECT& needed, SIZE fullSize) = 0;
    /// Carries the six mask sets of the settings through the geometry (RAW or rendered flavour).
    virtual void TransformBrushMasks(CDevelopProcessor& processor, CDevelopParams& settings, int raw) = 0;
    /// The lens-vignetting correction with the settings' radius and strength; sets flag 2.
    virtual CDIBPtr CorrectVignette(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings,
                                    int inPlace) = 0;
    /// The lens distortion and lateral colour correction with a filled parameter block.
    virtual CDIBPtr CorrectLens(CDevelopProcessor& processor, const CDIBPtr& image,
                                CDistortionCorrectionParams& params) = 0;
    /// The real root t of k t^3 + t = r nearest r.
    virtual double InverseRadialDistortion(double k, double r) = 0;
    /// Moves four corners of a width x height frame by the four perspective values (horizontal,
    /// vertical, horizontal and vertical trapezoid).
    virtual void TransformPerspectiveCorners(DevelopQuad& corners, SIZE size, int horizontal, int vertical,
                                             int trapezoidH, int trapezoidV) = 0;
    /// Turns four corners by the angle (degrees) about the centre of their bounding box.
    virtual void RotateCorners(DevelopQuad& corners, double angle) = 0;
    /// The perspective correction (which also straightens, and crops when asked).
    virtual CDIBPtr CorrectPerspective(CDevelopProcessor& processor, const CDIBPtr& image,
                                       const DevelopPerspectiveBlock& block, CDevelopParams& settings) = 0;
    /// Builds the local-contrast data on the image; the image is not replaced. False on failure.
    virtual bool PrepareLighting(CDevelopProcessor& processor, const CDIBPtr& image, CDevelopParams& settings) = 0;
    /// The per-pixel tuning pass over RAW data, writing the block's output; false when cancelled.
    virtual bool TuneRawPixels(CDevelopProcessor& processor, DevelopTunePixels& block) = 0;
    /// The same pass for rendered images of 8 or 16 bits per channel.
    virtual bool TuneRenderedPixels(CDevelopProcessor& processor, DevelopTunePixels& block) = 0;
    /// The blurred defringe edge mask, taken from or stored in the edge-mask cache.
    virtual CDIBPtr BuildEdgeMask(CDevelopProcessor& processor, const CDIBPtr& image, const CDevelopParams& caller,
                                  CDevelopParams& settings, double radiusScale) = 0;
    /// Red eyes at the settings' positions; the sizes are those of the picture the eyes were set on
    /// and of the image after the geometry stage.
    virtual CDIBPtr RedEye(CDevelopProcessor& processor, const CDIBPtr& image, const CDevelopParams& caller,
                           SIZE referenceSize, SIZE currentSize, int inPlace) = 0;
    /// Applies one clone or heal stroke (its text) to the image, with points laid out on a picture
    /// of layoutSize and carried into the geometry of mapping. 1 applied, 0 nothing to do (the
    /// stroke lies outside, or its source does), -1 failed.
    virtual int ApplyRepairStroke(CDevelopProcessor& processor, CDIBPtr& image, const std::u16string& stroke,
                                  SIZE layoutSize, const CDevelopParams& mapping) = 0;
    /// A 64-bit image to (exponent 1/1.8) or from (exponent 1.8) the repair working gamma, with
    /// per-channel factors; null for another format.
    virtual CDIBPtr RawGamma(const CDIBPtr& image, const double factors[3], double exponent) = 0;
    /// A rectangle of the developed picture mapped back into source pixels (crop, straighten or
    /// perspective and the quarter turn undone).
    virtual RECT MapRectToSource(CDevelopProcessor& processor, const RECT& rect, const CDevelopParams& settings,
                                 SIZE sourceSize) = 0;
    /// The rectangle grown by every clone and heal stroke that touches it and by its source area.
    virtual RECT GrowRectByCloneSources(CDevelopProcessor& processor, const RECT& rect,
                                        const CDevelopParams& settings, SIZE imageSize) = 0;
    /// Turns a cut-out (needed, in source pixels) into the preview rectangle of the developed picture.
    virtual CDIBPtr PreviewGeometry(CDevelopProcessor& processor, const CDIBPtr& region, CDevelopParams& settings,
                                    SIZE fullSize, const RECT& needed, const RECT& preview) = 0;
    /// The visible part of the geometry-transformed full source at view resolution.
    virtual CDIBPtr RenderDetailView(CDevelopProcessor& processor, CDevelopParams& settings) = 0;
    /// The post-crop vignette over the image, framed by the crop rectangle when one is given.
    virtual CDIBPtr PostCropVignette(CDevelopProcessor& processor, const CDIBPtr& image, const RECT* frame,
                                     CDevelopParams& settings) = 0;
    /// Turns the masks of the six mask groups by the RAW orientation; false when one cannot be.
    virtual bool TurnMaskGroups(CDevelopParams& settings, int orientation, int mirrored) = 0;
    /// The blur that follows the detail masks' negative sharpness.
    virtual CDIBPtr VariableBlur(CDevelopProcessor& processor, const CDIBPtr& image, CVariableBlurParams& params) = 0;
};

/// The stages the program runs with; null until they are installed, and then a chain that needs
/// a stage gives no image.
void SetDevelopStageOperations(DevelopStageOperations* operations);
DevelopStageOperations* GetDevelopStageOperations();

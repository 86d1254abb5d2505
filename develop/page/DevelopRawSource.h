#pragma once
// The RAW data of a picture as the develop page takes it: the camera's mosaic (one measured value a
// site, format 48, rows bottom-up), the description the RAW decoder gave with it, the shot's white
// balance and the camera's curve text. The proof develops the mosaic itself; previews develop a
// view-sized linear copy of it.

#include "imaging/CDIBPtr.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/RAWRenderSettings.h"
#include "platform/base/WinTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

struct DevelopRawSource {
    CDIBPtr mosaic;
    RAWRenderSettings settings;
    /// The shot's white-balance multipliers (red, green, blue, second green), green 1.
    std::array<float, 4> cameraMultipliers{1.0f, 1.0f, 1.0f, 1.0f};
    bool hasCameraMultipliers = false;
    /// The decoder's develop text (its tone curves), may be empty.
    std::u16string curveText;
    /// The orientation still to apply in degrees, and whether the picture is mirrored.
    int orientation = 0;
    int mirrored = 0;

    /// A mosaic the develop chain can work on: 64 bits a pixel, a pattern, a usable description.
    bool IsUsable() const;
};

/// What every develop request of the picture starts from: the RAW flag, the decoder's description
/// and the shot's white-balance multipliers when it gave them.
DevelopRequest MakeRawRequestTemplate(const DevelopRawSource& source);

/// Reads the RAW decoder's record handed out with a decoded page (its fields at their offsets, of
/// a block of size bytes) into the source's description. False when the record does not describe
/// a sensor mosaic (no render head, pattern 0, a white level or colour count out of range).
bool ReadRawDecodeRecord(const void* record, std::size_t size, DevelopRawSource& out);

/// A linear, view-sized copy of the mosaic for previews: format 48, every site the mean of its
/// box per colour, marked demosaiced. Null when the target is empty or larger than half the mosaic
/// on a side (a box then misses colours); MakeRawViewSource demosaics first in that case.
CDIBPtr AverageMosaicBoxes(const CDIBPtr& mosaic, std::uint32_t pattern, SIZE target);

/// The mean camera sample per colour of the sites about a point of the mosaic (a square of side
/// sites, moved inside the mosaic and onto whole repeats of the pattern); false when the mosaic is
/// smaller than the square or a colour has no site in it.
bool MeanMosaicAround(const CDIBPtr& mosaic, std::uint32_t pattern, POINT centre, int side, double mean[3]);

/// The view-sized linear copy of target size (in the mosaic's own orientation): boxes of the
/// mosaic when they are large enough, else the demosaiced mosaic averaged down. Null on failure.
CDIBPtr MakeRawViewSource(const DevelopRawSource& source, SIZE target);

/// The view source of a develop source: MakeRawViewSource of a camera mosaic, the mean of boxes
/// of one already demosaiced; a lens-corrected source gives a view marked so. Null on failure.
CDIBPtr MakeDevelopViewSource(const RAWRenderSettings& settings, const CDIBPtr& source, SIZE target);

/// The develop chain's own full-quality demosaic of the camera mosaic, as a proof would run it,
/// marked demosaiced; a source already demosaiced comes back as it is. Null on failure or cancel.
CDIBPtr DemosaicCameraMosaic(const DevelopRequest& base, const CDIBPtr& mosaic, const std::atomic<bool>& cancel);

/// The camera's lens warp of the request over a demosaiced picture, marked corrected. Null on
/// failure or cancel.
CDIBPtr CorrectCameraLens(const DevelopRequest& base, const CDIBPtr& image, const std::atomic<bool>& cancel);

#pragma once
// A picture developed by its settings text the way Develop mode's Done renders it: the same
// settings preparation, the same final request and the same develop chain, for every place
// outside Develop mode that shows or writes a developed picture (through the image document's
// develop road, which InstallPictureDeveloper binds to this). A camera RAW file develops from its
// sensor mosaic, never from a finished picture its decoder made.

#include "develop/page/DevelopRawSource.h"
#include "imageio/PictureDeveloper.h"
#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/RawOutputProfile.h"

#include <string>

class CDevelopParams;
struct DevelopCurveGroup;

/// The RAW decoder's tone curves into the request (and curves): true when its curve text read;
/// a text that does not parse leaves the request's camera curves at their defaults.
bool ReadCameraCurves(const DevelopRawSource& raw, DevelopRequest& request, DevelopCurveGroup& curves);

/// An automatic crop placed on a picture of imageSize: the largest rectangle of its ratio inside
/// what the corrections leave, else centred in the (turned) picture.
void PlaceAutomaticDevelopCrop(CDevelopParams& settings, SIZE imageSize);

/// A RAW wanted at this share of its size or less develops from its mosaic averaged down to the
/// wanted size (every box then holds each colour of the pattern), not from the whole mosaic.
inline constexpr double kReducedRawDevelopShare = 0.5;

struct DevelopedPictureJob {
    std::u16string settings;
    /// An ordinary picture as decoded, or a camera RAW's data (raw.IsUsable()).
    CDIBPtr picture;
    DevelopRawSource raw;
    /// The share of its own size the picture is wanted at: an ordinary picture was decoded at it,
    /// a RAW comes back at it; radii and strengths follow it.
    double scale = 1.0;
    ImagingProgress progress = nullptr;
    void* progressData = nullptr;
    /// The RAW data was decoded for this develop alone: its mosaic is demosaiced in place and is
    /// no mosaic afterwards.
    bool consumeMosaic = false;
};

/// The developed picture at the job's scale, empty on failure or cancel.
CDIBPtr RenderDevelopedPicture(const DevelopedPictureJob& job);

/// The image document's develop road: a RAW page develops from its file's camera data and comes
/// back at the decoded page's scale; an ordinary page develops as decoded.
CDIBPtr DevelopDecodedPicture(const PictureDevelopInput& input);

/// Binds the image document's develop road to DevelopDecodedPicture.
void InstallPictureDeveloper();

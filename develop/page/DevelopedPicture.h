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
#include "imaging/develop/DevelopRequest.h"

#include <string>

class CDevelopParams;
struct DevelopCurveGroup;

/// A RAW develop source that is still the camera's mosaic (the session's job has not demosaiced it).
bool NeedsDemosaic(const CDIBPtr& source);

/// The RAW decoder's tone curves into the request (and curves): true when its curve text read;
/// a text that does not parse leaves the request's camera curves at their defaults.
bool ReadCameraCurves(const DevelopRawSource& raw, DevelopRequest& request, DevelopCurveGroup& curves);

/// A RAW picture's output profile when its settings name none: the user's default output colour
/// space, else sRGB.
void ApplyRawOutputDefaults(CDevelopParams& settings);

/// An automatic crop placed on a picture of imageSize: the largest rectangle of its ratio inside
/// what the corrections leave, else centred in the (turned) picture.
void PlaceAutomaticDevelopCrop(CDevelopParams& settings, SIZE imageSize);

/// The request of a final render of source at full size: the one the Done proof runs.
DevelopRequest MakeFinalDevelopRequest(const DevelopRequest& base, const CDIBPtr& source, bool demosaicInput,
                                       bool lowQuality);

struct DevelopedPictureJob {
    std::u16string settings;
    /// An ordinary picture as decoded, or a camera RAW's data (raw.IsUsable()).
    CDIBPtr picture;
    DevelopRawSource raw;
    /// The share of its own size an ordinary picture was decoded at; its radii follow it.
    double scale = 1.0;
    ImagingProgress progress = nullptr;
    void* progressData = nullptr;
};

/// The developed picture (full size for a RAW), empty on failure or cancel.
CDIBPtr RenderDevelopedPicture(const DevelopedPictureJob& job);

/// The image document's develop road: a RAW page develops from its file's camera data and comes
/// back at the decoded page's scale; an ordinary page develops as decoded.
CDIBPtr DevelopDecodedPicture(const PictureDevelopInput& input);

/// Binds the image document's develop road to DevelopDecodedPicture.
void InstallPictureDeveloper();

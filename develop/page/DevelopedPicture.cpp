#include "develop/page/DevelopedPicture.h"

#include "develop/page/DevelopRawDecode.h"
#include "edit/develop/DevelopPresets.h"
#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/DevelopSettingsText.h"
#include "imaging/ImageScaling.h"
#include "imaging/develop/ApplyDevelopProcessing.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/LegacyDevelopText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

/// A developed picture brought to the share of its size the page was decoded at (never enlarged).
CDIBPtr FitToScale(const CDIBPtr& developed, double scale)
{
    if (!developed.IsValid() || scale >= 1.0)
        return developed;
    const SIZE target{std::max(1, static_cast<int>(std::lround(developed->GetWidth() * scale))),
                      std::max(1, static_cast<int>(std::lround(developed->GetHeight() * scale)))};
    if (target.cx == developed->GetWidth() && target.cy == developed->GetHeight())
        return developed;
    CDIBPtr fitted = ResampleDIB(developed, target, 5);
    return fitted.IsValid() ? fitted : developed;
}

/// What Develop mode does to a RAW picture's settings before its Done renders them.
void PrepareRawAsDevelopMode(CDevelopParams& settings, SIZE sourceSize)
{
    ApplyRawOutputDefaults(settings);
    PlaceAutomaticDevelopCrop(settings, sourceSize);
}

void PrepareAsDevelopMode(CDevelopParams& settings, SIZE sourceSize)
{
    PlaceAutomaticDevelopCrop(settings, sourceSize);
}

} // namespace

bool ReadCameraCurves(const DevelopRawSource& raw, DevelopRequest& request, DevelopCurveGroup& curves)
{
    return ReadCameraCurveText(raw.curveText, request, curves);
}

void PlaceAutomaticDevelopCrop(CDevelopParams& settings, SIZE imageSize)
{
    auto& crop = settings.Crop;
    if (!crop.Active || !crop.Automatic || imageSize.cx < 1 || imageSize.cy < 1)
        return;
    const bool corrections = (settings.LensDistortion.bActive && settings.LensDistortion.nCorrection != 0) ||
                             (settings.Rotation.Active && settings.Rotation.StraightenAngle != 0.0) ||
                             settings.Perspective.Active;
    if (corrections) {
        // The largest rectangle of its ratio inside what the corrections leave.
        CDevelopParams placed = settings;
        SetDefaultCrop(placed, imageSize, nullptr);
        const auto& c = placed.Crop;
        if (c.Left >= 0.0 && c.Top >= 0.0 && c.Right <= 1.0 && c.Bottom <= 1.0 && c.Right - c.Left > 0.01 &&
            c.Bottom - c.Top > 0.01) {
            settings = placed;
            return;
        }
    }
    // Nothing cut away: the largest centred rectangle of the ratio in the (turned) picture.
    double width = imageSize.cx;
    double height = imageSize.cy;
    if (settings.Rotation.Active && (settings.Rotation.Rotate90 == 1 || settings.Rotation.Rotate90 == -1))
        std::swap(width, height);
    crop.Left = crop.Top = 0.0;
    crop.Right = crop.Bottom = 1.0;
    if (!crop.ProportionConstrained || crop.ProportionConstrainedOriginal || crop.ProportionNum <= 0 ||
        crop.ProportionDen <= 0)
        return;
    double num = crop.ProportionNum;
    double den = crop.ProportionDen;
    const bool portraitPicture = width < height;
    if ((crop.ProportionOrientation == 0 && num < den) || (crop.ProportionOrientation == 1 && num > den) ||
        (crop.ProportionOrientation == 2 && (num < den) != portraitPicture))
        std::swap(num, den);
    const double ratio = num / den;
    double w = width;
    double h = w / ratio;
    if (h > height) {
        h = height;
        w = h * ratio;
    }
    crop.Left = (width - w) / 2.0 / width;
    crop.Right = crop.Left + w / width;
    crop.Top = (height - h) / 2.0 / height;
    crop.Bottom = crop.Top + h / height;
}

CDIBPtr RenderDevelopedPicture(const DevelopedPictureJob& job)
{
    const bool raw = job.raw.IsUsable();
    CDIBPtr source = raw ? job.raw.mosaic : job.picture;
    if (!source.IsValid() || source->GetWidth() < 1 || source->GetHeight() < 1)
        return CDIBPtr();
    const double scale = std::clamp(job.scale, 1e-3, 1.0);
    // A RAW wanted at half its size or less develops, as Develop mode's reduced preview does, from
    // a linear copy of its mosaic averaged down to that size: the whole mosaic's demosaic and
    // develop would be thrown away in the scaling.
    bool reduced = false;
    if (raw && scale <= kReducedRawDevelopShare) {
        const SIZE target{std::max(1, static_cast<int>(std::lround(source->GetWidth() * scale))),
                          std::max(1, static_cast<int>(std::lround(source->GetHeight() * scale)))};
        if (CDIBPtr view = MakeRawViewSource(job.raw, target); view.IsValid()) {
            source = view;
            reduced = true;
        }
    }

    DevelopRenderArguments arguments;
    arguments.isRaw = raw ? 1 : 0;
    if (raw) {
        arguments.whiteBalance = job.raw.hasCameraMultipliers ? job.raw.cameraMultipliers.data() : nullptr;
        arguments.rawSettings = job.raw.settings;
        arguments.curveText = job.raw.curveText.empty() ? nullptr : job.raw.curveText.c_str();
    }
    arguments.settingsText = job.settings.c_str();
    // A picture developed small has its radii and strengths scaled along.
    arguments.scale = raw && !reduced ? 1.0 : scale;
    arguments.outputOption = source->GetBitCount() <= 32 ? 1 : 0;
    arguments.progress = job.progress;
    arguments.progressData = job.progressData;
    arguments.prepare = raw ? &PrepareRawAsDevelopMode : &PrepareAsDevelopMode;
    arguments.consumeSource = raw && job.consumeMosaic;
    CDIBPtr developed = ApplyDevelopProcessing(source, arguments);
    return raw && !reduced ? FitToScale(developed, scale) : developed;
}

CDIBPtr DevelopDecodedPicture(const PictureDevelopInput& input)
{
    if (!input.decoded.IsValid() || input.settings == nullptr || input.settings->empty())
        return CDIBPtr();
    const int decodedSide = std::max(input.decoded->GetWidth(), input.decoded->GetHeight());
    const int nativeSide = std::max(input.nativeSize.cx, input.nativeSize.cy);
    const double scale = nativeSide > 0 ? std::clamp(static_cast<double>(decodedSide) / nativeSide, 1e-3, 1.0) : 1.0;
    DevelopedPictureJob job;
    job.settings = *input.settings;
    if (input.isRaw && !input.path.empty()) {
        // A RAW file develops from its mosaic as Develop mode does; one whose camera data cannot
        // be had stays as its decoder made it rather than get a second, different develop.
        if (!DecodeCameraData(input.path, job.raw))
            return CDIBPtr();
        job.consumeMosaic = true;
        job.scale = scale;
        return RenderDevelopedPicture(job);
    }
    job.picture = input.decoded;
    job.scale = scale;
    return RenderDevelopedPicture(job);
}

void InstallPictureDeveloper()
{
    SetPictureDeveloper(&DevelopDecodedPicture);
}

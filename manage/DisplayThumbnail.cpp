/*
 * Fetches thumbnails from the frame's cache at a size that fits the caller's box, and applies the
 * display gamma to pictures. The box and the gamma come from the frame's options, with fixed
 * values where there are none. When reducing or correcting fails, the picture goes back as it was,
 * so a caller loses the adjustment and not the image.
 */
#include "manage/DisplayThumbnail.h"

#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CGamma.h"
#include "imaging/ImageScaling.h"
#include "options/COptions.h"
#include "options/ModeOptions.h"

#include <algorithm>
#include <cmath>

namespace orquil::browserframe {

/// The thumbnail box of the frame's options: a ratio above 1 is a portrait box.
SIZE FrameThumbnailBox(IBrowser& host)
{
    SIZE box{130, 97};
    if (COptions* options = host.GetOptions()) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        if (const CThumbnailOptions* values = guard.Lock()) {
            const int size = values->ThumbWidth;
            const double ratio = values->ThumbAspect;
            // The longer side is the option's width in both cases: with a size of 130, a ratio of
            // 0.75 gives 130 x 97 and a ratio of 1.25 gives 97 x 130, fractions being cut off.
            box = ratio > 1.0 ? SIZE{static_cast<LONG>((2.0 - ratio) * size), size}
                              : SIZE{size, static_cast<LONG>(ratio * size)};
        }
    }
    return box;
}

double DisplayGamma(IBrowser& browser)
{
    COptions* options = browser.GetOptions();
    if (!options)
        return 1.0;
    return ReadOptionGroup(
        options->GetDisplayOptions(), [](const CDisplayOptions& o) { return o.UseGamma ? o.GammaVal : 1.0; }, 1.0);
}

CDIBPtr WithDisplayGamma(IBrowser& browser, const CDIBPtr& picture)
{
    const double gamma = DisplayGamma(browser);
    // A gamma within 0.001 of 1.0 counts as none, which spares the filter run; values that are not
    // finite or not positive are ignored as well.
    if (!picture.IsValid() || !std::isfinite(gamma) || gamma <= 0.0 || std::fabs(gamma - 1.0) < 0.001)
        return picture;
    CGamma filter;
    CGammaParams params;
    params.gamma = gamma;
    CDIBPtr output;
    const CDIBPtr corrected = filter.Apply(output, picture, params);
    return corrected.IsValid() ? corrected : picture;
}

CDIBPtr CachedThumbnailToFit(IBrowser& browser, const DirEntryRefCountPtr& entry, SIZE cacheBox, int maxWidth,
                             int maxHeight)
{
    CThumbnailCache* cache = browser.GetThumbnailCache();
    CDIBPtr thumbnail;
    if (!cache || entry.IsNull() || !cache->GetEntryThumbnail(entry, cacheBox, 1, thumbnail, false, false) ||
        !thumbnail.IsValid() || thumbnail->GetWidth() <= 0 || thumbnail->GetHeight() <= 0)
        return {};
    if (maxWidth <= 0 || maxHeight <= 0)
        return thumbnail;
    // The tighter side decides: 200 x 100 into 100 x 80 gives a scale of 0.5 and so 100 x 50.
    // Smaller thumbnails are not enlarged.
    const double scale = std::min(static_cast<double>(maxWidth) / thumbnail->GetWidth(),
                                  static_cast<double>(maxHeight) / thumbnail->GetHeight());
    if (scale >= 1.0)
        return thumbnail;
    // At least one pixel remains, as a very thin picture could otherwise round to a side of 0.
    const auto side = [scale](int length) { return static_cast<LONG>(std::max(1L, std::lround(length * scale))); };
    const CDIBPtr reduced =
        ResizeDIB(thumbnail, SIZE{side(thumbnail->GetWidth()), side(thumbnail->GetHeight())}, RESIZE_RESAMPLE, nullptr,
                  nullptr, 5);
    return reduced.IsValid() ? reduced : thumbnail;
}

} // namespace orquil::browserframe

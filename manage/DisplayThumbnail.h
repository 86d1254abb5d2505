#pragma once
// Cached thumbnails handed to windows and plug-ins that show them beside the frame's own pictures:
// reduced to fit their box and corrected by the display gamma the frame's pictures get.

#include "filemodel/DirEntryRefCountPtr.h"
#include "imaging/CDIB.h"
#include "platform/base/WinTypes.h"

class IBrowser;

namespace orquil::browserframe {

/// The box the thumbnail options give the file list's thumbnails: a ratio above 1 is a portrait box.
SIZE FrameThumbnailBox(IBrowser& host);

/// The gamma the display options ask for, 1.0 when they ask for none.
double DisplayGamma(IBrowser& browser);

/// The picture with the display gamma applied; the same picture when there is none to apply or the
/// picture's depth takes none.
CDIBPtr WithDisplayGamma(IBrowser& browser, const CDIBPtr& picture);

/// The entry's thumbnail from the frame's cache (asked at cacheBox), reduced when larger than
/// maxWidth x maxHeight; null when the cache has none.
CDIBPtr CachedThumbnailToFit(IBrowser& browser, const DirEntryRefCountPtr& entry, SIZE cacheBox, int maxWidth,
                             int maxHeight);

} // namespace orquil::browserframe

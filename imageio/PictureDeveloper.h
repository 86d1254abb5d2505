#pragma once
// The develop road of the image document: a decoded page with develop settings is developed by
// the one render Develop mode's Done makes of its file. The develop side installs it at start-up;
// the document itself knows nothing of the develop chain's pieces.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <string>

struct PictureDevelopInput {
    /// The file the page came from; empty for a source that is no file.
    std::u16string path;
    /// The file is a camera RAW one: it develops from the camera's data, not from the page.
    bool isRaw = false;
    /// The page as its decoder gave it, at the size it was decoded.
    CDIBPtr decoded;
    /// The picture's own size (the page's native width and height).
    SIZE nativeSize{};
    const std::u16string* settings = nullptr;
};

/// The developed page, at the decoded page's scale of the developed picture; empty on failure,
/// when the page keeps its undeveloped pixels.
using PictureDeveloper = CDIBPtr (*)(const PictureDevelopInput& input);

void SetPictureDeveloper(PictureDeveloper developer);
PictureDeveloper GetPictureDeveloper();

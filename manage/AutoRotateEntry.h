#pragma once
// Turning an image upright by its EXIF orientation (the overlay's auto-rotate icon and the
// frame's command). The choice of turn is a pure function; the frame supplies the rest.

#include "filemodel/DirEntryRefCountPtr.h"

#include <optional>

namespace orquil::browser {

/// The lossless turn for an orientation: nullopt for none, 0 for the orientation-aware transform
/// (which also undoes mirroring), else 90, 180 or 270 degrees clockwise. A plain turn is used only
/// with exifRotate off and no force, and only for the unmirrored orientations 3, 6 and 8: turning a
/// mirrored one would leave it mirrored.
std::optional<int> GetAutoRotateAngle(int orientation, bool exifRotate, bool force);

/// What AutoRotateEntry needs of its frame.
class IAutoRotateHost {
public:
    /// The entry's EXIF orientation (metadata field 57) as a number; false when it has none.
    virtual bool ReadOrientation(const DirEntryRefCountPtr& entry, int& orientation) = 0;
    /// True when the entry's asset holds it back from being changed.
    virtual bool IsHeldBack(const DirEntryRefCountPtr& entry) = 0;
    /// The standard decoder's "rotate by the orientation tag" setting.
    virtual bool IsExifRotateOn() = 0;
    /// Asks whether to go on (with a box that turns the question off); false ends.
    virtual bool ConfirmRotate() = 0;
    /// Runs the lossless JPEG transform; false when it failed.
    virtual bool Transform(const DirEntryRefCountPtr& file, int angle) = 0;
    /// After a good transform: rescan the entry with its thumbnail dropped, report it updated.
    virtual void OnRotated(const DirEntryRefCountPtr& entry) = 0;
    /// Message boxes: text string 597 (held back) or 1528 (transform failed), caption 1034.
    virtual void ShowError(int textId) = 0;

protected:
    ~IAutoRotateHost() = default;
};

inline constexpr int kAutoRotateHeldBackText = 597;
inline constexpr int kAutoRotateFailedText = 1528;

/// Turns the entry (a shortcut: its target) upright. Answers whether the transform ran and succeeded.
bool AutoRotateEntry(IAutoRotateHost& host, DirEntryRefCountPtr entry, bool confirm, bool force);

} // namespace orquil::browser

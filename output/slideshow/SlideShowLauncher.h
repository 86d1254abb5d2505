#pragma once
// What the frames' slideshow commands run: the engine made (GPU first, CPU when its device test
// fails), the settings record read, the entries collected and the show opened full screen. The
// frame keeps its engine until its next show or its own end.

#include "core/CColorManager.h"
#include "filemodel/CDirRefTable.h"
#include "output/slideshow/DirSlideEntry.h"

class QWidget;

namespace orquil::slideshow {

class CSlideShowOptions;

/// The entries of a Manage frame: what the focused pane points at (kind 0), the file list's
/// selection (kind 1) and every entry the file list shows.
struct FrameEntries {
    CDirRefTable pointed;
    CDirRefTable listSelection;
    CDirRefTable listed;
    bool fileListFocused = false;
    /// The display gamma the slides are decoded with.
    double gamma = 1.0;
    /// The frame's colour-management options (the show follows their "ColorMgt-Enabled").
    ColorOptionsRef colorOptions;
    /// How the captions' dates and times read.
    CaptionDateFormats dateFormats;
};

/// The Manage frame's slideshow commands; false when no show was opened.
bool RunFrameSlideShow(QWidget* frame, const FrameEntries& entries, bool configure);
/// The viewer's: the viewer's own list, as it stands.
bool RunListSlideShow(QWidget* frame, const CDirRefTable& entries, bool configure, double gamma = 1.0,
                      ColorOptionsRef colorOptions = {}, CaptionDateFormats dateFormats = {});
/// The notice that the show runs on the CPU engine, with its do-not-show-again box (text, caption, icon).
inline constexpr UINT kSimpleEngineWarningText = 21682;
inline constexpr UINT kSimpleEngineWarningCaption = 651;
inline constexpr int kSimpleEngineWarningIcon = 32515;
/// Without the full engine, and while the settings still want it, shows that notice; a ticked box
/// turns it off for good.
void WarnOfTheSimpleEngine(QWidget* frame, CSlideShowOptions& options, bool fullEngine);
/// Whether the GPU engine's device test passes here (asked once).
bool FullSlideShowEngineAvailable();
/// The show the frame opened last; null when none.
class CSlideShow* FrameSlideShow(QWidget* frame);

} // namespace orquil::slideshow

/*
 * Looks up a panel text by its number, first in the language bundle and then in a built-in English
 * table. The table is reached when the bundle returns an empty string, so a partly translated
 * bundle gives a mix of both languages rather than blank controls.
 */
#include "edit/EditPanelStrings.h"

#include "platform/lang/LanguageBundle.h"

namespace {

// The case labels are the bundle's own numbers, so two constants with the same value would not
// compile here. A constant without a case has no English fallback.
const char* EnglishText(int id)
{
    switch (id) {
    case kPanelStatusText: return "Choose a tool to edit the picture.";
    case kUndoPrefixText: return "Undo";
    case kRedoPrefixText: return "Redo";
    case kDoneTip: return "Leave Edit mode";
    case kCancelTip: return "Leave Edit mode without keeping the changes";
    case kSaveMenuTip: return "Save the edited picture";
    case kNextImageTip: return "Next picture";
    case kPreviousImageTip: return "Previous picture";
    case kApplyText: return "Apply";
    case kCancelText: return "Cancel";
    case kNoSettingsText: return "This tool has no settings yet.";
    case kDoneText: return "Done";
    case kSaveMenuText: return "Save";
    case kOriginalTabText: return "Original";
    case kEditedTabText: return "Edited";
    case kPreviewTabText: return "Preview";
    case kFitButtonText: return "Fit";
    case kExposureWarningText: return "Clipping";
    case kResetText: return "Reset";
    case kHelpText: return "?";
    case kExposureWarningTip: return "Show clipped highlights and shadows";
    case kHelpTip: return "Help on this tool";
    case kResetTip: return "Reset the tool to its defaults";
    case kApplyTip: return "Apply and keep the tool open";
    case kToolDoneTip: return "Apply and close the tool";
    case kToolCancelTip: return "Close the tool without applying";
    case kHideOutlineTip: return "Hide the selection outline";
    case kShowOutlineTip: return "Show the selection outline";
    case kOriginalButtonText: return "Original";
    // This text and the next read the same in English but keep separate numbers, so a bundle can
    // word them differently.
    case kDevelopOriginalButtonText: return "Before";
    case kBeforeToolButtonText: return "Before";
    case kOriginalButtonTip: return "Hold down to see the picture without the change";
    case kHistogramTip: return "Show the histogram";
    case kHistogramTitle: return "Histogram";
    case kFitTip: return "Fit to window";
    case kActualSizeTip: return "Actual size";
    case kNavigatorTip: return "Survey";
    case kResultTabText: return "Result";
    // A printf-style pattern, returned unexpanded: the caller formats it with an int, and 75
    // becomes "75%".
    case kZoomPercentFormat: return "%d%%";
    case kBrushMaskTip: return "Paint where the tool applies (B)";
    case kLinearMaskTip: return "Apply the tool along a linear gradient (G)";
    case kRadialMaskTip: return "Apply the tool inside or outside a circle";
    // An unknown number ends as an empty QString, not as an error.
    default: return "";
    }
}

} // namespace

QString EditPanelText(int id)
{
    const std::u16string text = orquil::lang::LoadString(static_cast<UINT>(id));
    // Latin-1 decoding is enough because the English texts are plain ASCII; bundle texts are
    // UTF-16 and keep their full range.
    return text.empty() ? QString::fromLatin1(EnglishText(id)) : QString::fromStdU16String(text);
}

/*
 * Names the numbers under which the panel's captions, tips and formats are looked up, and declares
 * the one function that turns such a number into text. The same numbers select the English
 * fallback.
 */
#pragma once
// The edit panel's texts from the language bundle, with the English text where a bundle lacks one.

#include "platform/base/WinTypes.h"

#include <QString>

// The value is the lookup key in the bundle, so changing it selects a different text. The numbers
// do not follow the order of the names, so check the whole list for duplicates before adding one.
inline constexpr int kPanelStatusText = 26204;
inline constexpr int kUndoPrefixText = 26669;
inline constexpr int kRedoPrefixText = 26670;
inline constexpr int kDoneTip = 27264;
inline constexpr int kCancelTip = 27265;
inline constexpr int kSaveMenuTip = 27266;
// The tool info pane uses 27267 too, but as a control id on a widget property; the two are never
// looked up in the same place.
inline constexpr int kNextImageTip = 27267;
inline constexpr int kPreviousImageTip = 27268;
inline constexpr int kApplyText = 26237;
inline constexpr int kCancelText = 26238;
inline constexpr int kNoSettingsText = 26239;
inline constexpr int kDoneText = 26208;
inline constexpr int kSaveMenuText = 26240;
inline constexpr int kOriginalTabText = 26710;
inline constexpr int kEditedTabText = 26711;
inline constexpr int kPreviewTabText = 26603;
inline constexpr int kFitButtonText = 26242;
inline constexpr int kExposureWarningText = 26215;
inline constexpr int kResetText = 26212;
inline constexpr int kHelpText = 26243;
inline constexpr int kExposureWarningTip = 26816;
inline constexpr int kResetTip = 26205;
inline constexpr int kHelpTip = 26715;
inline constexpr int kApplyTip = 26717;
inline constexpr int kToolDoneTip = 26716;
inline constexpr int kToolCancelTip = 26720;
inline constexpr int kHideOutlineTip = 26163;
inline constexpr int kShowOutlineTip = 26076;
inline constexpr int kOriginalButtonText = 27413;
inline constexpr int kDevelopOriginalButtonText = 27414;
inline constexpr int kBeforeToolButtonText = 27415;
inline constexpr int kOriginalButtonTip = 26722;
inline constexpr int kHistogramTip = 27063;
inline constexpr int kHistogramTitle = 1000;
inline constexpr int kFitTip = 42177;
inline constexpr int kActualSizeTip = 42178;
inline constexpr int kNavigatorTip = 1001;
inline constexpr int kResultTabText = 26713;
// The text is a format with one integer placeholder, not a finished caption.
inline constexpr int kZoomPercentFormat = 27087;
inline constexpr int kBrushMaskTip = 26222;
inline constexpr int kLinearMaskTip = 26234;
inline constexpr int kRadialMaskTip = 26233;

QString EditPanelText(int id);

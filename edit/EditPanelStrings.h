#pragma once
// The edit panel's texts from the language bundle, with the English text where a bundle lacks one.

#include "platform/base/WinTypes.h"

#include <QString>

inline constexpr int kPanelStatusText = 26204;
inline constexpr int kUndoPrefixText = 26669;
inline constexpr int kRedoPrefixText = 26670;
inline constexpr int kDoneTip = 27264;
inline constexpr int kCancelTip = 27265;
inline constexpr int kSaveMenuTip = 27266;
inline constexpr int kNextImageTip = 27267;
inline constexpr int kPreviousImageTip = 27268;
inline constexpr int kApplyText = 26205;
inline constexpr int kCancelText = 26206;
inline constexpr int kNoSettingsText = 26207;
inline constexpr int kDoneText = 26208;
inline constexpr int kSaveMenuText = 26209;
inline constexpr int kOriginalTabText = 26710;
inline constexpr int kEditedTabText = 26711;
inline constexpr int kPreviewTabText = 26603;
inline constexpr int kFitButtonText = 26210;

QString EditPanelText(int id);

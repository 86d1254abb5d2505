#pragma once
// Texts of the language bundle that the batch settings use.

#include "platform/base/WinTypes.h"

/// The fourteen operation display names, in display-name order (Sharpness before NoiseRemoval).
inline constexpr UINT IDS_BATCH_OPERATION_ROTATE = 46601;
inline constexpr UINT IDS_BATCH_OPERATION_OUTPUT = 46614;
inline constexpr DWORD kOperationNameCount = 14;

/// The output option names, in the order of their codes in kOutputOptionCodes.
inline constexpr UINT IDS_BATCH_OUTPUT_KEEP_PIXEL_FORMAT = 46621;
inline constexpr UINT IDS_BATCH_OUTPUT_ASK_WHEN_EXISTS = 46640;

/// The default caption of the text overlay.
inline constexpr UINT IDS_BATCH_TEXT_OVERLAY_CAPTION = 46645;

/// The five log column texts: time, status, file name, operation, details.
inline constexpr UINT IDS_BATCH_LOG_TIME = 46651;
inline constexpr UINT IDS_BATCH_LOG_DETAILS = 46655;
inline constexpr DWORD kLogColumnTextFirst = IDS_BATCH_LOG_TIME;

/// The log dialog's default title and its file dialog's extension, file name and filter.
inline constexpr UINT IDS_BATCH_LOG_TITLE = 46656;
inline constexpr UINT IDS_BATCH_LOG_EXTENSION = 46657;
inline constexpr UINT IDS_BATCH_LOG_FILE_NAME = 46658;
inline constexpr UINT IDS_BATCH_LOG_FILTER = 46659;
inline constexpr UINT IDS_BATCH_LOG_SAVE_FAILED = 46660;

#pragma once
// Texts of the language bundle that the batch engine's log rows use.

#include "platform/base/WinTypes.h"

/// Status column of a log row. (3137 was taken by another text before the engine came.)
inline constexpr UINT IDS_BATCH_STATUS_FAILED = 3136;
inline constexpr UINT IDS_BATCH_STATUS_SUCCEEDED = 3138;
inline constexpr UINT IDS_BATCH_STATUS_NOT_DONE = 3139;

/// Operation column of the engine's own steps.
inline constexpr UINT IDS_BATCH_STEP_SAVE = 21013;
inline constexpr UINT IDS_BATCH_STEP_LOAD = 21019;
inline constexpr UINT IDS_BATCH_STEP_PROCESS = 21021;
inline constexpr UINT IDS_BATCH_STEP_PIXEL_FORMAT = 21035;

/// Details column.
inline constexpr UINT IDS_BATCH_CANNOT_WRITE = 21015;
inline constexpr UINT IDS_BATCH_REPLACED = 21016;
inline constexpr UINT IDS_BATCH_SKIPPED_EXISTING = 21017;
inline constexpr UINT IDS_BATCH_WRITTEN_AS = 21018;
inline constexpr UINT IDS_BATCH_ORIGINAL_NOT_KEPT = 22006;
inline constexpr UINT IDS_BATCH_NO_IMAGE = 21020;
inline constexpr UINT IDS_BATCH_CANNOT_LOAD = 21022;
inline constexpr UINT IDS_BATCH_STOPPED = 21023;
inline constexpr UINT IDS_BATCH_OPERATION_NO_RESULT = 21034;
inline constexpr UINT IDS_BATCH_PIXEL_FORMAT_FAILED = 21036;

/// The failure details of each operation, by identifier 0 to 12.
inline constexpr UINT kBatchOperationFailureIds[13] = {21033, 21024, 21025, 21030, 21211, 21329, 21032,
                                                        21081, 21029, 21031, 21026, 21027, 21028};

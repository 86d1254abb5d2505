#pragma once
// What the import road shares: source kinds, the session's notifications, the string ids of
// its messages and the small text helpers those messages need.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Where an import reads from.
enum CImportSourceKind : std::uint32_t {
    kImportSourceRemovable = 2,
    kImportSourceOptical = 5,
    kImportSourceDevice = 16,
    kImportSourceFolder = 17,
};

/// Codes of the session's notifications.
enum ImportHintCode : std::int32_t { ImportProgress = 0, ImportComplete = 1, ImportItemStarted = 2 };

/// The record an import session hands its observers.
struct ImportHint {
    std::int32_t code = ImportProgress;
    std::uint64_t done = 0;  ///< ImportProgress
    std::uint64_t total = 0; ///< ImportProgress
    std::int32_t row = -1;   ///< ImportItemStarted
};

// Messages of a run.
inline constexpr UINT IDS_IMPORT_NOTHING_TO_IMPORT = 219;
inline constexpr UINT IDS_IMPORT_SOURCE_NOT_DELETED = 658;
inline constexpr UINT IDS_IMPORT_NUMBERED_NAME = 695;
inline constexpr UINT IDS_IMPORT_DESTINATION_FAILED = 21441;
inline constexpr UINT IDS_IMPORT_FILE_FAILED = 21443;
inline constexpr UINT IDS_IMPORT_BACKUP_FAILED = 21446;
inline constexpr UINT IDS_IMPORT_TASK_CAPTION = 21544;

namespace orquil::import {

/// A message text with its %1, %2 ... inserts filled (a missing text still shows the inserts).
std::u16string FormatImportMessage(UINT id, const std::vector<std::u16string>& inserts);
/// Fills %1 .. %9 of a pattern; "%%" stands for a plain "%".
std::u16string FillInserts(std::u16string_view pattern, const std::vector<std::u16string>& inserts);

} // namespace orquil::import

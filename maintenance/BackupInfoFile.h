#pragma once
// The backup information file ("Orquil.bkup") of a unit folder: UTF-16LE "key::value" lines, each
// ended by a line feed, then one NUL.

#include "maintenance/BackupRecords.h"

#include <string>
#include <string_view>
#include <vector>

namespace orquil::backup {

inline constexpr const char16_t* kBackupInfoFileName = u"Orquil.bkup";

/// The file's bytes for the record. The special folders are those of the machine now; the three
/// last ones are written only when they are known.
std::vector<std::uint8_t> FormatBackupInfo(const CBackupInfo& info);

/// Writes the bytes in one go, replacing a file of that name through a temporary file; false
/// when anything fails (an older file is then left as it was).
bool WriteBackupInfoFile(const std::u16string& path, const CBackupInfo& info);

/// Reads the bytes into the record: lines "key::value" up to the first NUL, empty lines skipped,
/// unknown keys ignored. False when no line was read or a line has no "::" (fields read before it
/// stay).
bool ParseBackupInfo(const std::uint8_t* bytes, std::size_t size, CBackupInfo& info);
bool ReadBackupInfoFile(const std::u16string& path, CBackupInfo& info);

} // namespace orquil::backup

#pragma once
// Copying one file for an import: never over an existing file, every byte or nothing, the
// source's times kept.

#include "import/ImportItems.h"

#include <string>

namespace orquil::import {

/// Copies source to a new file at target. False (and nothing left at target) when the target
/// exists, a read or write fails (a full disk), the copy comes out shorter or longer than the
/// source, or progress answers false. durable: the copy is on the disk when the call returns
/// (needed before its source may go).
bool CopyFileExclusive(const std::u16string& source, const std::u16string& target, const ImportCopyProgress& progress,
                       bool durable = true);
/// Clears the write permissions of a file (a backup copy is read-only).
bool MakeReadOnly(const std::u16string& path);
/// Gives the owner write permission back (metadata are written into an imported copy).
bool MakeWritable(const std::u16string& path);
bool IsReadOnly(const std::u16string& path);

} // namespace orquil::import

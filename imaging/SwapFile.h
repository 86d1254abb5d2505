#pragma once
// Pixel buffers parked on disk and read back: the undo steps ("%d.zel") and the brushing mask
// ("BrushMask.zel"). docs/swap-files.md describes the format.

#include "imaging/CDIB.h"
#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

/// Writes a 24-bit, 64-bit or 8-bit grey buffer; true when the whole file was written. Any older file
/// at the path is deleted first; nothing is left behind on failure.
bool WriteDIBToDisk(const CDIBPtr& dib, LPCWSTR path);
/// Builds a buffer from a swap file, or throws (missing or short file, a header that disagrees with
/// the file's size, an unsupported depth, no memory). rowBlockMode as for CDIB (CDIB::RowBlockMode).
/// The file is never changed.
CDIB* ReadDIBFromDisk(LPCWSTR path, int rowBlockMode);
/// The factory's read: a registered buffer, or null with the low-memory flag set. forceRowBlocks
/// asks for row-block storage; otherwise the factory's rowBlocksAllowed applies.
CDIBPtr GetDIBFromDisk(LPCWSTR path, int forceRowBlocks);

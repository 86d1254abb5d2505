#pragma once
// Turning the image file of an entry in place, for every window that turns pictures: the JPEG
// lossless transform where it applies, else every page decoded and encoded again.

#include "filemodel/DirEntryRefCountPtr.h"
#include "platform/base/WinTypes.h"
#include "platform/qxm/ImagePlugInRecords.h"

#include <cstdint>

class ISaverDataManager;

/// Turns the entry's file clockwise by the angle (a multiple of 90 degrees). With keepOriginal the
/// file goes to the originals store of dataManager first. TRUE when the turned file stands under
/// the entry's name; on FALSE the file is as it was. The caller rescans the entry.
BOOL RotateImageFile(const DirEntryRefCountPtr& entry, std::uint32_t angle, PlugInProgressCallback progress,
                     void* progressContext, BOOL keepOriginal, ISaverDataManager* dataManager = nullptr);
